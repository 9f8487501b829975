// The layout helpers: scrolling to a child, canvas-group visibility, the
// snaps, edge anchors, the screen-turning linear group, the grid with an
// aligned last line, the referring element and the rectangle change notices.
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "ui/EdgeAnchor.h"
#include "ui/LayoutGroups.h"
#include "ui/RectContent.h"
#include "ui/RectSnaps.h"
#include "ui/ReferLayoutElement.h"
#include "ui/UIHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace Ostrel;
using UI::UIHelper;
using Align = UIHelper::ScrollToChildAlign;

// Each test builds its own small scene from root rects and checks numbers worked out by hand. Some
// tests call a helper directly; others let RunFrames from the base fixture drive the components.
class LayoutHelpersTest : public EngineTesting::EngineFixture
{
protected:
    // A null parent leaves the object at the scene root. The size delta is the whole size only
    // while both anchors coincide, because stretched anchors would add the parent's extent to it.
    static RectLayoutTransform* Rect(const std::string& name, RectLayoutTransform* parent,
                                     const Vector2& size)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        // The cast gives a usable pointer only because the RectLayout kind was asked for on
        // creation.
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        // With false the local values are kept, so the rect is placed relative to the parent and
        // not where it stood in the world.
        if (parent != nullptr)
            rect->SetParent(parent, false);
        rect->SetSizeDelta(size);
        return rect;
    }
    // Anchored at the parent's top-left corner, pivot there too.
    static RectLayoutTransform* TopLeft(const std::string& name, RectLayoutTransform* parent,
                                        const Vector2& size, const Vector2& at)
    {
        // The anchors and pivot come before the position, since the anchored position is the
        // offset from anchor to pivot. With y pointing up, a child 200 below the parent's top has
        // y = -200.
        RectLayoutTransform* rect = Rect(name, parent, size);
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({0, 1});
        rect->SetPivot({0, 1});
        rect->SetAnchoredPosition(at);
        return rect;
    }
    // Counts entries in the captured log that are warnings and match the whole text exactly, so a
    // test can tell one warning from two.
    int Warnings(const std::string& text) const
    {
        int n = 0;
        for (const auto& log : m_logs)
            n += log.type == LogType::Warning && log.condition == text ? 1 : 0;
        return n;
    }
};

// A 100 x 100 view over a 100 x 1000 content of rows 50 high, the content's
// top at the view's top (vertical position 1).
class ScrollToChildTest : public LayoutHelpersTest
{
protected:
    // The view serves as its own viewport. Only the vertical axis scrolls, so the tests read a
    // single normalized position.
    void SetUp() override
    {
        LayoutHelpersTest::SetUp();
        m_view = Rect("View", nullptr, {100, 100});
        m_scroll = m_view->GetSceneObject()->AddComponent<UI::ScrollRect>();
        m_content = TopLeft("Content", m_view, {100, 1000}, {});
        m_scroll->SetContent(m_content);
        m_scroll->SetViewport(m_view);
        m_scroll->SetHorizontal(false);
        // Row i has its top at -50 * i, and the twenty rows fill the 1000 of the content exactly.
        for (int i = 0; i < 20; ++i)
            TopLeft("Row" + std::to_string(i), m_content, {100, 50}, {0, -50.0f * static_cast<float>(i)});
        // Every test starts with the content's first 100 units in view.
        m_scroll->SetVerticalNormalizedPosition(1.0f);
    }
    // Finds a row by its child index, which equals i because SetUp adds the rows in order and adds
    // nothing else to the content.
    SceneObject* Row(int i) const { return m_content->GetChild(i)->GetSceneObject(); }

    // These point into the scene that SetUp builds anew for each test.
    RectLayoutTransform* m_view = nullptr;
    RectLayoutTransform* m_content = nullptr;
    UI::ScrollRect* m_scroll = nullptr;
};

