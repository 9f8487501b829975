// The layout system: sizes by element priority, rows and columns of the
// horizontal and vertical groups against worked positions, and the rebuild
// requests folding into one rebuild per frame.
#include "platform/canvas/AspectRatioFitter.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/ContentSizeFitter.h"
#include "platform/canvas/GridLayoutGroup.h"
#include "platform/canvas/HorizontalOrVerticalLayoutGroup.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/LayoutUtility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using namespace Ostrel::UI;

// Counts the horizontal layout passes over its object.
class PassCounter final : public Behaviour, public ILayoutSelfController
{
public:
    void SetLayoutHorizontal() override { ++horizontal; }
    void SetLayoutVertical() override { ++vertical; }
    int horizontal = 0;
    // Kept apart from the horizontal count so that a rebuild which runs only one of the two passes
    // is noticed.
    int vertical = 0;
};

// Objects here are built without a canvas. Sizes are read either after a forced rebuild, which
// acts at once, or after a frame, which carries out the requests made by setters.
class LayoutTest : public EngineTesting::EngineFixture
{
protected:
    // Without a parent the object stays at the top of the scene. The cast holds because the object
    // is created with the RectLayout kind.
    static RectLayoutTransform* Make(const std::string& name, RectLayoutTransform* parent = nullptr)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        if (parent != nullptr)
            obj->GetTransform()->SetParent(parent, false);
        return dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
    }

    // Gives both axes the same three values, so one element serves row, column and fitter tests
    // alike. A negative value means the element gives no such size.
    static LayoutElement* Element(RectLayoutTransform* rect, float min, float preferred, float flexible)
    {
        auto* element = rect->GetSceneObject()->AddComponent<LayoutElement>();
        element->SetMinWidth(min);
        element->SetPreferredWidth(preferred);
        element->SetFlexibleWidth(flexible);
        element->SetMinHeight(min);
        element->SetPreferredHeight(preferred);
        element->SetFlexibleHeight(flexible);
        return element;
    }

    // x of the left edge and width of each child in the parent's
    // top-left frame.
    static std::vector<std::pair<float, float>> Row(const RectLayoutTransform* parent)
    {
        std::vector<std::pair<float, float>> row;
        for (int i = 0; i < parent->ChildCount(); ++i)
        {
            const auto* child = dynamic_cast<const RectLayoutTransform*>(parent->GetChild(i));
            const Rect rect = child->GetRect();
            // The rectangle is measured from the child's pivot, so its x is added to the anchored
            // position to get the left edge. With a pivot in the middle, a child 40 wide at 25 has
            // rect.x = -20 and starts at 5. This matches the parent's frame only while the child
            // is anchored to the top-left corner.
            row.emplace_back(child->AnchoredPosition().x + rect.x, rect.width);
        }
        return row;
    }
};

// Both elements sit on the same object, so their priorities alone decide between them. A negative
// minimum drops out before priorities are compared: -1 at priority 5 loses to 10 at priority 1.
// The larger value counts only between equals.
TEST_F(LayoutTest, TheHighestPriorityThatGivesASizeDecides)
{
    struct Case
    {
        const char* name;
        float firstMin;
        int firstPriority;
        float secondMin;
        int secondPriority;
        float expected;
    };
    const Case cases[] = {
        {"HigherPriorityWins", 10, 1, 30, 2, 30},
        {"HigherPriorityWinsEvenSmaller", 30, 1, 10, 2, 10},
        {"EqualPriorityTakesTheLarger", 10, 1, 30, 1, 30},
        {"NegativeGivesNothing", 10, 1, -1, 5, 10},
        {"NoneGivesZero", -1, 1, -1, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectLayoutTransform* rect = Make("E");
        auto* a = rect->GetSceneObject()->AddComponent<LayoutElement>();
        a->SetMinWidth(c.firstMin);
        a->SetLayoutPriority(c.firstPriority);
        auto* b = rect->GetSceneObject()->AddComponent<LayoutElement>();
        b->SetMinWidth(c.secondMin);
        b->SetLayoutPriority(c.secondPriority);
        EXPECT_FLOAT_EQ(LayoutUtility::GetMinWidth(*rect), c.expected);
        // The preferred size is never below the minimum.
        EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rect), c.expected);
    }
}

