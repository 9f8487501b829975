// A transform for layout rectangles (UI elements): anchors, pivot, anchored
// position and size difference to the anchors, stored as given.
#pragma once

#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"

namespace Ostrel
{

class RectLayoutTransform final : public Transform
{
public:
    const Vector2& AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(const Vector2& v) { m_anchorMin = v; }
    const Vector2& AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(const Vector2& v) { m_anchorMax = v; }
    const Vector2& AnchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(const Vector2& v) { m_anchoredPosition = v; }
    const Vector2& SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(const Vector2& v) { m_sizeDelta = v; }
    const Vector2& Pivot() const { return m_pivot; }
    void SetPivot(const Vector2& v) { m_pivot = v; }

private:
    friend class SceneObject;

    RectLayoutTransform() = default;

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_anchoredPosition;
    Vector2 m_sizeDelta{100.0f, 100.0f};
    Vector2 m_pivot{0.5f, 0.5f};
};

} // namespace Ostrel