// The expected value is the height of the view's bottom above the content's bottom, divided by
// 1000 - 100 = 900. Row 4 spans 750 to 800: Bottom puts the view's bottom at 750, Top at 800 - 100
// = 700, and Middle half way at 725.
TEST_F(ScrollToChildTest, EachAlignmentPlacesTheChild)
{
    // Row 4 lies 750 above the content's bottom; the slack is 50 and the
    // scroll range 900.
    const std::pair<Align, float> cases[] = {
        {Align::Top, 700.0f / 900},      {Align::Left, 750.0f / 900},  {Align::Middle, 725.0f / 900},
        {Align::Bottom, 750.0f / 900},   {Align::Right, 750.0f / 900}, {Align::Insight, 750.0f / 900},
        {Align::Insight2, 750.0f / 900},
    };
    // Left and Right give the same result as Bottom on the vertical axis. The two Insight modes
    // also give it here, because a row below the view comes in at the nearer edge, the bottom one.
    for (const auto& [align, expected] : cases)
    {
        // The start must be the same for each case, as an Insight result depends on where the view
        // stands. At 1 the view covers 900 to 1000, so row 4 is wholly below it.
        m_scroll->SetVerticalNormalizedPosition(1.0f);
        UIHelper::ScrollToChildObject(m_scroll, Row(4), align);
        EXPECT_NEAR(m_scroll->VerticalNormalizedPosition(), expected, 1e-4f) << static_cast<int>(align);
    }
}

// Row 1 lies between 50 and 100 below the content's top, just inside the view at position 1, so
// Insight has nothing to do.
TEST_F(ScrollToChildTest, InsightLeavesAVisibleChildAndBringsInOneAbove)
{
    UIHelper::ScrollToChildObject(m_scroll, Row(1), Align::Insight);
    EXPECT_FLOAT_EQ(m_scroll->VerticalNormalizedPosition(), 1.0f);
    // At 0 the view shows the content's last 100 units and row 0 is far above. It comes in at the
    // top edge: (1000 - 100) / 900 = 1.
    m_scroll->SetVerticalNormalizedPosition(0.0f);
    UIHelper::ScrollToChildObject(m_scroll, Row(0), Align::Insight);
    EXPECT_NEAR(m_scroll->VerticalNormalizedPosition(), 1.0f, 1e-4f);
}

// A child that does not belong to the scroll must cause a warning and leave the position as it
// was.
TEST_F(ScrollToChildTest, RefusesStrangersAndKeepsAnAxisWithoutRange)
{
    // It has no parent, so walking up from it never meets the scroll's content.
    RectLayoutTransform* stranger = Rect("Stranger", nullptr, {10, 10});
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    UIHelper::ScrollToChildObject(m_scroll, stranger->GetSceneObject(), Align::Top);
    UIHelper::ScrollToChildObject2(m_scroll, stranger->GetSceneObject(), 0.5f);
    // Both functions log the same text, ScrollToChildObject2 included, hence two matches.
    EXPECT_EQ(Warnings("ScrollToChildObject: sceneObject(Stranger) is not the scroll's child"), 2);
    EXPECT_NEAR(m_scroll->VerticalNormalizedPosition(), 0.5f, 1e-4f);
    // A null scroll has to be tolerated; the test passes this point simply by getting past the
    // call.
    UIHelper::ScrollToChildObject(nullptr, Row(1), Align::Top);

    // A content exactly as large as the view has no range: nothing moves.
    m_content->SetSizeDelta({100, 100});
    // Taken after the resize, so the later comparison sees only what the two scroll calls do.
    const Vector2 before = m_content->AnchoredPosition();
    UIHelper::ScrollToChildObject(m_scroll, Row(1), Align::Top);
    UIHelper::ScrollToChildObject2(m_scroll, Row(1), 0.5f);
    EXPECT_EQ(m_content->AnchoredPosition(), before);
    // The range is 100 - 100 = 0, and dividing by it would leave an infinity or NaN in the
    // position.
    EXPECT_TRUE(std::isfinite(m_scroll->VerticalNormalizedPosition()));
}

// The ratio is the height of the child's bottom above the view's bottom, over the view's height.
// For row 0 that is 50 / 100.
TEST_F(ScrollToChildTest, RatioToViewBottom)
{
    // Row 0's bottom is 0, half way up the view.
    EXPECT_NEAR(UIHelper::GetRatioToViewBottom(m_scroll, Row(0)), 0.5f, 1e-5f);
    // Asks for the same ratio as a scroll target: row 4's bottom, at 750, has to stand 50 above
    // the view's bottom, which puts that at 700.
    UIHelper::ScrollToChildObject2(m_scroll, Row(4), 0.5f);
    EXPECT_NEAR(m_scroll->VerticalNormalizedPosition(), 700.0f / 900, 1e-4f);
    EXPECT_EQ(UIHelper::GetRatioToViewBottom(nullptr, Row(0)), 0.0f);
    // The view's height is the divisor, so a view without height has to be answered with 0 instead
    // of a division.
    m_view->SetSizeDelta({100, 0});
    EXPECT_EQ(UIHelper::GetRatioToViewBottom(m_scroll, Row(0)), 0.0f);
}

