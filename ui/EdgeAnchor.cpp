// Edges anchored to other rectangles.
#include "ui/EdgeAnchor.h"

#include <algorithm>

namespace Ostrel::UI
{

namespace
{

// The point at relative between the target's world minimum and maximum on
// axis, in parent space (none: world), plus absolute.
float AnchorEdge(const EdgeAnchor::AnchorPoint& anchor, int axis, const Transform* parent)
{
    // The target must be live; UpdateAnchors checks that before each call. All four corners are
    // searched, as a rotated target's first and third need not be its extremes.
    Vector3 corners[4];
    anchor.target.Get()->GetWorldCorners(corners);
    Vector3 min = corners[0];
    Vector3 max = corners[0];
    for (const Vector3& c : corners)
    {
        min = {std::min(min.x, c.x), std::min(min.y, c.y), std::min(min.z, c.z)};
        max = {std::max(max.x, c.x), std::max(max.y, c.y), std::max(max.z, c.z)};
    }
    // With a minimum of 100, a maximum of 300 and relative 0.25, the point is at 150. The whole
    // point is converted, not one coordinate, because a rotated parent mixes the axes.
    Vector3 point = min + (max - min) * anchor.relative;
    if (parent != nullptr)
        point = parent->InverseTransformPoint(point);
    return (axis == 0 ? point.x : point.y) + static_cast<float>(anchor.absolute);
}

} // namespace

void EdgeAnchor::Update()
{
    if (updateAnchors == AnchorUpdate::OnUpdate || m_needUpdateAnchors)
        UpdateAnchors();
}

// Moves and resizes the rectangle so that its anchored edges meet their targets, while edges
// without a target stay where they are. Everything is worked out in the parent's space.
void EdgeAnchor::UpdateAnchors()
{
    auto* rect = dynamic_cast<RectLayoutTransform*>(GetTransform());
    if (rect == nullptr || (leftAnchor.target.Get() == nullptr && rightAnchor.target.Get() == nullptr &&
                            bottomAnchor.target.Get() == nullptr && topAnchor.target.Get() == nullptr))
        return;
    // Cleared only once there is a rectangle and a target, so until then a pending request is
    // tried again in each Update.
    m_needUpdateAnchors = false;
    const Transform* parent = rect->Parent();
    // The own edges in the parent's space, where the anchored ones are
    // placed too.
    Vector3 corners[4];
    rect->GetLocalCorners(corners);
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        Vector3 p = rect->TransformPoint(corners[i]);
        if (parent != nullptr)
            p = parent->InverseTransformPoint(p);
        // The first corner seeds the bounds; starting from 0 would wrongly take in the parent's
        // origin.
        left = i == 0 ? p.x : std::min(left, p.x);
        right = i == 0 ? p.x : std::max(right, p.x);
        bottom = i == 0 ? p.y : std::min(bottom, p.y);
        top = i == 0 ? p.y : std::max(top, p.y);
    }
    if (leftAnchor.target.Get() != nullptr)
        left = AnchorEdge(leftAnchor, 0, parent);
    if (rightAnchor.target.Get() != nullptr)
        right = AnchorEdge(rightAnchor, 0, parent);
    if (bottomAnchor.target.Get() != nullptr)
        bottom = AnchorEdge(bottomAnchor, 1, parent);
    if (topAnchor.target.Get() != nullptr)
        top = AnchorEdge(topAnchor, 1, parent);
    // With both anchors on one point, the size delta is the size itself and no longer depends on
    // the parent's.
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    const Vector3 scale = rect->LocalScale();
    const Vector2 size = rect->SizeDelta();
    // The edges include the rectangle's own scale, so it is divided out: edges 200 apart at scale
    // 2 need a size of 100. An axis of scale 0 keeps its size.
    rect->SetSizeDelta({scale.x != 0.0f ? (right - left) / scale.x : size.x,
                        scale.y != 0.0f ? (top - bottom) / scale.y : size.y});
    rect->SetLocalPosition({(left + right) / 2.0f, (bottom + top) / 2.0f, rect->LocalPosition().z});
}

} // namespace Ostrel::UI
