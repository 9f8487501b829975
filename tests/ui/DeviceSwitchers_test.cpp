// The layout switchers: object sets and scaler references by screen shape,
// layouts copied from a reference by screen shape or build platform.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasScaler.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/CanvasScalerRotator.h"
#include "ui/CanvasSortingOrderHelper.h"
#include "ui/OrientationTransform.h"
#include "ui/RectContent.h"
#include "ui/ScreenOrientationSelector.h"
#include "util/VersionMode.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Ostrel;

// Every test starts on a 1920 x 1080 landscape screen, one frame after the size was set.
class DeviceSwitchersTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Turn(1920, 1080);
    }
    void TearDown() override
    {
        // ForcedPlatform is static and would outlive the test, so it is put back here, where a
        // failed expectation cannot skip it.
        VersionMode::ForcedPlatform = VersionMode::Platform::DEFAULT;
        EngineFixture::TearDown();
    }
    // The frame after the resize gives components their chance to notice the new shape.
    static void Turn(int w, int h)
    {
        Screen::SetSize(w, h);
        RunFrames(1);
    }
    static RectLayoutTransform* MakeRect(const char* name, const Vector2& position)
    {
        auto* rect = dynamic_cast<RectLayoutTransform*>(
            SceneObject::Create(name, TransformKind::RectLayout)->GetTransform());
        rect->SetAnchoredPosition(position);
        return rect;
    }
};

// Follows the selector from its unset state through landscape, 0, to portrait, 1, and checks both
// the objects shown and the events sent.
TEST_F(DeviceSwitchersTest, SelectorShowsTheSetOfTheScreenShape)
{
    SceneObject* wide = SceneObject::Create("Wide");
    SceneObject* tall = SceneObject::Create("Tall");
    SceneObject* obj = SceneObject::Create("Selector");
    // Kept inactive while its lists and listener are set up, so that the first choice is made with
    // everything in place.
    obj->SetActive(false);
    auto* selector = obj->AddComponent<OstrelAssist::ScreenOrientationSelector>();
    // The null entry checks that a gap in a set is tolerated.
    selector->landscapeElements = {wide, nullptr};
    selector->portraitElements = {tall};
    std::vector<int> changes;
    selector->onOrientationChange().AddListener([&changes](int v) { changes.push_back(v); });
    EXPECT_EQ(selector->orientation(), -1);
    obj->SetActive(true);
    RunFrames(1);
    EXPECT_EQ(selector->orientation(), 0);
    EXPECT_TRUE(wide->ActiveSelf());
    EXPECT_FALSE(tall->ActiveSelf());
    Turn(1000, 1000);
    RunFrames(1);
    EXPECT_FALSE(wide->ActiveSelf()) << "a square screen counts as portrait";
    EXPECT_TRUE(tall->ActiveSelf());
    // The first choice on activation is reported too, and the extra frames add no repeated events.
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));
}

// The reference resolution has its sides swapped when its shape differs from the screen's: 1920 x
// 1080 becomes 1080 x 1920 on a portrait screen. The resize here is followed by a single frame,
// which is the limit the test sets.
TEST_F(DeviceSwitchersTest, ScalerReferenceTurnsWithTheScreenWithinOneFrame)
{
    SceneObject* canvas = SceneObject::Create("Canvas", TransformKind::RectLayout);
    auto* scaler = canvas->AddComponent<UI::CanvasScaler>();
    scaler->SetReferenceResolution({1920, 1080});
    canvas->AddComponent<CanvasScalerRotator>();
    EXPECT_EQ(scaler->ReferenceResolution(), Vector2(1920, 1080));
    Screen::SetSize(1080, 1920);
    RunFrames(1);
    EXPECT_EQ(scaler->ReferenceResolution(), Vector2(1080, 1920));
    // With equal sides there is no orientation to match, so the turn back to landscape must leave
    // it alone.
    scaler->SetReferenceResolution({1000, 1000});
    Turn(1920, 1080);
    EXPECT_EQ(scaler->ReferenceResolution(), Vector2(1000, 1000)) << "a square reference never turns";
}