// Hiding through the canvas group keeps the object active and changes its alpha, its input flags
// and its depth instead.
TEST_F(LayoutHelpersTest, CanvasGroupVisibility)
{
    RectLayoutTransform* rect = Rect("Item", nullptr, {10, 10});
    SceneObject* obj = rect->GetSceneObject();
    auto* element = obj->AddComponent<UI::LayoutElement>();
    rect->SetLocalPosition({3, 4, 5});
    // The object has no canvas group yet, so this call also has to add one.
    UIHelper::SetVisibleByCanvasGroup(obj, false);
    auto* group = obj->GetComponent<UI::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(obj->ActiveSelf());
    EXPECT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_FALSE(group->BlocksRaycasts());
    EXPECT_FALSE(group->Interactable());
    // Only z is replaced; x and y keep their values, so the element does not shift within its
    // layout.
    EXPECT_EQ(rect->LocalPosition(), Vector3(3, 4, -10000));
    // The plain variant leaves the layout element alone, and a hidden item goes on taking up its
    // space.
    EXPECT_FALSE(element->IgnoreLayout());

    // This variant also takes the element out of the layout, so its neighbours can close the gap.
    UIHelper::SetLayoutElementVisibleByCanvasGroup(obj, false);
    EXPECT_TRUE(element->IgnoreLayout());
    // Deactivated by hand first, to show that making it visible activates the object as well.
    obj->SetActive(false);
    UIHelper::SetLayoutElementVisibleByCanvasGroup(obj, true);
    EXPECT_TRUE(obj->ActiveSelf());
    EXPECT_FALSE(element->IgnoreLayout());
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_TRUE(group->BlocksRaycasts());
    // The z of 5 from before hiding is not remembered: showing sets z to 0.
    EXPECT_EQ(rect->LocalPosition(), Vector3(3, 4, 0));
}

// One snap takes the target's size, the other keeps its own size and scales up to it. Both end on
// the target's position.
TEST_F(LayoutHelpersTest, SnapsTakeTheTargetsPlaceBySizeOrByScale)
{
    RectLayoutTransform* root = Rect("Root", nullptr, {400, 400});
    RectLayoutTransform* target = Rect("Target", root, {60, 30});
    target->SetAnchoredPosition({50, -20});
    RectLayoutTransform* resized = Rect("Resized", root, {10, 10});
    auto* resizedSnap = resized->GetSceneObject()->AddComponent<UI::ResizedSnap>();
    resizedSnap->SetTarget(target);
    RectLayoutTransform* scaled = Rect("Scaled", root, {20, 10});
    auto* scaledSnap = scaled->GetSceneObject()->AddComponent<UI::ScaledSnap>();
    scaledSnap->SetTarget(target);
    // Nothing calls Reposition for these two snaps; the frame makes them do it.
    RunFrames(1);
    EXPECT_EQ(resized->SizeDelta(), Vector2(60, 30));
    EXPECT_EQ(resized->Position(), target->Position());
    // The snap switches itself off once done, so it does not go on following the target.
    EXPECT_FALSE(resizedSnap->Enabled());
    // 60 / 20 = 3 and 30 / 10 = 3, with z left at 1.
    EXPECT_EQ(scaled->LocalScale(), Vector3(3, 3, 1));
    EXPECT_EQ(scaled->Position(), target->Position());

    // A zero-size element keeps its scale, with a warning; it is still
    // moved onto the target.
    RectLayoutTransform* flat = Rect("Flat", root, {0, 10});
    // A scale other than 1 lets the test tell a kept scale from one reset to the default.
    flat->SetLocalScale({2, 2, 2});
    auto* flatSnap = flat->GetSceneObject()->AddComponent<UI::ScaledSnap>();
    flatSnap->SetTarget(target);
    // Called directly, with no frame run before the count below, so exactly one warning is due.
    flatSnap->Reposition();
    EXPECT_EQ(flat->LocalScale(), Vector3(2, 2, 2));
    EXPECT_EQ(flat->Position(), target->Position());
    EXPECT_EQ(Warnings("ScaledSnap on 'Flat' self size is zero"), 1);
}

