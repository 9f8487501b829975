// The masks of the UI package: Mask, the stencil mask (what lies below it is
// drawn only inside its graphic), and RectMask2D, the rectangular mask
// (what lies below it is clipped to its rectangle inset by its padding).
// Both are ray-cast filters: a point outside them does not reach the
// graphics below. Nothing is drawn; MaskUtilities counts the stencil masks
// around an element, the depth its stencil material is made for.
#pragma once

#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Vector4.h"

namespace Ostrel
{
class Canvas;
class Transform;
} // namespace Ostrel

namespace Ostrel::UI
{

class Mask : public Events::UIBehaviour, public ICanvasRaycastFilter
{
public:
    Mask() = default;

    bool ShowMaskGraphic() const { return m_showMaskGraphic; }
    void SetShowMaskGraphic(bool value) { m_showMaskGraphic = value; }
    // Active, enabled and on an object with a graphic.
    bool MaskEnabled() const;

    // Inside the mask's rectangle, or anywhere while the mask is off.
    bool IsRaycastLocationValid(const Vector2& screenPosition, Camera* eventCamera) override;

private:
    bool m_showMaskGraphic = true;
};

class RectMask2D : public Events::UIBehaviour, public ICanvasRaycastFilter
{
public:
    RectMask2D() = default;

    // Insets from the left, bottom, right and top edges.
    const Vector4& Padding() const { return m_padding; }
    void SetPadding(const Vector4& value) { m_padding = value; }

    // Inside the padded rectangle, or anywhere while the mask is off.
    bool IsRaycastLocationValid(const Vector2& screenPosition, Camera* eventCamera) override;

private:
    Vector4 m_padding;
};

class MaskUtilities
{
public:
    // The enabled stencil masks on the ancestors of transform (not on
    // transform itself), up to and including stopAfter.
    static int GetStencilDepth(const Transform& transform, const Transform* stopAfter);
    // The nearest active canvas on transform or above it that overrides
    // sorting, else the outermost active one; null without one.
    static Canvas* FindRootSortOverrideCanvas(const Transform& transform);
};

} // namespace Ostrel::UI
