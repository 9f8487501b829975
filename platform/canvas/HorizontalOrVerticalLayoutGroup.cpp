// The row and column layout.
#include "platform/canvas/HorizontalOrVerticalLayoutGroup.h"

#include "platform/canvas/LayoutUtility.h"
#include "platform/engine/RectLayoutTransform.h"

#include <algorithm>

namespace Ostrel::UI
{

namespace
{

// Rows and columns share two routines: one sums the children's minimum, preferred and flexible
// sizes into stored totals for an axis, the other places the children. Along the line the placing
// reads those totals, so they must be calculated first for the same axis and direction. Across the
// line it works from each child alone. Both take a child's figures from the same helper, so
// measuring and placing agree.
float Axis(const Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

float Axis(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}

} // namespace

HorizontalOrVerticalLayoutGroup::ChildSizes
HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectLayoutTransform& child, int axis, bool controlSize,
                                               bool childForceExpand)
{
    ChildSizes sizes{};
    // A child whose size is not controlled counts with its present size as both minimum and
    // preferred, so it neither shrinks nor grows.
    if (!controlSize)
    {
        sizes.min = Axis(child.SizeDelta(), axis);
        sizes.preferred = sizes.min;
        sizes.flexible = 0.0f;
    }
    else
    {
        sizes.min = LayoutUtility::GetMinSize(child, axis);
        sizes.preferred = LayoutUtility::GetPreferredSize(child, axis);
        sizes.flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Force expand raises the share to at least 1 but keeps a larger one, so a child with 2 still
    // gets twice the surplus of a child with 1.
    if (childForceExpand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const float combinedPadding =
        static_cast<float>(axis == 0 ? m_padding.Horizontal() : m_padding.Vertical());
    const bool controlSize = axis == 0 ? m_childControlWidth : m_childControlHeight;
    const bool useScale = axis == 0 ? m_childScaleWidth : m_childScaleHeight;
    const bool childForceExpandSize = axis == 0 ? m_childForceExpandWidth : m_childForceExpandHeight;
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    // True when the axis runs across the line: the widths of a column or the heights of a row.
    const bool alongOtherAxis = isVertical != (axis == 1);
    for (const RectLayoutTransform* child : m_rectChildren)
    {
        ChildSizes sizes = GetChildSizes(*child, axis, controlSize, childForceExpandSize);
        if (useScale)
        {
            const float scaleFactor = Axis(child->LocalScale(), axis);
            sizes.min *= scaleFactor;
            sizes.preferred *= scaleFactor;
            sizes.flexible *= scaleFactor;
        }
        if (alongOtherAxis)
        {
            // Across the line the largest child decides, and padding is added to each candidate
            // because the totals already start with it.
            totalMin = std::max(sizes.min + combinedPadding, totalMin);
            totalPreferred = std::max(sizes.preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(sizes.flexible, totalFlexible);
        }
        else
        {
            totalMin += sizes.min + m_spacing;
            totalPreferred += sizes.preferred + m_spacing;
            totalFlexible += sizes.flexible;
        }
    }
    // The loop adds a spacing after every child, one too many: three children of 50 with spacing
    // 10 and padding 20 come to 200, then 190. An empty group keeps just its padding.
    if (!alongOtherAxis && !m_rectChildren.empty())
    {
        totalMin -= m_spacing;
        totalPreferred -= m_spacing;
    }
    // Keeps the preferred total from falling below the minimum, which the interpolation in
    // SetChildrenAlongAxis relies on.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const RectLayoutTransform* own = GetRectTransform();
    if (own == nullptr)
        return;
    const Rect rect = own->GetRect();
    const float size = axis == 0 ? rect.width : rect.height;
    const bool controlSize = axis == 0 ? m_childControlWidth : m_childControlHeight;
    const bool useScale = axis == 0 ? m_childScaleWidth : m_childScaleHeight;
    const bool childForceExpandSize = axis == 0 ? m_childForceExpandWidth : m_childForceExpandHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    const float combinedPadding =
        static_cast<float>(axis == 0 ? m_padding.Horizontal() : m_padding.Vertical());
    const std::size_t count = m_rectChildren.size();
    // Reversing changes only the order of the visit, not m_rectChildren: of three children, the
    // first step takes index 2.
    const auto childAt = [this, count](std::size_t i)
    { return m_rectChildren[m_reverseArrangement ? count - 1 - i : i]; };

    if (alongOtherAxis)
    {
        const float innerSize = size - combinedPadding;
        for (std::size_t i = 0; i < count; ++i)
        {
            RectLayoutTransform* child = childAt(i);
            const ChildSizes sizes = GetChildSizes(*child, axis, controlSize, childForceExpandSize);
            const float scaleFactor = useScale ? Axis(child->LocalScale(), axis) : 1.0f;
            // With 180 units inside, a child of minimum 50 and preferred 100 gets 100, or 180 if
            // flexible; with 30 inside it keeps 50 and overflows. The inner maximum keeps the
            // upper limit from falling below the lower, as std::clamp requires.
            const float requiredSpace = std::clamp(
                innerSize, sizes.min, std::max(sizes.min, sizes.flexible > 0.0f ? size : sizes.preferred));
            const float startOffset = GetStartOffset(axis, requiredSpace * scaleFactor);
            if (controlSize)
            {
                SetChildAlongAxis(child, axis, startOffset, requiredSpace, scaleFactor);
            }
            else
            {
                // The child keeps its own size and is shifted within its slot: a size of 60 in a
                // slot of 100 at alignment 0.5 moves by 20.
                const float offsetInCell = (requiredSpace - Axis(child->SizeDelta(), axis)) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell, scaleFactor);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? m_padding.left : m_padding.top);
    float itemFlexibleMultiplier = 0.0f;
    const float surplusSpace = size - GetTotalPreferredSize(axis);
    // Space beyond the preferred total either shifts the whole line by the alignment, when nothing
    // is flexible, or is shared out: 60 units over a flexible total of 3 give 20 per unit.
    if (surplusSpace > 0.0f)
    {
        if (GetTotalFlexibleSize(axis) == 0.0f)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - combinedPadding);
        else if (GetTotalFlexibleSize(axis) > 0.0f)
            itemFlexibleMultiplier = surplusSpace / GetTotalFlexibleSize(axis);
    }
    // How far the children grow from minimum to preferred: a size of 250 between totals of 200 and
    // 300 gives 0.5. Equal totals are left out to avoid dividing by zero; below the minimum it
    // stays 0 and the line overflows.
    float minMaxLerp = 0.0f;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp =
            std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                       0.0f, 1.0f);
    for (std::size_t i = 0; i < count; ++i)
    {
        RectLayoutTransform* child = childAt(i);
        const ChildSizes sizes = GetChildSizes(*child, axis, controlSize, childForceExpandSize);
        const float scaleFactor = useScale ? Axis(child->LocalScale(), axis) : 1.0f;
        float childSize = sizes.min + (sizes.preferred - sizes.min) * minMaxLerp;
        childSize += sizes.flexible * itemFlexibleMultiplier;
        if (controlSize)
        {
            SetChildAlongAxis(child, axis, pos, childSize, scaleFactor);
        }
        else
        {
            const float offsetInCell = (childSize - Axis(child->SizeDelta(), axis)) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell, scaleFactor);
        }
        // Moves on by the scaled slot, even if an uncontrolled child fills only part of it: a slot
        // of 100 at scale 0.5 advances 50 plus the spacing.
        pos += childSize * scaleFactor + m_spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Runs before the totals, which are summed over m_rectChildren.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

} // namespace Ostrel::UI
