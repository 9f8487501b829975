// The screen-turning linear group and the grid with an aligned last line.
#include "ui/LayoutGroups.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"

namespace Ostrel::UI
{

// Arranges children in a row or column that follows the screen's shape, and in a grid whose last
// line is aligned separately. LinearLayoutGroup works out its direction from the current screen
// size whenever asked; when settings are split, the set for that direction is copied into the
// inherited fields that the base layout code works from. Its Update watches for a turn of the
// screen and requests a new layout. AlignmentGridLayoutGroup sizes its cells in the horizontal
// pass and places them on both axes in the vertical one.
bool LinearLayoutGroup::IsVertical() const
{
    // A square screen is not wide: at 1000 by 1000 ScreenLongSide gives a column and
    // ScreenShortSide a row. At 1920 by 1080 it is the other way round.
    const bool wide = Screen::Width() > Screen::Height();
    switch (m_Orientation)
    {
    case LinearLayoutOrientation::ScreenLongSide:
        return !wide;
    case LinearLayoutOrientation::ScreenShortSide:
        return wide;
    case LinearLayoutOrientation::Horizontal:
        return false;
    case LinearLayoutOrientation::Vertial:
        return true;
    }
    // A value outside the enumeration is laid out as a row.
    return false;
}

// Writes the inherited fields directly, so the callers, Change and Update, mark the layout dirty
// themselves. With split settings on, values put into those fields by other means are overwritten;
// switching the split off leaves the last copied set in place.
void LinearLayoutGroup::ApplySettings()
{
    if (!m_SplitSetting)
        return;
    const bool vertical = IsVertical();
    m_padding = vertical ? m_VerticalPadding : m_HorizontalPadding;
    m_spacing = vertical ? m_VerticalSpacing : m_HorizontalSpacing;
    m_childAlignment = vertical ? m_VerticalChildAlignment : m_HorizontalChildAlignment;
    m_childForceExpandWidth = vertical ? m_VerticalChildForceExpandWidth : m_HorizontalChildForceExpandWidth;
    m_childForceExpandHeight =
        vertical ? m_VerticalChildForceExpandHeight : m_HorizontalChildForceExpandHeight;
}

void LinearLayoutGroup::Update()
{
    const int orientation = IsVertical() ? 1 : 0;
    // m_lastOrientation starts at -1, which matches neither direction, so the first update always
    // applies the settings and requests a layout.
    if (orientation == m_lastOrientation)
        return;
    m_lastOrientation = orientation;
    ApplySettings();
    SetDirty();
}

void LinearLayoutGroup::CalculateLayoutInputHorizontal()
{
    // This LayoutGroup step has to come before the measuring; CalculateLayoutInputVertical does
    // not repeat it.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, IsVertical());
}

// Sets only anchors and size. Positions for both axes wait for SetLayoutVertical, which works out
// the cell counts.
void AlignmentGridLayoutGroup::SetLayoutHorizontal()
{
    for (RectLayoutTransform* child : m_rectChildren)
    {
        child->SetAnchorMin({0.0f, 1.0f});
        child->SetAnchorMax({0.0f, 1.0f});
        child->SetSizeDelta(m_cellSize);
    }
}

void AlignmentGridLayoutGroup::SetLayoutVertical()
{
    const GridCells cells = GetGridCells();
    const int n = static_cast<int>(m_rectChildren.size());
    const int k = cells.cellsPerMainAxis;
    // r is the number of cells in the last line: 7 children at 3 per line leave 1. With 6 the
    // remainder is 0, meaning a full line, so r becomes 3. A non-positive k treats all children as
    // one line.
    int r = k > 0 ? n % k : n;
    if (r == 0)
        r = k;
    const bool horizontalStart = m_startAxis == Axis::Horizontal;
    // Gaps lie only between cells: 3 cells of 100 with spacing 10 take 3 * 100 + 2 * 10 = 320.
    const auto space = [](int count, float cell, float spacing)
    { return static_cast<float>(count) * cell + static_cast<float>(count - 1) * spacing; };
    const float requiredX = space(cells.actualCellCountX, m_cellSize.x, m_spacing.x);
    const float requiredY = space(cells.actualCellCountY, m_cellSize.y, m_spacing.y);
    const float startX = GetStartOffset(0, requiredX);
    const float startY = GetStartOffset(1, requiredY);
    // The last line: r cells along the start axis, the full count across.
    const float lastX = horizontalStart ? GetStartOffset(0, space(r, m_cellSize.x, m_spacing.x)) : startX;
    const float lastY = horizontalStart ? startY : GetStartOffset(1, space(r, m_cellSize.y, m_spacing.y));
    // With 7 centred cells of that size, 3 per row in a width of 320, the full rows start at 0.
    // The last row needs 100, so it starts at (320 - 100) / 2 = 110, exactly under the second
    // column.
    for (int i = 0; i < n; ++i)
    {
        int positionX = 0;
        int positionY = 0;
        GetCellPosition(cells, i, positionX, positionY);
        // The last r indices form the last line; for 7 children and r = 1 that is index 6 alone.
        const bool last = i >= n - r;
        SetChildAlongAxis(m_rectChildren[static_cast<std::size_t>(i)], 0,
                          (last ? lastX : startX) +
                              (m_cellSize.x + m_spacing.x) * static_cast<float>(positionX),
                          m_cellSize.x, 1.0f);
        SetChildAlongAxis(m_rectChildren[static_cast<std::size_t>(i)], 1,
                          (last ? lastY : startY) +
                              (m_cellSize.y + m_spacing.y) * static_cast<float>(positionY),
                          m_cellSize.y, 1.0f);
    }
}

} // namespace Ostrel::UI

