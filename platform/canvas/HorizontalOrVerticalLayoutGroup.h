// HorizontalOrVerticalLayoutGroup: children in one row or column with
// spacing between them; along the line they share the space by their
// minimum, preferred and flexible sizes, across it each takes the inner
// size within its limits. The group may control its children's sizes, make
// them flexible (force expand), count their scales, and place them in
// reverse order. HorizontalLayoutGroup and VerticalLayoutGroup fix the
// direction; subclasses may decide it at each pass.
#pragma once

#include "platform/canvas/LayoutGroup.h"

namespace Ostrel::UI
{

class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    float Spacing() const { return m_spacing; }
    void SetSpacing(float value) { SetProperty(m_spacing, value); }
    bool ChildForceExpandWidth() const { return m_childForceExpandWidth; }
    void SetChildForceExpandWidth(bool value) { SetProperty(m_childForceExpandWidth, value); }
    bool ChildForceExpandHeight() const { return m_childForceExpandHeight; }
    void SetChildForceExpandHeight(bool value) { SetProperty(m_childForceExpandHeight, value); }
    bool ChildControlWidth() const { return m_childControlWidth; }
    void SetChildControlWidth(bool value) { SetProperty(m_childControlWidth, value); }
    bool ChildControlHeight() const { return m_childControlHeight; }
    void SetChildControlHeight(bool value) { SetProperty(m_childControlHeight, value); }
    bool ChildScaleWidth() const { return m_childScaleWidth; }
    void SetChildScaleWidth(bool value) { SetProperty(m_childScaleWidth, value); }
    bool ChildScaleHeight() const { return m_childScaleHeight; }
    void SetChildScaleHeight(bool value) { SetProperty(m_childScaleHeight, value); }
    bool ReverseArrangement() const { return m_reverseArrangement; }
    void SetReverseArrangement(bool value) { SetProperty(m_reverseArrangement, value); }

protected:
    HorizontalOrVerticalLayoutGroup() = default;

    // The totals along axis (0 or 1) for a column (isVertical) or a row.
    void CalcAlongAxis(int axis, bool isVertical);
    // Places and sizes the children along axis.
    void SetChildrenAlongAxis(int axis, bool isVertical);

    float m_spacing = 0.0f;
    bool m_childForceExpandWidth = true;
    bool m_childForceExpandHeight = true;
    bool m_childControlWidth = true;
    bool m_childControlHeight = true;
    bool m_childScaleWidth = false;
    bool m_childScaleHeight = false;
    bool m_reverseArrangement = false;

private:
    struct ChildSizes
    {
        float min;
        float preferred;
        float flexible;
    };
    static ChildSizes GetChildSizes(const RectLayoutTransform& child, int axis, bool controlSize,
                                    bool childForceExpand);
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup
{
public:
    HorizontalLayoutGroup() = default;
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup
{
public:
    VerticalLayoutGroup() = default;
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

} // namespace Ostrel::UI
