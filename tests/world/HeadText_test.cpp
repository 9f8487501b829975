// Head-up texts: entry curves and life, stacking, the placement height over
// a world object, the follower's culling and drawing order, the correction
// matrix of a screen-space-camera canvas.
#include "luabridge/AudioHostTypes.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector4.h"
#include "ui/UIHelper.h"
#include "util/StopGameCleaner.h"
#include "world/HUDFollowTarget.h"
#include "world/HUDText2.h"
#include "world/KTPateTextComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// Steps the head-up text classes through single frames of chosen length and compares scale, alpha,
// position and drawing order with worked numbers. The clock stands still except inside Advance, so
// a text's age is the sum of the steps since it was added. HUDText2 is tested alone first, then
// through KTPateTextComponent, which places it over a world object; HUDFollowTarget and the canvas
// correction matrix have their own tests. The camera and HUD root are set through static
// functions, so TearDown clears static state as well as the engine.
class HeadTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(false);
        auto clock = std::make_unique<Ostrel::ManualClock>(0.0f);
        // The engine takes ownership of the clock below, so the raw pointer must be fetched before
        // the move. It is good until TearDown resets the engine.
        m_clock = clock.get();
        Ostrel::Engine::Instance().SetClock(std::move(clock));
        Ostrel::Engine::Instance().RunFrame();
    }

    void TearDown() override
    {
        // Static state is cleared before the engine is reset. Two tests expect exactly one
        // released text, which would fail if released texts carried over from one test to the
        // next.
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    // The whole time passes in one frame, however long it is: Advance(1.0f) is one update and not
    // many small ones. The delta goes back to zero so that another frame would add no time.
    void Advance(float seconds)
    {
        m_clock->SetFrameDelta(seconds);
        Ostrel::Engine::Instance().RunFrame();
        m_clock->SetFrameDelta(0.0f);
    }

    static HUDText2* MakeText()
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("HUD", Ostrel::TransformKind::RectLayout);
        return obj->AddComponent<HUDText2>();
    }

    // The default life of 5 s outlasts the steps of the curve, stacking and placement tests, so no
    // text expires while its position is being checked.
    static std::shared_ptr<HUDTextItem> Item(int fontSize, bool canOverlapped, float liftTime = 5.0f)
    {
        auto item = std::make_shared<HUDTextItem>();
        item->text = std::make_shared<const std::string>("-12");
        item->fontSize = fontSize;
        item->canOverlapped = canOverlapped;
        item->liftTime = liftTime;
        return item;
    }

    // A perspective camera at the origin looking along +z.
    static Ostrel::Camera* MakeCamera()
    {
        return Ostrel::SceneObject::Create("Camera")->AddComponent<Ostrel::Camera>();
    }

    Ostrel::ManualClock* m_clock = nullptr;
};

TEST_F(HeadTextTest, DefaultCurvesGrowStayAndFade)
{
    // Ages run on the unscaled clock alone: real time and the time scale
    // apart from it change nothing.
    m_clock->AdvanceRealTime(100.0);
    // At half scale the scaled clock would show an age of 0.125 s after 0.25 s, and the scale
    // would not have reached 1 yet.
    Ostrel::Time::SetTimeScale(0.5f);
    HUDText2* text = MakeText();
    text->Add(*Item(20, true, 1.5f));
    ASSERT_EQ(text->Entries().size(), 1u);
    struct Case
    {
        float at;
        float scale;
        float alpha;
    };
    float now = 0.0f;
    // The text grows from 0.1 to full size in the first 0.25 s, stays opaque until 0.5 s and is
    // faded out at 1 s. Its life of 1.5 s is longer than the curves, so it remains in the list,
    // invisible, up to and including 1.5 s exactly.
    for (const Case& c : {Case{0.0f, 0.1f, 1.0f}, Case{0.25f, 1.0f, 1.0f}, Case{0.5f, 1.0f, 1.0f},
                          Case{1.0f, 1.0f, 0.0f}, Case{1.5f, 1.0f, 0.0f}})
    {
        Advance(c.at - now);
        now = c.at;
        ASSERT_EQ(text->Entries().size(), 1u) << c.at;
        // The entry is fetched anew after each frame, since an update may remove entries and leave
        // an older reference dangling.
        const HUDText2::Entry& entry = text->Entries().front();
        EXPECT_NEAR(entry.trans.Get()->LocalScale().x, c.scale, 1e-6f) << c.at;
        EXPECT_NEAR(entry.renderer.Get()->GetAlpha(), c.alpha, 1e-6f) << c.at;
    }
    // The first step past 1.5 s ends the entry. It moves to the unused ones instead of being lost,
    // so UnusedCount rises to 1.
    Advance(0.01f);
    EXPECT_TRUE(text->Entries().empty());
    EXPECT_EQ(text->UnusedCount(), 1);
    EXPECT_FALSE(text->isVisible());
}

