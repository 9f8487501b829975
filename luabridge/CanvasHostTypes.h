// Descriptors of the UI canvas package stand-in's types that Lua reaches:
// the canvas and camera of the engine's namespace, the UI components, the
// event system, the interface of the components that carry Lua callbacks and
// the font of the texts.
#pragma once

#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostType.h"
#include "platform/canvas/AspectRatioFitter.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/CanvasScaler.h"
#include "platform/canvas/ContentSizeFitter.h"
#include "platform/canvas/Dropdown.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/GridLayoutGroup.h"
#include "platform/canvas/HorizontalOrVerticalLayoutGroup.h"
#include "platform/canvas/ILuaOstrelEventHandler.h"
#include "platform/canvas/InputField.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/LayoutGroup.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/Physics2DRaycaster.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/Toggle.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/RectOffset.h"

// Declares the Lua type descriptors of the canvas side: one line for each C++ type, with nothing
// defined here. The macro stands at global scope, so each name is written with its full namespace,
// and the headers above must declare the type first. A source file that binds or names one of
// these types includes this header. The members a script can call are listed apart from it, in
// binding lists such as those in EngineCoreHostTypes.cpp.
KT_HOST_TYPE(ILuaOstrelEventHandler);
KT_HOST_TYPE(Ostrel::Camera);
KT_HOST_TYPE(Ostrel::Canvas);
// CanvasGroup is in the UI namespace although Canvas and Camera are directly in Ostrel; the name
// must follow the C++ declaration, not the neighbouring lines.
KT_HOST_TYPE(Ostrel::UI::CanvasGroup);
KT_HOST_TYPE(Ostrel::RectOffset);
KT_HOST_TYPE(Ostrel::Events::UIBehaviour);
KT_HOST_TYPE(Ostrel::Events::EventSystem);
KT_HOST_TYPE(Ostrel::Events::BaseInputModule);
KT_HOST_TYPE(Ostrel::Events::StandaloneInputModule);
KT_HOST_TYPE(Ostrel::Events::BaseRaycaster);
KT_HOST_TYPE(Ostrel::UI::CanvasScaler);
KT_HOST_TYPE(Ostrel::UI::GraphicRaycaster);
// This raycaster belongs to Events, while GraphicRaycaster above belongs to UI.
KT_HOST_TYPE(Ostrel::Events::Physics2DRaycaster);
KT_HOST_TYPE(Ostrel::UI::Graphic);
KT_HOST_TYPE(Ostrel::UI::MaskableGraphic);
KT_HOST_TYPE(Ostrel::UI::Image);
KT_HOST_TYPE(Ostrel::UI::RawImage);
KT_HOST_TYPE(Ostrel::UI::Text);
KT_HOST_TYPE(Ostrel::Font);
KT_HOST_TYPE(Ostrel::UI::Selectable);
KT_HOST_TYPE(Ostrel::UI::Button);
KT_HOST_TYPE(Ostrel::UI::Slider);
KT_HOST_TYPE(Ostrel::UI::Toggle);
KT_HOST_TYPE(Ostrel::UI::ToggleGroup);
KT_HOST_TYPE(Ostrel::UI::InputField);
KT_HOST_TYPE(Ostrel::UI::Dropdown);
// OptionData is nested in Dropdown. C++ cannot forward-declare a nested class from outside, so the
// full definition of Dropdown has to be included before this line.
KT_HOST_TYPE(Ostrel::UI::Dropdown::OptionData);
KT_HOST_TYPE(Ostrel::UI::Scrollbar);
KT_HOST_TYPE(Ostrel::UI::ScrollRect);
KT_HOST_TYPE(Ostrel::UI::LayoutGroup);
KT_HOST_TYPE(Ostrel::UI::HorizontalOrVerticalLayoutGroup);
KT_HOST_TYPE(Ostrel::UI::VerticalLayoutGroup);
KT_HOST_TYPE(Ostrel::UI::HorizontalLayoutGroup);
KT_HOST_TYPE(Ostrel::UI::GridLayoutGroup);
KT_HOST_TYPE(Ostrel::UI::ContentSizeFitter);
KT_HOST_TYPE(Ostrel::UI::AspectRatioFitter);
KT_HOST_TYPE(Ostrel::UI::LayoutElement);
KT_HOST_TYPE(Ostrel::UI::LayoutRebuilder);
KT_HOST_TYPE(Ostrel::UI::Mask);