// The element still holds minimum 10 and preferred 20 while it ignores layout; the queries skip
// it, so the size falls to 0 and returns with the flag cleared.
TEST_F(LayoutTest, AnIgnoringElementHasNoSize)
{
    RectLayoutTransform* rect = Make("E");
    LayoutElement* element = Element(rect, 10, 20, 1);
    element->SetIgnoreLayout(true);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rect), 0.0f);
    element->SetIgnoreLayout(false);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*rect), 20.0f);
}

// A row 100 wide, padding left 5 and right 5, spacing 10, two children of
// min 10 and preferred 20.
struct RowCase
{
    const char* name;
    bool forceExpand;
    // -1 leaves the second child without a flexible size. The first child has -1 in every row, so
    // this field alone decides who can grow without forced expansion.
    float secondFlexible;
    TextAnchor alignment;
    bool reverse;
    // The group's own width, before padding and spacing are taken off.
    float width;
    // Left edge and width in child order, not in order on screen; in the reversed row the first
    // child is therefore the one further right.
    std::vector<std::pair<float, float>> expected;
};

// Each second edge is the first edge plus its width plus 10, as in 5 + 40 + 10 = 55. Centring
// leaves 90 - 50 = 40 free, so the block starts at 5 + 20 = 25, and right alignment starts it at 5
// + 40 = 45. The tight row lies at (50 - 40) / (60 - 40) = 0.5, so each child gets 10 + 0.5 * 10 =
// 15.
const RowCase kRowCases[] = {
    // Inner 90 - 10 spacing = 80 over two flexible children: 40 each.
    {"ForceExpandSharesTheSurplus", true, -1, TextAnchor::TopLeft, false, 100, {{5, 40}, {55, 40}}},
    // Only the second is flexible: it takes the whole surplus of 40.
    {"FlexibleTakesTheSurplus", false, 1, TextAnchor::TopLeft, false, 100, {{5, 20}, {35, 60}}},
    // No flexible child: the block of 50 starts by the alignment.
    {"CentreAlignsTheBlock", false, -1, TextAnchor::Middle, false, 100, {{25, 20}, {55, 20}}},
    {"RightAlignsTheBlock", false, -1, TextAnchor::TopRight, false, 100, {{45, 20}, {75, 20}}},
    // Between min (40) and preferred (60) totals: halfway, 15 each.
    {"TightSpaceLerpsToMin", false, -1, TextAnchor::TopLeft, false, 50, {{5, 15}, {30, 15}}},
    {"ReverseArrangement", false, -1, TextAnchor::TopLeft, true, 100, {{35, 20}, {5, 20}}},
};

TEST_F(LayoutTest, HorizontalGroupPlacesItsRow)
{
    for (const RowCase& c : kRowCases)
    {
        SCOPED_TRACE(c.name);
        RectLayoutTransform* root = Make("Row");
        root->SetSizeDelta({c.width, 30});
        auto* group = root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
        group->SetPadding({5, 5, 0, 0});
        group->SetSpacing(10);
        group->SetChildForceExpandWidth(c.forceExpand);
        group->SetChildAlignment(c.alignment);
        group->SetReverseArrangement(c.reverse);
        Element(Make("A", root), 10, 20, -1);
        Element(Make("B", root), 10, 20, c.secondFlexible);
        // Runs the layout at once, so the row can be read without a frame in between.
        LayoutRebuilder::ForceRebuildLayoutImmediate(root);
        const auto row = Row(root);
        // Stops the test on a wrong count, because the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(row.size(), c.expected.size());
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_NEAR(row[i].first, c.expected[i].first, 1e-4f) << i;
            EXPECT_NEAR(row[i].second, c.expected[i].second, 1e-4f) << i;
        }
        // The totals include padding and spacing: 5 + 5 + 10 + 10 + 10 = 40, and 60 with the
        // preferred 20 for each child. They do not change with the group's width, so one pair of
        // values fits every row.
        EXPECT_FLOAT_EQ(group->MinWidth(), 40.0f);
        EXPECT_FLOAT_EQ(group->PreferredWidth(), 60.0f);
        Object::DestroyImmediate(root->GetSceneObject());
    }
}

