// A UI canvas on the UI layer that takes rays, with one image of 200 by 200
// pixels in the screen's bottom-left corner: where the input tests press
// "on the UI".
#pragma once

#include "platform/canvas/Canvas.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

inline Ostrel::SceneObject* MakeCornerButtonCanvas(const char* canvasName)
{
    Ostrel::SceneObject* canvas = Ostrel::SceneObject::Create(canvasName, Ostrel::TransformKind::RectLayout);
    canvas->SetLayer(5);
    canvas->AddComponent<Ostrel::Canvas>();
    canvas->AddComponent<Ostrel::UI::GraphicRaycaster>();
    Ostrel::SceneObject* button = Ostrel::SceneObject::Create("Button", Ostrel::TransformKind::RectLayout);
    button->SetLayer(5);
    button->GetTransform()->SetParent(canvas->GetTransform(), false);
    auto* rect = dynamic_cast<Ostrel::RectLayoutTransform*>(button->GetTransform());
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({0.0f, 0.0f});
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetOffsetMax({200.0f, 200.0f});
    button->AddComponent<Ostrel::UI::Image>();
    return canvas;
}
