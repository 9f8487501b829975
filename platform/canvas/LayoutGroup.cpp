// The layout group's children, totals, offsets and child placing.
#include "platform/canvas/LayoutGroup.h"

#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/LayoutUtility.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

namespace
{

// Gives layout groups their shared arithmetic, with axis 0 for x and any other axis for y, so that
// one routine serves both directions. In a rebuild the horizontal input pass first gathers the
// children, a subclass then stores its totals through SetLayoutInputForAxis, and its layout pass
// places each child from GetStartOffset with SetChildAlongAxis. The totals stored here are what
// the group reports as its own sizes to a group above it. Changes to the group go to
// LayoutRebuilder as requests and move nothing at once.
float& Axis(Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

float Axis(const Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

} // namespace

RectLayoutTransform* LayoutGroup::GetRectTransform() const
{
    return dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform());
}

// Rebuilds the list from scratch in child order. The vertical passes reuse it, so this must run
// first in each rebuild.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    m_rectChildren.clear();
    const Transform* own = GetSceneObject()->GetTransform();
    for (int i = 0; i < own->ChildCount(); ++i)
    {
        auto* child = dynamic_cast<RectLayoutTransform*>(own->GetChild(i));
        if (child == nullptr || !child->GetSceneObject()->ActiveInHierarchy() ||
            LayoutUtility::IgnoresLayout(*child))
            continue;
        m_rectChildren.push_back(child);
    }
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const
{
    const float requiredSpace = requiredSpaceWithoutPadding +
                                static_cast<float>(axis == 0 ? m_padding.Horizontal() : m_padding.Vertical());
    const RectLayoutTransform* rect = GetRectTransform();
    const Rect own = rect != nullptr ? rect->GetRect() : Rect();
    const float availableSpace = axis == 0 ? own.width : own.height;
    // With width 100, left and right padding 10 and a block of 40, the surplus is 40 and a centred
    // block starts at 10 + 20 = 30. A block too large gives a negative surplus: at 100 it is -20,
    // so a centred block starts at 0, inside the padding.
    const float surplusSpace = availableSpace - requiredSpace;
    return static_cast<float>(axis == 0 ? m_padding.left : m_padding.top) +
           surplusSpace * GetAlignmentOnAxis(axis);
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const
{
    // Relies on the anchor values running in rows of three from the top left: 5 gives column 2 and
    // row 1, so 1.0 across and 0.5 down.
    const int anchor = static_cast<int>(m_childAlignment);
    return static_cast<float>(axis == 0 ? anchor % 3 : anchor / 3) * 0.5f;
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis)
{
    Axis(m_totalMinSize, axis) = totalMin;
    Axis(m_totalPreferredSize, axis) = totalPreferred;
    Axis(m_totalFlexibleSize, axis) = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectLayoutTransform* rect, int axis, float pos, float scaleFactor)
{
    if (rect == nullptr)
        return;
    SetChildAlongAxis(rect, axis, pos, Axis(rect->SizeDelta(), axis), scaleFactor);
}

void LayoutGroup::SetChildAlongAxis(RectLayoutTransform* rect, int axis, float pos, float size,
                                    float scaleFactor)
{
    if (rect == nullptr)
        return;
    // With both anchors on one point, the size delta is the child's size itself and the position
    // is measured from the group's top-left corner.
    rect->SetAnchorMin({0.0f, 1.0f});
    rect->SetAnchorMax({0.0f, 1.0f});
    Vector2 sizeDelta = rect->SizeDelta();
    Axis(sizeDelta, axis) = size;
    rect->SetSizeDelta(sizeDelta);
    Vector2 position = rect->AnchoredPosition();
    const float pivot = Axis(rect->Pivot(), axis);
    // The position is that of the pivot, not the edge, and y grows upwards, hence the minus signs.
    // For pos 10, size 40, pivot 0.25 and scale 1, x becomes 10 + 10 = 20 and y becomes -10 - 30 =
    // -40.
    Axis(position, axis) =
        axis == 0 ? pos + size * pivot * scaleFactor : -pos - size * (1.0f - pivot) * scaleFactor;
    rect->SetAnchoredPosition(position);
}

bool LayoutGroup::IsRootLayoutGroup() const
{
    const Transform* parent = GetSceneObject()->GetTransform()->Parent();
    if (parent == nullptr)
        return true;
    // Only the direct parent is examined, and a group there counts even while it is disabled.
    for (Component* component : parent->GetSceneObject()->GetComponents<Component>())
    {
        if (dynamic_cast<ILayoutGroup*>(component) != nullptr)
            return false;
    }
    return true;
}

void LayoutGroup::OnDisable(DisableReason /*reason*/)
{
    LayoutRebuilder::MarkLayoutForRebuild(GetRectTransform());
}

void LayoutGroup::SetDirty()
{
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(GetRectTransform());
}

} // namespace Ostrel::UI