using Ostrel::UI::LinearLayoutGroup;

// The bound setters go through Change, so a script assigning an equal value triggers no new
// layout, while a different one re-applies the split settings and marks the group dirty.
KT_BIND_CLASS(
    LinearLayoutGroup, Ostrel::UI::HorizontalOrVerticalLayoutGroup, "Ostrel.UI.LinearLayoutGroup", true,
    LuaBind::Property<&LinearLayoutGroup::Orientation, &LinearLayoutGroup::SetOrientation>("Orientation"),
    LuaBind::Property<&LinearLayoutGroup::SplitSetting, &LinearLayoutGroup::SetSplitSetting>("SplitSetting"),
    LuaBind::Property<&LinearLayoutGroup::HorizontalPadding, &LinearLayoutGroup::SetHorizontalPadding>(
        "horizontalPadding"),
    LuaBind::Property<&LinearLayoutGroup::VerticalPadding, &LinearLayoutGroup::SetVerticalPadding>(
        "verticalPadding"),
    LuaBind::Property<&LinearLayoutGroup::HorizontalSpacing, &LinearLayoutGroup::SetHorizontalSpacing>(
        "horizontalSpacing"),
    LuaBind::Property<&LinearLayoutGroup::VerticalSpacing, &LinearLayoutGroup::SetVerticalSpacing>(
        "verticalSpacing"),
    LuaBind::Property<&LinearLayoutGroup::HorizontalChildAlignment,
                      &LinearLayoutGroup::SetHorizontalChildAlignment>("horizontalChildAlignment"),
    LuaBind::Property<&LinearLayoutGroup::VerticalChildAlignment,
                      &LinearLayoutGroup::SetVerticalChildAlignment>("verticalChildAlignment"),
    LuaBind::Property<&LinearLayoutGroup::HorizontalChildForceExpandWidth,
                      &LinearLayoutGroup::SetHorizontalChildForceExpandWidth>(
        "horizontalChildForceExpandWidth"),
    LuaBind::Property<&LinearLayoutGroup::VerticalChildForceExpandWidth,
                      &LinearLayoutGroup::SetVerticalChildForceExpandWidth>("verticalChildForceExpandWidth"),
    LuaBind::Property<&LinearLayoutGroup::HorizontalChildForceExpandHeight,
                      &LinearLayoutGroup::SetHorizontalChildForceExpandHeight>(
        "horizontalChildForceExpandHeight"),
    LuaBind::Property<&LinearLayoutGroup::VerticalChildForceExpandHeight,
                      &LinearLayoutGroup::SetVerticalChildForceExpandHeight>(
        "verticalChildForceExpandHeight"),
    LuaBind::Method<&LinearLayoutGroup::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal"),
    LuaBind::Method<&LinearLayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical"),
    LuaBind::Method<&LinearLayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal"),
    LuaBind::Method<&LinearLayoutGroup::SetLayoutVertical>("SetLayoutVertical"));
