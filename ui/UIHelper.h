// UIHelper: static helpers for UI layouts: the copy of one layout rectangle
// onto another, scrolling a scroll view to one of its content's children,
// the correction matrix of a screen-space-camera canvas, and hiding by a
// canvas group (transparent, not interactable, pushed back 10000 units), so
// that hiding changes no activation and rebuilds no layout.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/RectLayoutTransform.h"

class SceneObjectCloner;

namespace Ostrel::UI
{

class UIHelper
{
public:
    // Where the child comes to lie in the view (the values scripts pass).
    enum class ScrollToChildAlign
    {
        Top = 1,
        Left = 2,
        Middle = 3,
        Bottom = 4,
        Right = 5,
        Insight = 6,
        Insight2 = 7,
    };

    virtual ~UIHelper() = default;

    // Copies anchored position (2D and 3D), anchors, offsets, pivot, size
    // difference, local Euler angles and local scale of source onto target.
    static void CopyRectTransform(RectLayoutTransform& target, const RectLayoutTransform& source);
    // For a screen-space-camera canvas with a camera: the canvas's
    // local-to-world matrix times the inverse of the placement at the
    // camera's position plus its forward times the plane distance, with the
    // camera's rotation and the canvas's local scale; a world point under
    // the camera maps to where the canvas draws it. Identity otherwise.
    static Matrix4x4 MakeScreenSpaceCanvasCorrectionMatrix(const Canvas* canvas);

    // Scrolls so that child (a descendant of the content) lies in the
    // viewport as align says, on each axis the view scrolls. Nothing without
    // a view, child, content or viewport; a warning for a child outside the
    // content. An axis on which the content is as large as the viewport
    // keeps its position.
    static void ScrollToChildObject(ScrollRect* scroll, SceneObject* child, ScrollToChildAlign align);
    // (child bottom - viewport bottom) / viewport height; 0 when anything is
    // missing or the viewport has no height.
    static float GetRatioToViewBottom(ScrollRect* scroll, SceneObject* child);
    // Scrolls so that child's lower-left corner lies ratioBottom of the
    // viewport's size above (right of) the viewport's.
    static void ScrollToChildObject2(ScrollRect* scroll, SceneObject* child, float ratioBottom);

    // Alpha 1 or 0, interactable and blocking rays as visible, local z 0 or
    // -10000 (x and y kept) on obj's canvas group (added when missing); a
    // visible object that is inactive is activated.
    static void SetVisibleByCanvasGroup(SceneObject* obj, bool visible);
    // The same, and obj's layout element ignores layout while hidden.
    static void SetLayoutElementVisibleByCanvasGroup(SceneObject* obj, bool visible);
    // Makes one of the two the cloner's item-visibility toggler.
    static void ToggleSceneObjectClonerVisibleByCanvasGroup(::SceneObjectCloner* cloner);
    static void ToggleLayoutElementClonerVisibleByCanvasGroup(::SceneObjectCloner* cloner);
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::UIHelper);