// The y axis points up, so the distances below the group's top come out negative.
TEST_F(LayoutTest, VerticalGroupStacksDownwardsAndFillsTheWidth)
{
    RectLayoutTransform* root = Make("Column");
    root->SetSizeDelta({50, 100});
    auto* group = root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the sides take 2 + 3 = 5 from the width, and the
    // first child starts 4 below the top.
    group->SetPadding({2, 3, 4, 0});
    group->SetSpacing(6);
    // With expansion on, the 100 - 50 = 50 units left over would be shared out and the heights
    // would not stay at 20. Expansion of the width is left as it is, which is why the children end
    // up 45 wide.
    group->SetChildForceExpandHeight(false);
    RectLayoutTransform* a = Make("A", root);
    Element(a, 10, 20, -1);
    RectLayoutTransform* b = Make("B", root);
    Element(b, 10, 20, -1);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // Tops at 4 and 4 + 20 + 6 below the group's top; width 50 - 5.
    EXPECT_FLOAT_EQ(a->AnchoredPosition().y + a->GetRect().YMax(), -4.0f);
    EXPECT_FLOAT_EQ(b->AnchoredPosition().y + b->GetRect().YMax(), -30.0f);
    EXPECT_FLOAT_EQ(a->GetRect().height, 20.0f);
    EXPECT_FLOAT_EQ(a->GetRect().width, 45.0f);
    EXPECT_FLOAT_EQ(a->AnchoredPosition().x + a->GetRect().x, 2.0f);
    // Top padding 4, bottom 0, two preferred heights of 20 and one spacing of 6 make 50.
    EXPECT_FLOAT_EQ(group->PreferredHeight(), 50.0f);
}

TEST_F(LayoutTest, ManyRequestsInAFrameMakeOneRebuildOfTheOutermostGroup)
{
    RectLayoutTransform* root = Make("Root");
    root->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    // The counter sits on the outer group, while the changes below are made to elements of the
    // inner one. It therefore moves only if the requests travel up to the outermost group.
    auto* counter = root->GetSceneObject()->AddComponent<PassCounter>();
    RectLayoutTransform* inner = Make("Inner", root);
    inner->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
    std::vector<LayoutElement*> elements;
    for (int i = 0; i < 5; ++i)
        elements.push_back(Element(Make("E" + std::to_string(i), inner), 1, 2, 0));
    RunFrames(1);
    // Setting up may take more than one pass, so later counts are measured against this value
    // rather than against a fixed number.
    const int before = counter->horizontal;
    EXPECT_GE(before, 1);
    // Fifteen changes in one frame: the widths go from 2 to 10, 11 and 12, so no call repeats the
    // value already held.
    for (int round = 0; round < 3; ++round)
    {
        for (LayoutElement* element : elements)
            element->SetPreferredWidth(static_cast<float>(10 + round));
    }
    RunFrames(1);
    EXPECT_EQ(counter->horizontal, before + 1);
    // Measured against the horizontal count, so it also requires that both passes had run equally
    // often before.
    EXPECT_EQ(counter->vertical, before + 1);
    // Nothing changed since the last frame, so a request that was not cleared would show up here
    // as an extra pass.
    RunFrames(1);
    EXPECT_EQ(counter->horizontal, before + 1);
}

// Cells of 10 x 10; positions are the left and top edges of the children
// from the group's top-left corner (y down).
struct GridCase
{
    const char* name;
    GridLayoutGroup::Constraint constraint;
    // The number of columns or rows that the constraint fixes. The flexible row passes 0, since
    // its columns come from the width.
    int constraintCount;
    GridLayoutGroup::Corner corner;
    // The direction in which neighbouring children are laid out before the next row or column
    // begins.
    GridLayoutGroup::Axis axis;
    TextAnchor alignment;
    // Applied to both axes.
    float spacing;
    Vector2 size;
    int children;
    std::vector<std::pair<float, float>> expected;
};

