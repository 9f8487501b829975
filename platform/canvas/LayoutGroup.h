// LayoutGroup: the base of the components that lay out their children. It
// is a layout element too (its sizes are the totals its subclass works out)
// and offers its subclasses the stock internals: the children it lays out
// (active, with a layout rectangle, not ignoring layout; collected in the
// horizontal input pass), the totals per axis, the start offset of a block
// inside the padding by the child alignment, and the placing of a child
// along an axis from the group's top-left corner. Changing a setting,
// enabling, disabling and a change of children request a layout rebuild.
#pragma once

#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/FontStyle.h"
#include "platform/engine/RectOffset.h"
#include "platform/engine/Vector2.h"

#include <vector>

namespace Ostrel
{
class RectLayoutTransform;
}

namespace Ostrel::UI
{

class LayoutGroup : public Events::UIBehaviour, public ILayoutElement, public ILayoutGroup
{
public:
    const RectOffset& Padding() const { return m_padding; }
    void SetPadding(const RectOffset& value) { SetProperty(m_padding, value); }
    TextAnchor ChildAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor value) { SetProperty(m_childAlignment, value); }

    // Collects the children; subclasses add their horizontal totals.
    void CalculateLayoutInputHorizontal() override;
    float MinWidth() const override { return GetTotalMinSize(0); }
    float PreferredWidth() const override { return GetTotalPreferredSize(0); }
    float FlexibleWidth() const override { return GetTotalFlexibleSize(0); }
    float MinHeight() const override { return GetTotalMinSize(1); }
    float PreferredHeight() const override { return GetTotalPreferredSize(1); }
    float FlexibleHeight() const override { return GetTotalFlexibleSize(1); }
    int LayoutPriority() const override { return 0; }

protected:
    LayoutGroup() = default;

    // The children of the horizontal input pass of the rebuild under way
    // (only read within one rebuild: a child may be gone after it).
    const std::vector<RectLayoutTransform*>& RectChildren() const { return m_rectChildren; }

    RectLayoutTransform* GetRectTransform() const;
    float GetTotalMinSize(int axis) const { return axis == 0 ? m_totalMinSize.x : m_totalMinSize.y; }
    float GetTotalPreferredSize(int axis) const
    {
        return axis == 0 ? m_totalPreferredSize.x : m_totalPreferredSize.y;
    }
    float GetTotalFlexibleSize(int axis) const
    {
        return axis == 0 ? m_totalFlexibleSize.x : m_totalFlexibleSize.y;
    }
    // The padding's left (axis 0) or top (axis 1) plus the share of the
    // space left over that the child alignment puts before a block of
    // requiredSpaceWithoutPadding.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // 0, 0.5 or 1: left, centre, right (axis 0) or top, middle, bottom.
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Anchors the child at the group's top-left corner and puts its edge
    // pos from the group's left (axis 0) or top (axis 1) edge, keeping its
    // size, or giving it size; scaleFactor scales the size's share of the
    // position.
    static void SetChildAlongAxis(RectLayoutTransform* rect, int axis, float pos, float scaleFactor = 1.0f);
    static void SetChildAlongAxis(RectLayoutTransform* rect, int axis, float pos, float size,
                                  float scaleFactor);
    // Whether no layout group is above this one.
    bool IsRootLayoutGroup() const;

    void OnEnable() override { SetDirty(); }
    void OnDisable(DisableReason reason) override;
    void OnTransformChildrenChanged() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }

    template <class T> void SetProperty(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        SetDirty();
    }
    // Requests a layout rebuild while active.
    void SetDirty();

    RectOffset m_padding;
    TextAnchor m_childAlignment = TextAnchor::TopLeft;
    std::vector<RectLayoutTransform*> m_rectChildren;

private:
    Vector2 m_totalMinSize;
    Vector2 m_totalPreferredSize;
    Vector2 m_totalFlexibleSize;
};

} // namespace Ostrel::UI