// Two anchors on the same target set both the place and the width of the element.
TEST_F(LayoutHelpersTest, EdgeAnchorsFollowTargetsAndKeepSizeOnAZeroScale)
{
    RectLayoutTransform* root = Rect("Root", nullptr, {400, 400});
    RectLayoutTransform* left = Rect("Left", root, {20, 20});
    left->SetAnchoredPosition({-100, 0});
    RectLayoutTransform* own = Rect("Own", root, {10, 10});
    auto* anchor = own->GetSceneObject()->AddComponent<UI::EdgeAnchor>();
    // The fields are the target, the relative place across its width and an absolute offset.
    // Relative 1 is the right edge, here -100 + 10 = -90.
    anchor->leftAnchor = {Handle<RectLayoutTransform>(left), 1.0f, 5};
    anchor->rightAnchor = {Handle<RectLayoutTransform>(left), 1.0f, 45};
    RunFrames(1);
    // Left edge at -90 + 5, right at -90 + 45.
    EXPECT_EQ(own->SizeDelta(), Vector2(40, 10));
    // The edges are -85 and -45, which gives a width of 40 and a centre of -65. The height stays
    // 10, since only left and right anchors are set.
    EXPECT_NEAR(own->LocalPosition().x, -65.0f, 1e-4f);

    // With an x scale of 0 no local width can produce the wanted world width.
    own->SetLocalScale({0, 1, 1});
    // The right edge is moved by 40, so a width still at 40 shows that the size was kept and not
    // just worked out again to the same value.
    anchor->rightAnchor.absolute = 85;
    RunFrames(1);
    EXPECT_EQ(own->SizeDelta(), Vector2(40, 10));
    EXPECT_TRUE(std::isfinite(own->LocalPosition().x));
}

// The group lays its children out in a row on a wide screen and in a column on a tall one, with a
// separate spacing for each.
TEST_F(LayoutHelpersTest, LinearGroupTurnsWithTheScreen)
{
    // Set before the group exists, so its first frame already sees a landscape screen.
    Screen::SetSize(1920, 1080);
    RectLayoutTransform* root = Rect("Group", nullptr, {400, 400});
    auto* group = root->GetSceneObject()->AddComponent<UI::LinearLayoutGroup>();
    group->SetChildAlignment(TextAnchor::TopLeft);
    group->SetSplitSetting(true);
    group->SetHorizontalSpacing(4);
    group->SetVerticalSpacing(8);
    RectLayoutTransform* a = Rect("A", root, {10, 10});
    RectLayoutTransform* b = Rect("B", root, {10, 10});
    RunFrames(1);
    EXPECT_FALSE(group->IsVertical());
    // Forces the layout at once, so the children's positions can be read without another frame.
    UI::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(group->Spacing(), 4.0f);
    EXPECT_GT(b->AnchoredPosition().x, a->AnchoredPosition().x);
    EXPECT_EQ(b->AnchoredPosition().y, a->AnchoredPosition().y);

    Screen::SetSize(1080, 1920);
    // There is no forced rebuild this time: the frame has to notice the new screen size and lay
    // the children out again by itself.
    RunFrames(1);
    EXPECT_TRUE(group->IsVertical());
    EXPECT_EQ(group->Spacing(), 8.0f);
    EXPECT_EQ(b->AnchoredPosition().x, a->AnchoredPosition().x);
    // With y pointing up, the later child in a column has the smaller y.
    EXPECT_LT(b->AnchoredPosition().y, a->AnchoredPosition().y);
}

