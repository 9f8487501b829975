// The client's layout groups: LinearLayoutGroup, a row or a column by the
// screen's shape (or fixed), with optional separate settings for each
// direction, and AlignmentGridLayoutGroup, the stock grid whose last,
// incomplete line along the start axis is aligned on its own (a 3-column
// centred grid of 7 puts the seventh in the middle). Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/GridLayoutGroup.h"
#include "platform/canvas/HorizontalOrVerticalLayoutGroup.h"

namespace Ostrel::UI
{

enum class LinearLayoutOrientation
{
    ScreenLongSide = 0,
    ScreenShortSide = 1,
    Horizontal = 2,
    Vertial = 3,
};

class LinearLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    LinearLayoutGroup() = default;

    // Whether the group lays out a column now.
    bool IsVertical() const;

    LinearLayoutOrientation Orientation() const { return m_Orientation; }
    void SetOrientation(LinearLayoutOrientation value) { Change(m_Orientation, value); }
    bool SplitSetting() const { return m_SplitSetting; }
    void SetSplitSetting(bool value) { Change(m_SplitSetting, value); }
    const RectOffset& HorizontalPadding() const { return m_HorizontalPadding; }
    void SetHorizontalPadding(const RectOffset& value) { Change(m_HorizontalPadding, value); }
    const RectOffset& VerticalPadding() const { return m_VerticalPadding; }
    void SetVerticalPadding(const RectOffset& value) { Change(m_VerticalPadding, value); }
    float HorizontalSpacing() const { return m_HorizontalSpacing; }
    void SetHorizontalSpacing(float value) { Change(m_HorizontalSpacing, value); }
    float VerticalSpacing() const { return m_VerticalSpacing; }
    void SetVerticalSpacing(float value) { Change(m_VerticalSpacing, value); }
    TextAnchor HorizontalChildAlignment() const { return m_HorizontalChildAlignment; }
    void SetHorizontalChildAlignment(TextAnchor value) { Change(m_HorizontalChildAlignment, value); }
    TextAnchor VerticalChildAlignment() const { return m_VerticalChildAlignment; }
    void SetVerticalChildAlignment(TextAnchor value) { Change(m_VerticalChildAlignment, value); }
    bool HorizontalChildForceExpandWidth() const { return m_HorizontalChildForceExpandWidth; }
    void SetHorizontalChildForceExpandWidth(bool value) { Change(m_HorizontalChildForceExpandWidth, value); }
    bool VerticalChildForceExpandWidth() const { return m_VerticalChildForceExpandWidth; }
    void SetVerticalChildForceExpandWidth(bool value) { Change(m_VerticalChildForceExpandWidth, value); }
    bool HorizontalChildForceExpandHeight() const { return m_HorizontalChildForceExpandHeight; }
    void SetHorizontalChildForceExpandHeight(bool value)
    {
        Change(m_HorizontalChildForceExpandHeight, value);
    }
    bool VerticalChildForceExpandHeight() const { return m_VerticalChildForceExpandHeight; }
    void SetVerticalChildForceExpandHeight(bool value) { Change(m_VerticalChildForceExpandHeight, value); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, IsVertical()); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, IsVertical()); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, IsVertical()); }

protected:
    // Re-applies the settings and asks for a rebuild when the direction
    // turned since the last frame.
    void Update() override;

private:
    template <class T> void Change(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        ApplySettings();
        SetDirty();
    }
    // With split settings, the set of the current direction becomes the
    // group's own.
    void ApplySettings();

    LinearLayoutOrientation m_Orientation = LinearLayoutOrientation::ScreenLongSide;
    bool m_SplitSetting = false;
    RectOffset m_HorizontalPadding;
    RectOffset m_VerticalPadding;
    float m_HorizontalSpacing = 0.0f;
    float m_VerticalSpacing = 0.0f;
    TextAnchor m_HorizontalChildAlignment = TextAnchor::TopLeft;
    TextAnchor m_VerticalChildAlignment = TextAnchor::TopLeft;
    bool m_HorizontalChildForceExpandWidth = true;
    bool m_VerticalChildForceExpandWidth = true;
    bool m_HorizontalChildForceExpandHeight = true;
    bool m_VerticalChildForceExpandHeight = true;
    int m_lastOrientation = -1;
};

class AlignmentGridLayoutGroup final : public GridLayoutGroup
{
public:
    AlignmentGridLayoutGroup() = default;

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::LinearLayoutGroup);