using Constraint = GridLayoutGroup::Constraint;
using Corner = GridLayoutGroup::Corner;
using GridAxis = GridLayoutGroup::Axis;

// With three fixed columns, child 6 falls in column 6 % 3 = 0 and row 6 / 3 = 2, so it sits at (0,
// 20). From the upper right, child 0 takes column 2 at x = 20 and child 3 starts the next row
// there. From the lower left, the first row goes to y = 10 and the second above it. Centring gives
// (50 - 30) / 2 = 10 across and (30 - 10) / 2 = 10 down.
const GridCase kGridCases[] = {
    {"FixedColumnsFillRows",
     Constraint::FixedColumnCount,
     3,
     Corner::UpperLeft,
     GridAxis::Horizontal,
     TextAnchor::TopLeft,
     0,
     {30, 30},
     7,
     {{0, 0}, {10, 0}, {20, 0}, {0, 10}, {10, 10}, {20, 10}, {0, 20}}},
    // floor((35 + 2 + 0.001) / 12) = 3 columns.
    {"FlexibleColumnsFromTheWidth",
     Constraint::Flexible,
     0,
     Corner::UpperLeft,
     GridAxis::Horizontal,
     TextAnchor::TopLeft,
     2,
     {35, 100},
     4,
     {{0, 0}, {12, 0}, {24, 0}, {0, 12}}},
    {"UpperRightMirrorsColumns",
     Constraint::FixedColumnCount,
     3,
     Corner::UpperRight,
     GridAxis::Horizontal,
     TextAnchor::TopLeft,
     0,
     {30, 30},
     4,
     {{20, 0}, {10, 0}, {0, 0}, {20, 10}}},
    {"LowerLeftMirrorsRows",
     Constraint::FixedColumnCount,
     2,
     Corner::LowerLeft,
     GridAxis::Horizontal,
     TextAnchor::TopLeft,
     0,
     {20, 20},
     3,
     {{0, 10}, {10, 10}, {0, 0}}},
    {"VerticalStartFillsColumns",
     Constraint::FixedRowCount,
     2,
     Corner::UpperLeft,
     GridAxis::Vertical,
     TextAnchor::TopLeft,
     0,
     {30, 20},
     3,
     {{0, 0}, {0, 10}, {10, 0}}},
    // The block of 30 x 10 centred in 50 x 30.
    {"AlignmentPlacesTheBlock",
     Constraint::FixedColumnCount,
     3,
     Corner::UpperLeft,
     GridAxis::Horizontal,
     TextAnchor::Middle,
     0,
     {50, 30},
     3,
     {{10, 10}, {20, 10}, {30, 10}}},
};