// Seven cells in three columns make rows of 3, 3 and 1. The last row leaves 300 - 100 = 200 free,
// and half of that puts its only cell at 100.
TEST_F(LayoutHelpersTest, AlignedGridCentresTheLastRow)
{
    RectLayoutTransform* root = Rect("Grid", nullptr, {300, 300});
    auto* grid = root->GetSceneObject()->AddComponent<UI::AlignmentGridLayoutGroup>();
    grid->SetConstraint(UI::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(3);
    grid->SetCellSize({100, 100});
    grid->SetChildAlignment(TextAnchor::Middle);
    for (int i = 0; i < 7; ++i)
        Rect("C" + std::to_string(i), root, {10, 10});
    UI::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // Cells' left edges from the group's left: 0, 100, 200; the seventh
    // alone in the middle.
    const float expectedLeft[] = {0, 100, 200, 0, 100, 200, 100};
    for (int i = 0; i < 7; ++i)
    {
        auto* child = dynamic_cast<RectLayoutTransform*>(root->GetChild(i));
        // The left offset is compared, not the anchored position, because the latter also depends
        // on the child's pivot.
        EXPECT_NEAR(child->OffsetMin().x, expectedLeft[i], 1e-3f) << i;
    }
}

// The bias is added on top of the width that the element works out, for the minimum as well as the
// preferred width.
TEST_F(LayoutHelpersTest, ReferringElementSizes)
{
    RectLayoutTransform* root = Rect("Root", nullptr, {300, 300});
    auto* element = root->GetSceneObject()->AddComponent<UI::ReferLayoutElement>();
    element->SetWidthBias(10);
    // No minimum is enabled yet, so only the bias of 10 is left.
    EXPECT_EQ(element->MinWidth(), 10.0f);
    EXPECT_EQ(element->PreferredWidth(), 20.0f);
    element->SetEnableMinWidth(true);
    element->SetMinWidth(30);
    // 30 + 10.
    EXPECT_EQ(element->MinWidth(), 40.0f);

    RectLayoutTransform* content = Rect("Content", nullptr, {10, 10});
    auto* fixed = content->GetSceneObject()->AddComponent<UI::LayoutElement>();
    // The referred rect itself is just 10 wide, so a result built on 200 proves that its preferred
    // width is read and not its size.
    fixed->SetPreferredWidth(200);
    element->SetReferRectContent(content->GetSceneObject()->AddComponent<UI::RectContent>());
    EXPECT_EQ(element->PreferredWidth(), 210.0f);
    element->SetEnableMaxWidth(true);
    element->SetMaxWidth(150);
    // The cap applies before the bias: 200 is cut to 150, then 10 is added. The maximum is
    // therefore not the largest width that the element can report.
    EXPECT_EQ(element->PreferredWidth(), 160.0f);
    EXPECT_EQ(element->ReferRectTransform(), content);
    EXPECT_EQ(element->FlexibleWidth(), 0.0f);
    EXPECT_EQ(element->LayoutPriority(), 1);
}

// A move is compared with a threshold once a frame, while a change of size is told at once.
TEST_F(LayoutHelpersTest, RectContentTellsMovesBeyondAHundredth)
{
    RectLayoutTransform* outer = Rect("Outer", nullptr, {400, 400});
    outer->GetSceneObject()->AddComponent<Canvas>();
    RectLayoutTransform* inner = Rect("Inner", outer, {400, 400});
    inner->GetSceneObject()->AddComponent<Canvas>();
    RectLayoutTransform* rect = Rect("Item", inner, {10, 10});
    auto* content = rect->GetSceneObject()->AddComponent<UI::RectContent>();
    int changes = 0;
    content->onChanged().AddListener([&changes] { ++changes; });
    RunFrames(1);
    // The outermost canvas is reported, although the nearer Inner has one too.
    EXPECT_EQ(content->canvas(), outer->GetSceneObject()->GetComponent<Canvas>());
    // The first frame may already have told a change, which must not count towards the first move.
    changes = 0;
    // Each pair is a step along x and the number of notices due: 0.005 is below the threshold,
    // 0.02 is above it, and standing still tells nothing.
    const std::pair<float, int> moves[] = {{0.005f, 0}, {0.02f, 1}, {0.0f, 0}};
    for (const auto& [dx, expected] : moves)
    {
        // The step is added to the current place, so the small first step is still in the rect
        // when the second is made.
        rect->SetAnchoredPosition(rect->AnchoredPosition() + Vector2(dx, 0));
        RunFrames(1);
        EXPECT_EQ(changes, expected) << dx;
        changes = 0;
    }
    // No frame runs before the check, so the notice has to come from inside the resize.
    rect->SetSizeDelta({20, 10});
    EXPECT_EQ(changes, 1);
}

// A group that counts its layouts.
class CountingGroup final : public UI::LayoutGroup
{
public:
    void CalculateLayoutInputVertical() override {}
    // Only this pass is counted, so one full layout adds one and not two.
    void SetLayoutHorizontal() override { ++layouts; }
    void SetLayoutVertical() override {}
    int layouts = 0;
};

// A change in the referred content marks the group for layout and does not lay it out immediately,
// so several changes before a frame cost one pass.
TEST_F(LayoutHelpersTest, ManyContentChangesMakeOneLayoutAFrame)
{
    RectLayoutTransform* root = Rect("Root", nullptr, {300, 300});
    auto* group = root->GetSceneObject()->AddComponent<CountingGroup>();
    RectLayoutTransform* child = Rect("Child", root, {10, 10});
    auto* element = child->GetSceneObject()->AddComponent<UI::ReferLayoutElement>();
    RectLayoutTransform* content = Rect("Content", nullptr, {10, 10});
    auto* referred = content->GetSceneObject()->AddComponent<UI::RectContent>();
    element->SetReferRectContent(referred);
    // Lets the layouts caused by building the scene finish before the counter is reset.
    RunFrames(2);
    group->layouts = 0;
    for (int i = 0; i < 10; ++i)
        referred->onChanged().Invoke();
    RunFrames(1);
    EXPECT_EQ(group->layouts, 1);
    RunFrames(1);
    // The count is not reset in between: still 1 means that the second frame had nothing left to
    // do.
    EXPECT_EQ(group->layouts, 1);
    // Disabled, it no longer listens.
    element->SetEnabled(false);
    // Disabling may itself call for a layout, so that one is run off before the counter goes back
    // to 0.
    RunFrames(1);
    group->layouts = 0;
    referred->onChanged().Invoke();
    RunFrames(1);
    EXPECT_EQ(group->layouts, 0);
}

// Only OnUpdate follows a target that moves later; the other two modes keep the place they took at
// the start.
TEST_F(LayoutHelpersTest, EdgeAnchorUpdateModes)
{
    const std::pair<UI::EdgeAnchor::AnchorUpdate, bool> cases[] = {
        {UI::EdgeAnchor::AnchorUpdate::OnEnable, false},
        {UI::EdgeAnchor::AnchorUpdate::OnUpdate, true},
        {UI::EdgeAnchor::AnchorUpdate::OnStart, false},
    };
    for (const auto& [mode, follows] : cases)
    {
        RectLayoutTransform* target = Rect("Target", nullptr, {20, 20});
        RectLayoutTransform* own = Rect("Own", nullptr, {10, 10});
        auto* anchor = own->GetSceneObject()->AddComponent<UI::EdgeAnchor>();
        anchor->updateAnchors = mode;
        // Relative 0 is the target's left edge, 0 - 10 = -10. No right anchor is set.
        anchor->leftAnchor = {Handle<RectLayoutTransform>(target), 0.0f, 0};
        RunFrames(1);
        // The local position is that of the centre, so half the width is taken off to get the left
        // edge.
        EXPECT_NEAR(own->LocalPosition().x - own->SizeDelta().x / 2, -10.0f, 1e-4f);
        target->SetLocalPosition({-30, 0, 0});
        RunFrames(1);
        const float left = own->LocalPosition().x - own->SizeDelta().x / 2;
        // The target's left edge is now -30 - 10 = -40. A mode that does not follow leaves the
        // element's edge at -10.
        EXPECT_NEAR(left, follows ? -40.0f : -10.0f, 1e-4f) << static_cast<int>(mode);
        // Enabling again updates once in every mode.
        anchor->SetEnabled(false);
        anchor->SetEnabled(true);
        RunFrames(1);
        EXPECT_NEAR(own->LocalPosition().x - own->SizeDelta().x / 2, -40.0f, 1e-4f) << static_cast<int>(mode);
        // Both go before the next mode, so that no anchor from an earlier round keeps running.
        Object::DestroyImmediate(target->GetSceneObject());
        Object::DestroyImmediate(own->GetSceneObject());
    }
}

} // namespace