// Covers the three moments that matter to the switcher: being enabled, a turn of the screen, and a
// change event from the reference's RectContent. Position, size and rotation are all checked on
// the first copy.
TEST_F(DeviceSwitchersTest, OrientationTransformCopiesTheReferenceOfTheShape)
{
    RectLayoutTransform* horizontal = MakeRect("H", {10, 20});
    horizontal->SetLocalEulerAngles({0, 0, 90});
    horizontal->SetSizeDelta({300, 40});
    RectLayoutTransform* vertical = MakeRect("V", {-5, 7});
    auto* content = vertical->GetSceneObject()->AddComponent<UI::RectContent>();
    RectLayoutTransform* own = MakeRect("Own", {0, 0});
    own->GetSceneObject()->SetActive(false);
    auto* switcher = own->GetSceneObject()->AddComponent<UI::OrientationTransform>();
    switcher->HorizontalTransform = horizontal;
    switcher->VerticalTransform = vertical;
    switcher->ControlReferTransformActiveState = true;
    // Hidden on purpose, so that the expectation below can only hold if enabling the switcher
    // shows it again.
    vertical->GetSceneObject()->SetActive(false);
    own->GetSceneObject()->SetActive(true);
    // Both references are shown, not just the one in use: the screen is landscape here, yet the
    // vertical one is active.
    EXPECT_TRUE(vertical->GetSceneObject()->ActiveSelf()) << "the references are shown while it is enabled";
    EXPECT_EQ(own->AnchoredPosition(), Vector2(10, 20));
    EXPECT_EQ(own->SizeDelta(), Vector2(300, 40));
    EXPECT_NEAR(own->LocalEulerAngles().z, 90.0f, 1e-3f);

    Turn(1080, 1920);
    EXPECT_EQ(own->AnchoredPosition(), Vector2(-5, 7));
    vertical->SetAnchoredPosition({1, 2});
    // Moving the reference alone copies nothing; the own transform keeps the old values until the
    // content reports a change.
    EXPECT_EQ(own->AnchoredPosition(), Vector2(-5, 7));
    content->onChanged().Invoke();
    EXPECT_EQ(own->AnchoredPosition(), Vector2(1, 2)) << "a change of the reference's content copies again";
    // With ControlReferTransformActiveState set, disabling the switcher hides both references.
    switcher->SetEnabled(false);
    EXPECT_FALSE(horizontal->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(vertical->GetSceneObject()->ActiveSelf());
}

// The three rectangles have distinct positions, so the position alone tells which reference was
// copied: (1, 1) for mobile, (2, 2) for desktop.
TEST_F(DeviceSwitchersTest, VersionTransformFollowsTheBuildPlatform)
{
    RectLayoutTransform* mobile = MakeRect("M", {1, 1});
    RectLayoutTransform* desktop = MakeRect("D", {2, 2});
    RectLayoutTransform* own = MakeRect("Own", {0, 0});
    own->GetSceneObject()->SetActive(false);
    auto* switcher = own->GetSceneObject()->AddComponent<UI::VersionTransform>();
    switcher->MobileTransform = mobile;
    switcher->DesktopTransform = desktop;
    own->GetSceneObject()->SetActive(true);
    // No platform is forced yet, and the mobile reference is the one expected.
    EXPECT_EQ(own->AnchoredPosition(), Vector2(1, 1));
    VersionMode::ForcedPlatform = VersionMode::Platform::WINDOWS;
    // Switching the component off and on makes it choose again under the platform forced above.
    switcher->SetEnabled(false);
    switcher->SetEnabled(true);
    EXPECT_EQ(own->AnchoredPosition(), Vector2(2, 2));
}

// Adds 10000 to the order of canvases below the root that override sorting. The four cases are an
// ordinary order, one exactly at the limit on an inactive object, one just above the limit, and a
// canvas that does not override.
TEST_F(DeviceSwitchersTest, SortingRebaseLiftsOverridingCanvasesUpToTheLimit)
{
    SceneObject* root = SceneObject::Create("Dialog");
    const auto canvasAt = [root](const char* name, bool overrides, int order, bool active)
    {
        SceneObject* obj = SceneObject::Create(name);
        // The canvas has to sit below the root, since the call is given only the root object.
        obj->GetTransform()->SetParent(root->GetTransform());
        auto* canvas = obj->AddComponent<Canvas>();
        canvas->SetOverrideSorting(overrides);
        canvas->SetSortingOrder(order);
        obj->SetActive(active);
        return canvas;
    };
    Canvas* a = canvasAt("a", true, 5, true);
    Canvas* b = canvasAt("b", true, 32767, false);
    Canvas* c = canvasAt("c", true, 32768, true);
    Canvas* d = canvasAt("d", false, 3, true);
    UI::CanvasSortingOrderHelper::SetCanvasSortingOrderEx(*root, 0, 10000, 32767);
    EXPECT_EQ(a->SortingOrder(), 10005);
    // The limit applies to the order before the lift, and includes 32767 itself: 32767 + 10000 =
    // 42767, although the result lies above the limit. The inactive object is lifted as well.
    EXPECT_EQ(b->SortingOrder(), 42767);
    // One above the limit, so it stays unchanged rather than being clamped.
    EXPECT_EQ(c->SortingOrder(), 32768);
    EXPECT_EQ(d->SortingOrder(), 3);
}

} // namespace