TEST_F(LayoutTest, GridPlacesCellsFromTheStartCorner)
{
    for (const GridCase& c : kGridCases)
    {
        SCOPED_TRACE(c.name);
        RectLayoutTransform* root = Make("Grid");
        root->SetSizeDelta(c.size);
        auto* grid = root->GetSceneObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({10, 10});
        grid->SetSpacing({c.spacing, c.spacing});
        grid->SetConstraint(c.constraint);
        grid->SetConstraintCount(c.constraintCount);
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        grid->SetChildAlignment(c.alignment);
        // The children carry no layout element, so their size can come only from the cell size.
        for (int i = 0; i < c.children; ++i)
            Make("C" + std::to_string(i), root);
        LayoutRebuilder::ForceRebuildLayoutImmediate(root);
        ASSERT_EQ(root->ChildCount(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < root->ChildCount(); ++i)
        {
            const auto* child = dynamic_cast<const RectLayoutTransform*>(root->GetChild(i));
            const Rect rect = child->GetRect();
            EXPECT_EQ(rect.width, 10.0f);
            EXPECT_EQ(rect.height, 10.0f);
            EXPECT_NEAR(child->AnchoredPosition().x + rect.x, c.expected[i].first, 1e-4f) << i;
            // The top edge is turned from y up to y down, to match the positions in the table.
            EXPECT_NEAR(-(child->AnchoredPosition().y + rect.YMax()), c.expected[i].second, 1e-4f) << i;
        }
        Object::DestroyImmediate(root->GetSceneObject());
    }
}

// Each column or row costs 10 + 2, and the last spacing is taken off again. Of the width, 25 - 2 =
// 23 is left inside the padding, and floor((23 + 2 + 0.001) / 12) = 2 columns fit; five children
// then need three rows.
TEST_F(LayoutTest, GridSizesFollowTheConstraint)
{
    RectLayoutTransform* root = Make("Grid");
    root->SetSizeDelta({25, 25});
    auto* grid = root->GetSceneObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({10, 10});
    grid->SetSpacing({2, 2});
    grid->SetPadding({1, 1, 1, 1});
    for (int i = 0; i < 5; ++i)
        Make("C" + std::to_string(i), root);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // Flexible: one column at least, ceil(sqrt(5)) = 3 preferred; 25 wide
    // fits 2 columns, so 3 rows.
    EXPECT_FLOAT_EQ(grid->MinWidth(), 2 + 12 - 2);
    EXPECT_FLOAT_EQ(grid->PreferredWidth(), 2 + 36 - 2);
    EXPECT_FLOAT_EQ(grid->MinHeight(), 2 + 36 - 2);
    // -1 says that the grid gives no flexible width, the same sign the layout elements use.
    EXPECT_FLOAT_EQ(grid->FlexibleWidth(), -1.0f);
}

} // namespace

namespace
{

// The anchors span half of a parent 100 wide, so the fitter has to allow for 50 units of stretch:
// a width of 10 needs a size delta of -40, not 10. An axis left unconstrained must keep its
// starting size of 7 or 9.
TEST_F(LayoutTest, ContentSizeFitterTakesTheMinimumOrPreferredSize)
{
    using Fit = ContentSizeFitter::FitMode;
    struct Case
    {
        Fit horizontal;
        Fit vertical;
        Vector2 expected;
    };
    const Case cases[] = {
        {Fit::Unconstrained, Fit::Unconstrained, {7, 9}},
        {Fit::MinSize, Fit::Unconstrained, {10, 9}},
        {Fit::PreferredSize, Fit::MinSize, {20, 10}},
    };
    for (const Case& c : cases)
    {
        RectLayoutTransform* parent = Make("Parent");
        parent->SetSizeDelta({100, 100});
        RectLayoutTransform* rect = Make("Fitted", parent);
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax({0.5f, 0.0f});
        // The size delta is added to the span of the anchors: 50 + (7 - 50) = 7 across. The
        // vertical anchors coincide, so the height is simply 9.
        rect->SetSizeDelta({7 - 50, 9});
        Element(rect, 10, 20, 0);
        auto* fitter = rect->GetSceneObject()->AddComponent<ContentSizeFitter>();
        fitter->SetHorizontalFit(c.horizontal);
        fitter->SetVerticalFit(c.vertical);
        // The fit is applied by the frame's rebuild here, not by a forced one.
        RunFrames(1);
        EXPECT_FLOAT_EQ(rect->GetRect().width, c.expected.x);
        EXPECT_FLOAT_EQ(rect->GetRect().height, c.expected.y);
        Object::DestroyImmediate(parent->GetSceneObject());
    }
}

// Width 40 gives height 40 / 4 = 10, and height 30 gives width 30 * 4 = 120. Fitting inside 200 x
// 100 takes the full width, as 200 / 4 = 50 still fits; enveloping takes the full height, as 100 *
// 4 = 400 covers the width. No frame runs, so the setters must resize the rectangle themselves.
TEST_F(LayoutTest, AspectRatioFitterKeepsTheRatio)
{
    using Mode = AspectRatioFitter::AspectMode;
    struct Case
    {
        Mode mode;
        Vector2 expected;
    };
    // Ratio 4 (width over height); a parent of 200 x 100, own 40 x 30.
    const Case cases[] = {
        {Mode::None, {40, 30}},
        {Mode::WidthControlsHeight, {40, 10}},
        {Mode::HeightControlsWidth, {120, 30}},
        {Mode::FitInParent, {200, 50}},
        {Mode::EnvelopeParent, {400, 100}},
    };
    for (const Case& c : cases)
    {
        RectLayoutTransform* parent = Make("Parent");
        parent->SetSizeDelta({200, 100});
        RectLayoutTransform* rect = Make("Fitted", parent);
        rect->SetSizeDelta({40, 30});
        auto* fitter = rect->GetSceneObject()->AddComponent<AspectRatioFitter>();
        fitter->SetAspectRatio(4.0f);
        fitter->SetAspectMode(c.mode);
        // A ratio of zero must be refused, leaving both the stored 4 and the rectangle made from
        // it as they were.
        fitter->SetAspectRatio(0.0f);
        EXPECT_FLOAT_EQ(fitter->AspectRatio(), 4.0f);
        EXPECT_FLOAT_EQ(rect->GetRect().width, c.expected.x) << static_cast<int>(c.mode);
        EXPECT_FLOAT_EQ(rect->GetRect().height, c.expected.y) << static_cast<int>(c.mode);
        Object::DestroyImmediate(parent->GetSceneObject());
    }
}

} // namespace

