// GridLayoutGroup: children in cells of one size, filled line by line from
// a start corner along a start axis; the number of columns or rows is fixed
// by the constraint or follows from the group's size. The horizontal pass
// anchors every child at the group's top-left corner and gives it the cell
// size; the vertical pass places the cells, the block of used cells aligned
// by the child alignment. Subclasses may place the cells their own way with
// the cell counts of GetGridCells.
#pragma once

#include "platform/canvas/LayoutGroup.h"
#include "platform/engine/Vector2.h"

namespace Ostrel::UI
{

class GridLayoutGroup : public LayoutGroup
{
public:
    enum class Corner
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum class Axis
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class Constraint
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    GridLayoutGroup() = default;

    Corner StartCorner() const { return m_startCorner; }
    void SetStartCorner(Corner value) { SetProperty(m_startCorner, value); }
    Axis StartAxis() const { return m_startAxis; }
    void SetStartAxis(Axis value) { SetProperty(m_startAxis, value); }
    const Vector2& CellSize() const { return m_cellSize; }
    void SetCellSize(const Vector2& value) { SetProperty(m_cellSize, value); }
    const Vector2& Spacing() const { return m_spacing; }
    void SetSpacing(const Vector2& value) { SetProperty(m_spacing, value); }
    Constraint GetConstraint() const { return m_constraint; }
    void SetConstraint(Constraint value) { SetProperty(m_constraint, value); }
    // At least 1.
    int ConstraintCount() const { return m_constraintCount; }
    void SetConstraintCount(int value) { SetProperty(m_constraintCount, value < 1 ? 1 : value); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

protected:
    // The cells of the current children: how many along the start axis
    // make a line, and how many columns and rows are used.
    struct GridCells
    {
        int cellsPerMainAxis = 1;
        int actualCellCountX = 1;
        int actualCellCountY = 1;
    };
    GridCells GetGridCells() const;
    // The column and row of child i in a grid of those cells, counted from
    // the start corner.
    void GetCellPosition(const GridCells& cells, int i, int& positionX, int& positionY) const;
    void SetCellsAlongAxis(int axis);

    Corner m_startCorner = Corner::UpperLeft;
    Axis m_startAxis = Axis::Horizontal;
    Vector2 m_cellSize{100.0f, 100.0f};
    Vector2 m_spacing;
    Constraint m_constraint = Constraint::Flexible;
    int m_constraintCount = 2;
};

} // namespace Ostrel::UI
