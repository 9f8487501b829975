// The grid layout's sizes, cell counts and placing.
#include "platform/canvas/GridLayoutGroup.h"

#include "platform/engine/RectLayoutTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Ostrel::UI
{

namespace
{

// value limited to [lo, hi], lo winning when hi is below it.
int ClampCount(int value, int lo, int hi)
{
    // The lower limit is tested first, then the upper: within [1, 4], 0 gives 1 and 6 gives 4.
    return value < lo ? lo : (value > hi ? hi : value);
}

int CeilCount(float value)
{
    return static_cast<int>(std::ceil(value));
}

// The cells of cellSize with spacing that fit into space (at least 1).
int CellsThatFit(float space, int padding, float cellSize, float spacing)
{
    // A step of zero or less cannot be divided by. INT_MAX stands for no limit, and GetGridCells
    // later cuts the used cells down to the child count.
    if (cellSize + spacing <= 0.0f)
        return INT_MAX;
    // n cells have only n - 1 gaps, so one spacing is added before dividing: 320 units with cells
    // of 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps rounding error from losing a cell
    // that fits exactly, and the minimum of 1 lets callers divide by the result.
    return std::max(1, static_cast<int>(std::floor((space - static_cast<float>(padding) + spacing + 0.001f) /
                                                   (cellSize + spacing))));
}

} // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // The base pass comes before the children are counted. The vertical pass makes no such call
    // and uses m_rectChildren as it finds it.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(m_rectChildren.size());
    int minColumns = 1;
    int preferredColumns = 1;
    if (m_constraint == Constraint::FixedColumnCount)
    {
        minColumns = preferredColumns = m_constraintCount;
    }
    else if (m_constraint == Constraint::FixedRowCount)
    {
        // Columns needed to hold all children in the fixed rows: 7 children in 3 rows give 3. The
        // 0.001 stops a quotient a hair above a whole number from adding a column.
        minColumns = preferredColumns =
            CeilCount(static_cast<float>(count) / static_cast<float>(m_constraintCount) - 0.001f);
    }
    else
    {
        // The preferred shape is close to a square: 10 children ask for 4 columns. The minimum
        // stays at one column.
        preferredColumns = CeilCount(std::sqrt(static_cast<float>(count)));
    }
    const float padding = static_cast<float>(m_padding.Horizontal());
    // The last column has no gap after it, so one spacing comes off: 3 columns of 100 with spacing
    // 10 and padding 20 need 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(
        padding + (m_cellSize.x + m_spacing.x) * static_cast<float>(minColumns) - m_spacing.x,
        padding + (m_cellSize.x + m_spacing.x) * static_cast<float>(preferredColumns) - m_spacing.x, -1.0f,
        0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int count = static_cast<int>(m_rectChildren.size());
    int minRows = 1;
    if (m_constraint == Constraint::FixedColumnCount)
    {
        minRows = CeilCount(static_cast<float>(count) / static_cast<float>(m_constraintCount) - 0.001f);
    }
    else if (m_constraint == Constraint::FixedRowCount)
    {
        minRows = m_constraintCount;
    }
    else
    {
        // The row count follows from the group's present width, so the width must be settled
        // before this pass. Where 3 columns fit, 7 children need 3 rows. Without a layout
        // rectangle the width counts as 0.
        const RectLayoutTransform* own = GetRectTransform();
        const float width = own != nullptr ? own->GetRect().width : 0.0f;
        const int cellCountX = CellsThatFit(width, m_padding.Horizontal(), m_cellSize.x, m_spacing.x);
        minRows = CeilCount(static_cast<float>(count) / static_cast<float>(cellCountX));
    }
    const float minSpace = static_cast<float>(m_padding.Vertical()) +
                           (m_cellSize.y + m_spacing.y) * static_cast<float>(minRows) - m_spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

GridLayoutGroup::GridCells GridLayoutGroup::GetGridCells() const
{
    const int count = static_cast<int>(m_rectChildren.size());
    const RectLayoutTransform* own = GetRectTransform();
    const Rect rect = own != nullptr ? own->GetRect() : Rect();
    int cellCountX = 1;
    int cellCountY = 1;
    if (m_constraint == Constraint::FixedColumnCount)
    {
        cellCountX = m_constraintCount;
        // Whole division rounded up: 7 children in 3 columns make 2 full rows and one more. Up to
        // one full row, the count stays at 1.
        if (count > cellCountX)
            cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    }
    else if (m_constraint == Constraint::FixedRowCount)
    {
        cellCountY = m_constraintCount;
        if (count > cellCountY)
            cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    }
    else
    {
        cellCountX = CellsThatFit(rect.width, m_padding.Horizontal(), m_cellSize.x, m_spacing.x);
        cellCountY = CellsThatFit(rect.height, m_padding.Vertical(), m_cellSize.y, m_spacing.y);
    }
    GridCells cells;
    if (m_startAxis == Axis::Horizontal)
    {
        cells.cellsPerMainAxis = cellCountX;
        // Only the cells in use are counted, so alignment moves the block of children and not the
        // empty cells: with room for 5 columns and 3 children, the block is 3 by 1.
        cells.actualCellCountX = ClampCount(cellCountX, 1, count);
        cells.actualCellCountY = ClampCount(
            cellCountY, 1, CeilCount(static_cast<float>(count) / static_cast<float>(cells.cellsPerMainAxis)));
    }
    else
    {
        // Filling by columns can leave some allowed columns empty: 4 children with 3 fixed columns
        // get 2 rows, so each column takes 2 and only 2 columns are used.
        cells.cellsPerMainAxis = cellCountY;
        cells.actualCellCountY = ClampCount(cellCountY, 1, count);
        cells.actualCellCountX = ClampCount(
            cellCountX, 1, CeilCount(static_cast<float>(count) / static_cast<float>(cells.cellsPerMainAxis)));
    }
    return cells;
}

void GridLayoutGroup::GetCellPosition(const GridCells& cells, int i, int& positionX, int& positionY) const
{
    if (m_startAxis == Axis::Horizontal)
    {
        positionX = i % cells.cellsPerMainAxis;
        positionY = i / cells.cellsPerMainAxis;
    }
    else
    {
        positionX = i / cells.cellsPerMainAxis;
        positionY = i % cells.cellsPerMainAxis;
    }
    // The enum values work as two bits: odd means right, 2 or more means lower. The position is
    // then mirrored within the used cells, so in 3 columns 0 becomes 2. Renumbering Corner would
    // break this.
    const int corner = static_cast<int>(m_startCorner);
    if (corner % 2 == 1)
        positionX = cells.actualCellCountX - 1 - positionX;
    if (corner / 2 == 1)
        positionY = cells.actualCellCountY - 1 - positionY;
}

void GridLayoutGroup::SetCellsAlongAxis(int axis)
{
    // Cell counts can depend on both the width and the height, so this pass only sets anchors and
    // size, and the placing waits for the vertical pass.
    if (axis == 0)
    {
        for (RectLayoutTransform* child : m_rectChildren)
        {
            child->SetAnchorMin({0.0f, 1.0f});
            child->SetAnchorMax({0.0f, 1.0f});
            child->SetSizeDelta(m_cellSize);
        }
        return;
    }
    const GridCells cells = GetGridCells();
    // The size of the used block without padding: 3 cells of 100 with spacing 10 take 320.
    const float requiredX = static_cast<float>(cells.actualCellCountX) * m_cellSize.x +
                            static_cast<float>(cells.actualCellCountX - 1) * m_spacing.x;
    const float requiredY = static_cast<float>(cells.actualCellCountY) * m_cellSize.y +
                            static_cast<float>(cells.actualCellCountY - 1) * m_spacing.y;
    const float startX = GetStartOffset(0, requiredX);
    const float startY = GetStartOffset(1, requiredY);
    for (std::size_t i = 0; i < m_rectChildren.size(); ++i)
    {
        int positionX = 0;
        int positionY = 0;
        GetCellPosition(cells, static_cast<int>(i), positionX, positionY);
        SetChildAlongAxis(m_rectChildren[i], 0,
                          startX + (m_cellSize.x + m_spacing.x) * static_cast<float>(positionX), m_cellSize.x,
                          1.0f);
        SetChildAlongAxis(m_rectChildren[i], 1,
                          startY + (m_cellSize.y + m_spacing.y) * static_cast<float>(positionY), m_cellSize.y,
                          1.0f);
    }
}

} // namespace Ostrel::UI