TEST_F(HeadTextTest, CustomCurveIsHermiteBetweenKeysAndClampedOutside)
{
    // Each key is time, value, incoming tangent and outgoing tangent. The first key leaves with
    // slope 2, which lifts the middle from 0.5 to 0.75.
    Ostrel::AnimationCurve curve({{0.0f, 0.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    // h10 * dt * out0 + h01 * v1 at s = 0.5: 0.125 * 2 + 0.5.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(7.0f), 1.0f);
    EXPECT_FLOAT_EQ(Ostrel::AnimationCurve().Evaluate(0.3f), 0.0f);
    // A key at a time already taken is refused with -1 and the old key stays. Had the value 3
    // replaced it, the scale checked below would be 0.25 + 1.5 = 1.75.
    EXPECT_EQ(curve.AddKey(1.0f, 3.0f), -1);

    HUDText2* text = MakeText();
    std::shared_ptr<HUDTextItem> item = Item(20, true);
    item->scaleCurve = std::make_shared<BoundAnimationCurve>(curve);
    item->moveSpeed = {10.0f, 20.0f, 0.0f};
    item->useGravity = true;
    text->Add(*item);
    Advance(0.5f);
    const HUDText2::Entry& entry = text->Entries().front();
    // The curve is read at the age in seconds, 0.5. As a share of the 5 s life it would be read at
    // 0.1 and give a smaller scale.
    EXPECT_FLOAT_EQ(entry.trans.Get()->LocalScale().x, 0.75f);
    // y = 20 * 0.5 - 100 * 0.25
    EXPECT_FLOAT_EQ(entry.trans.Get()->LocalPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(entry.trans.Get()->LocalPosition().y, -15.0f);
}

TEST_F(HeadTextTest, NewerTextsPushOlderOnesUp)
{
    struct Case
    {
        int fontSize;
        float second;
        float third;
    };
    // A row is one and a half font sizes, cut to a whole number before rows are added up: size 15
    // gives 22 and then 44, not 45.
    for (const Case& c : {Case{20, 30.0f, 60.0f}, Case{15, 22.0f, 44.0f}})
    {
        HUDText2* text = MakeText();
        for (int i = 0; i < 3; ++i)
            text->Add(*Item(c.fontSize, false));
        // The overlapping text is the newest but takes no row: it pushes nothing up, so the third
        // plain text still sits at 0.
        text->Add(*Item(c.fontSize, true));
        Advance(0.1f);
        const auto& entries = text->Entries();
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_FLOAT_EQ(entries[3].trans.Get()->LocalPosition().y, 0.0f) << "overlapping: at its offset";
        EXPECT_FLOAT_EQ(entries[2].trans.Get()->LocalPosition().y, 0.0f);
        EXPECT_FLOAT_EQ(entries[1].trans.Get()->LocalPosition().y, c.second) << c.fontSize;
        EXPECT_FLOAT_EQ(entries[0].trans.Get()->LocalPosition().y, c.third) << c.fontSize;
    }
}

TEST_F(HeadTextTest, DisabledTextDropsItems)
{
    HUDText2* text = MakeText();
    text->SetEnabled(false);
    // The list is checked without running a frame, so the item is dropped by Add itself and not by
    // a later update.
    text->Add(*Item(20, true));
    EXPECT_TRUE(text->Entries().empty());
}

// The text over an object sinks towards the head near the camera: at a
// horizontal distance of 5 the default limit is 1.5.
TEST_F(HeadTextTest, PlacementHeightIsClampedByCameraDistance)
{
    Ostrel::Camera* camera = MakeCamera();
    Ostrel::SceneObject* canvasObj = Ostrel::SceneObject::Create("UI", Ostrel::TransformKind::RectLayout);
    canvasObj->AddComponent<Ostrel::Canvas>();
    KTPateTextComponent::SetGameCamera(camera);
    KTPateTextComponent::SetHudRoot(canvasObj->GetTransform());
    struct Case
    {
        float distance;
        float height;
    };
    // Distance 2 meets the lower limit of 1 and distance 20 the upper limit of 2; distance 5 lies
    // between them. The objects stand at y = 0, so the expected height is also the world y of the
    // text.
    for (const Case& c : {Case{5.0f, 1.5f}, Case{2.0f, 1.0f}, Case{20.0f, 2.0f}})
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Monster");
        obj->GetTransform()->SetPosition({0.0f, 0.0f, c.distance});
        KTPateTextComponent* pate = obj->AddComponent<KTPateTextComponent>();
        pate->SetHudTextString2(*Item(20, true));
        // The text object exists as soon as the first string is set, but it gets its place in the
        // next frame.
        ASSERT_NE(pate->HudText(), nullptr);
        Advance(0.02f);
        const Ostrel::Vector3 at = pate->HudText()->GetTransform()->Position();
        // An overlay root canvas: no UI camera, the world point itself.
        EXPECT_NEAR(at.y, c.height, 1e-4f) << c.distance;
        EXPECT_NEAR(at.z, c.distance, 1e-4f) << c.distance;
        // Destroying the object hands its text back, and the next round takes the same one again.
        // That is why one text is released after three rounds, and not three.
        Ostrel::Object::DestroyImmediate(obj);
    }
    // Hand-backs keep the text objects for the next holder.
    EXPECT_EQ(KTPateTextComponent::ReleasedCount(), 1);
}

TEST_F(HeadTextTest, TextBehindTheCameraIsHiddenAndNonHostHandsBackWhenEmpty)
{
    Ostrel::Camera* camera = MakeCamera();
    Ostrel::SceneObject* canvasObj = Ostrel::SceneObject::Create("UI", Ostrel::TransformKind::RectLayout);
    canvasObj->AddComponent<Ostrel::Canvas>();
    KTPateTextComponent::SetGameCamera(camera);
    KTPateTextComponent::SetHudRoot(canvasObj->GetTransform());
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Monster");
    obj->GetTransform()->SetPosition({0.0f, 0.0f, -5.0f});
    KTPateTextComponent* pate = obj->AddComponent<KTPateTextComponent>();
    pate->SetHudTextString2(*Item(20, true, 0.5f));
    Advance(0.02f);
    // A hidden text is still there and still ages; it is just moved to a fixed far position.
    EXPECT_EQ(pate->HudText()->GetTransform()->Position(), KTPateTextComponent::kInvisiblePos);
    // The long step outlasts the 0.5 s life and empties the text. The short one after it gives the
    // component a frame in which it finds the text empty, whichever of the two updates first.
    Advance(1.0f);
    Advance(0.02f);
    EXPECT_EQ(pate->HudText(), nullptr);
    EXPECT_EQ(KTPateTextComponent::ReleasedCount(), 1);
}

class FollowTest : public HeadTextTest
{
protected:
    // A follower with its own canvas, under a root canvas, after its start.
    HUDFollowTarget* MakeFollower(Ostrel::Transform* target)
    {
        Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Root", Ostrel::TransformKind::RectLayout);
        root->AddComponent<Ostrel::Canvas>();
        Ostrel::SceneObject* holder =
            Ostrel::SceneObject::Create("Holder", Ostrel::TransformKind::RectLayout);
        holder->GetTransform()->SetParent(root->GetTransform(), false);
        Ostrel::SceneObject* element = Ostrel::SceneObject::Create("Bar", Ostrel::TransformKind::RectLayout);
        // The element stays inactive while it is put together, so the follower does not start
        // before its target is set. Activating it earlier would start it with a null target, which
        // switches the component off.
        element->SetActive(false);
        element->GetTransform()->SetParent(holder->GetTransform(), false);
        element->AddComponent<Ostrel::Canvas>();
        HUDFollowTarget* follow = element->AddComponent<HUDFollowTarget>();
        follow->target = target;
        element->SetActive(true);
        return follow;
    }
};

TEST_F(FollowTest, NearerElementsDrawOnTopWithinTheOrderRange)
{
    Ostrel::Camera* camera = MakeCamera();
    HUDFollowTarget::SetGameCamera(camera);
    struct Case
    {
        float w;
        int order;
    };
    // The numbers fit 32000 - 100 x w: 31950 at 0.5 and 31000 at 10. At 400 that would be -8000,
    // so the order stops at its lower bound of 2.
    for (const Case& c : {Case{0.5f, 31950}, Case{400.0f, 2}, Case{10.0f, 31000}})
    {
        Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
        target->GetTransform()->SetPosition({0.0f, 0.0f, c.w});
        HUDFollowTarget* follow = MakeFollower(target->GetTransform());
        Advance(0.02f);
        Ostrel::Canvas* canvas = follow->GetSceneObject()->GetComponent<Ostrel::Canvas>();
        EXPECT_TRUE(canvas->OverrideSorting());
        EXPECT_EQ(canvas->SortingOrder(), c.order) << c.w;
        EXPECT_NE(follow->GetTransform()->Position(), HUDFollowTarget::kInvisiblePos);
    }
}

TEST_F(FollowTest, TargetAtTheCullingEdgeIsHidden)
{
    Ostrel::Camera* camera = MakeCamera();
    HUDFollowTarget::SetGameCamera(camera);
    const Ostrel::Matrix4x4 vp = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
    const float z = 10.0f;
    // The smallest x whose clip-space x/w reaches 1.2.
    float x = 1.2f * z / vp(0, 0);
    auto ratio = [&](float px) { return (vp * Ostrel::Vector4{px, 0.0f, z, 1.0f}).x / z; };
    while (ratio(x) < 1.2f)
        x = std::nextafter(x, 1e9f);
    struct Case
    {
        float x;
        bool shown;
    };
    // The edge itself is already hidden, on both sides. At 0.99 of it the ratio is about 1.19,
    // which is off the screen, where x/w ends at 1, but still shown.
    for (const Case& c : {Case{x, false}, Case{0.99f * x, true}, Case{-x, false}})
    {
        Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
        target->GetTransform()->SetPosition({c.x, 0.0f, z});
        HUDFollowTarget* follow = MakeFollower(target->GetTransform());
        Advance(0.02f);
        EXPECT_EQ(follow->GetTransform()->Position() != HUDFollowTarget::kInvisiblePos, c.shown) << c.x;
    }
}

TEST_F(FollowTest, MissingAndDestroyedTargets)
{
    HUDFollowTarget::SetGameCamera(MakeCamera());
    HUDFollowTarget* lonely = MakeFollower(nullptr);
    Advance(0.02f);
    // Without a target just the component is switched off. When a target is destroyed later, the
    // whole element is deactivated, as checked below.
    EXPECT_FALSE(lonely->Enabled());

    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    target->GetTransform()->SetPosition({0.0f, 0.0f, 5.0f});
    HUDFollowTarget* follow = MakeFollower(target->GetTransform());
    // This frame lets the follower start with a live target, so the next one meets a target that
    // was lost and not one that was never set.
    Advance(0.02f);
    Ostrel::Object::DestroyImmediate(target);
    Advance(0.02f);
    EXPECT_FALSE(follow->GetSceneObject()->ActiveSelf());
}

TEST_F(HeadTextTest, CorrectionMatrixMapsTheCameraPlaneOntoTheCanvas)
{
    Ostrel::Camera* camera = MakeCamera();
    camera->GetTransform()->SetPosition({1.0f, 2.0f, 3.0f});
    Ostrel::SceneObject* canvasObj = Ostrel::SceneObject::Create("UI", Ostrel::TransformKind::RectLayout);
    Ostrel::Canvas* canvas = canvasObj->AddComponent<Ostrel::Canvas>();
    // A new canvas is an overlay and has no camera plane to correct for, so the matrix is exactly
    // the identity.
    EXPECT_EQ(Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(canvas),
              Ostrel::Matrix4x4::Identity());
    canvas->SetRenderMode(Ostrel::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(50.0f);
    // The camera is at z = 3 and the plane 50 ahead of it, which gives z = 53. The scale of 0.5
    // must not show in the result.
    canvasObj->GetTransform()->SetPosition({1.0f, 2.0f, 53.0f});
    canvasObj->GetTransform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    // The canvas stands where the camera's plane lies: no correction.
    const Ostrel::Matrix4x4 m = Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(canvas);
    const Ostrel::Vector3 p = m.MultiplyPoint3x4({4.0f, 5.0f, 6.0f});
    EXPECT_NEAR(p.x, 4.0f, 1e-4f);
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    EXPECT_NEAR(p.z, 6.0f, 1e-4f);
    // Moved by 10 along x: points move with it.
    canvasObj->GetTransform()->SetPosition({11.0f, 2.0f, 53.0f});
    const Ostrel::Vector3 q =
        Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(canvas).MultiplyPoint3x4(
            {4.0f, 5.0f, 6.0f});
    // The full shift of 10 arrives, 4 + 10 = 14. If the canvas scale of 0.5 were applied to it, x
    // would be 9.
    EXPECT_NEAR(q.x, 14.0f, 1e-4f);
}

} // namespace
