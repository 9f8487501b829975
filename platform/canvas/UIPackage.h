// UIPackage: makes the UI package's component classes known to object
// templates (TemplateComponents), with the settings each takes:
//   Canvas          overrideSorting, sortingOrder, renderMode (0-2), planeDistance
//   CanvasScaler    scaleMode (0-2), matchMode (0-2), referenceWidth,
//                   referenceHeight
//   Image, Text     raycastTarget; Text also text, font (the name of a
//                   loaded font), fontSize, fontStyle (0-3), alignment (0-8),
//                   richText, bestFit, minSize, maxSize, alignByGeometry,
//                   horizontalOverflow (0-1), verticalOverflow (0-1),
//                   lineSpacing
//   Button          interactable
//   Slider          interactable, minValue, maxValue, wholeNumbers, value
//   Toggle          interactable, isOn
//   ToggleGroup     allowSwitchOff
//   ScrollRect      horizontal, vertical, content and viewport (node paths),
//                   verticalScrollbar (the node of a Scrollbar)
//   Camera, GraphicRaycaster, EventSystem, StandaloneInputModule,
//   InputField, Scrollbar, Dropdown: none
// Register may be called any number of times; the UI root calls it.
#pragma once

#include "platform/engine/TemplateComponents.h"

namespace Ostrel::UI
{

class UIPackage
{
public:
    static void Register();

    // The settings of the row and column groups, of the grid and of the
    // image, for the registrations of their subclasses.
    static void ConfigureLineGroup(Component& component, const TemplateComponents::Properties& properties);
    static void ConfigureGrid(Component& component, const TemplateComponents::Properties& properties);
    static void ConfigureImageSettings(Component& component,
                                       const TemplateComponents::Properties& properties);
};

} // namespace Ostrel::UI