namespace
{

TEST_F(LayoutTest, CopiesKeepTheirRectanglesAndElementsAndRequestsAllocateNothing)
{
    RectLayoutTransform* row = Make("Row");
    // The anchors, pivot, position and size are given distinctive values so that a field lost in
    // copying shows up below.
    row->SetAnchorMin({0.0f, 1.0f});
    row->SetAnchorMax({1.0f, 1.0f});
    row->SetPivot({0.0f, 1.0f});
    row->SetAnchoredPosition({3.0f, -40.0f});
    row->SetSizeDelta({-10.0f, 40.0f});
    RectLayoutTransform* cell = Make("Cell", row);
    cell->SetSizeDelta({120.0f, 40.0f});
    Element(cell, 5.0f, 120.0f, 1.0f)->SetLayoutPriority(3);
    SceneObject* copy = Instantiate(row->GetSceneObject(), nullptr, false);
    ASSERT_NE(copy, nullptr);
    const auto* copied = dynamic_cast<RectLayoutTransform*>(copy->GetTransform());
    EXPECT_EQ(copied->AnchorMin(), row->AnchorMin());
    EXPECT_EQ(copied->AnchorMax(), row->AnchorMax());
    EXPECT_EQ(copied->Pivot(), row->Pivot());
    EXPECT_EQ(copied->AnchoredPosition(), row->AnchoredPosition());
    EXPECT_EQ(copied->SizeDelta(), row->SizeDelta());
    // Reached through the copied row, which shows that the child was copied along with its parent.
    const auto* copiedCell = dynamic_cast<RectLayoutTransform*>(copied->GetChild(0));
    EXPECT_EQ(copiedCell->SizeDelta(), Vector2(120.0f, 40.0f));
    const auto* element = copiedCell->GetSceneObject()->GetComponent<LayoutElement>();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->PreferredWidth(), 120.0f);
    EXPECT_EQ(element->MinHeight(), 5.0f);
    EXPECT_EQ(element->FlexibleWidth(), 1.0f);
    EXPECT_EQ(element->LayoutPriority(), 3);

    // Changing a size under a group requests a rebuild and reads the sizes
    // without allocating, once warm.
    auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
    (void)group;
    // Taken from the original cell, not the copy, because only the original row was given a group.
    auto* own = cell->GetSceneObject()->GetComponent<LayoutElement>();
    // Warms up the request path, so that storage which grows on first use is in place before the
    // counting starts.
    for (int i = 0; i < 3; ++i)
        own->SetPreferredWidth(static_cast<float>(100 + i));
    // Must stay below the warm-up, and everything from here to the final check has to run without
    // allocating.
    const AllocationCounter counter;
    own->SetPreferredWidth(90.0f);
    own->SetEnabled(false);
    own->SetEnabled(true);
    // The size is read inside the counted stretch as well. It is 90 because the preferred width
    // lies above the minimum of 5.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(*cell), 90.0f);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
