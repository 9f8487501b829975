// The touch-trail followers over injected touches on a 200 x 100 screen:
// TrailMove in the plane of an overlay canvas and of a camera canvas, the
// canvas found above or set from Lua, deactivation when the touch ends, and
// no touch; TrailMovement by platform (touch or mouse) through an
// orthographic main camera, shown only while touched, without a camera
// and without a follower; both from an object template.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/TrailMove.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using namespace Ostrel;

// Tests the two touch followers by whole frames. A test builds its objects, queues at most one
// touch through Frame, lets the engine run once and then reads the position and active state that
// the component left behind. Screen, mouse, platform and clock are state outside the test objects,
// so SetUp gives each test the same start. With one world unit to a pixel in the orthographic
// camera, expected positions can be worked out from the touch by hand.
class TrailMoveTest : public BridgeFixtureBase
{
protected:
    // The Lua test reads and assigns MyCanvas on published objects, which needs the bound types in
    // the script state.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        Engine::Instance().SetClock(std::make_unique<ManualClock>(0.05f));
        Screen::SetSize(200, 100);
        // This point lies outside the screen, so a follower that reads the mouse by mistake can't
        // land on an expected position.
        Input::SetMousePosition({-1.0f, -1.0f, 0.0f});
    }

    void TearDown() override
    {
        // The platform outlives a test, and the table of platform cases ends on Android. Without
        // the reset, later tests would take the touch path instead of the mouse path.
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        BridgeFixtureBase::TearDown();
    }

    // A root canvas at depth z with the child "Trail" holding a TrailMove.
    TrailMove* MakeTrail(float z, Canvas** canvasOut = nullptr)
    {
        // The depth goes on the root, not on the trail, so a trail that ends at z has taken it
        // from its canvas. The caller gets the canvas only when it passes a pointer for it.
        SceneObject* root = SceneObject::Create("Root", TransformKind::RectLayout);
        auto* canvas = root->AddComponent<Canvas>();
        root->GetTransform()->SetPosition({0.0f, 0.0f, z});
        SceneObject* trail = SceneObject::Create("Trail", TransformKind::RectLayout);
        trail->GetTransform()->SetParent(root->GetTransform(), false);
        if (canvasOut != nullptr)
            *canvasOut = canvas;
        return trail->AddComponent<TrailMove>();
    }

    // An orthographic camera at (0, 0, -10) looking along +z, 100 units
    // high and 200 wide.
    static Camera* MakeCamera(const char* tag)
    {
        SceneObject* obj = SceneObject::Create("Camera");
        // The tag decides who can find the camera: TrailMovement is tested with "MainCamera",
        // while the canvas cases pass "Untagged" and hand the camera to the canvas directly.
        obj->SetTag(tag);
        obj->GetTransform()->SetPosition({0.0f, 0.0f, -10.0f});
        auto* camera = obj->AddComponent<Camera>();
        camera->SetOrthographic(true);
        // The size is half the height, so 50 gives 100 units for 100 pixels. Pixel (150, 75) is
        // then world (50, 25), its distance from the screen centre (100, 50).
        camera->SetOrthographicSize(50.0f);
        return camera;
    }

    // One frame, with a touch of finger 0 when phase is set.
    static void Frame(std::optional<TouchPhase> phase, Vector2 position = {})
    {
        // The touch has to be queued before the frame runs, because the components read it during
        // that frame. Without a phase the position is ignored.
        if (phase)
        {
            Touch t;
            t.phase = *phase;
            t.position = position;
            Input::AddTouch(t);
        }
        Engine::Instance().RunFrame();
    }

    // The object is pushed on the Lua stack first, and lua_setglobal pops it again, so the stack
    // is as high afterwards as before.
    template <class T> void Publish(const char* name, T* object)
    {
        LuaStatic::AddSceneObject2Lua(L, object);
        LuaDLL::lua_setglobal(L, name);
    }
};

TEST_F(TrailMoveTest, TrailMoveFollowsTheFirstTouchInItsCanvasPlane)
{
    const struct
    {
        const char* name;
        bool cameraCanvas;
        float canvasZ;
        std::optional<TouchPhase> phase;
        Vector2 touch;
        // On an overlay canvas the touch pixel is the position. On a camera canvas it is
        // projected: (150, 75) becomes (50, 25). In both kinds z comes from the canvas, as with 5
        // and 3 in the deeper cases.
        Vector3 expected;
        bool active;
    } cases[] = {
        {"overlay began", false, 0.0f, TouchPhase::Began, {50, 30}, {50, 30, 0}, true},
        {"overlay moved, canvas deeper", false, 5.0f, TouchPhase::Moved, {120, 80}, {120, 80, 5}, true},
        {"overlay stationary", false, 0.0f, TouchPhase::Stationary, {0, 100}, {0, 100, 0}, true},
        {"camera canvas", true, 0.0f, TouchPhase::Moved, {150, 75}, {50, 25, 0}, true},
        {"camera canvas, centre", true, 3.0f, TouchPhase::Began, {100, 50}, {0, 0, 3}, true},
        {"no touch", false, 0.0f, std::nullopt, {}, {7, 8, 9}, true},
        {"ended", false, 0.0f, TouchPhase::Ended, {60, 60}, {7, 8, 9}, false},
    };
    for (const auto& c : cases)
    {
        Canvas* canvas = nullptr;
        TrailMove* trail = MakeTrail(c.canvasZ, &canvas);
        if (c.cameraCanvas)
        {
            canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
            canvas->SetWorldCamera(MakeCamera("Untagged"));
        }
        // No touch in the table leads to this position, so finding it again after the frame proves
        // that the object was not moved.
        trail->GetTransform()->SetPosition({7, 8, 9});
        Frame(c.phase, c.touch);
        const Vector3 at = trail->GetTransform()->Position();
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.name;
        EXPECT_NEAR(at.z, c.expected.z, 1e-3f) << c.name;
        EXPECT_EQ(trail->GetSceneObject()->ActiveSelf(), c.active) << c.name;
        // The canvas is looked up only to place the object.
        EXPECT_EQ(trail->MyCanvas(), c.active && c.phase ? canvas : nullptr) << c.name;
        Object::DestroyImmediate(canvas->GetSceneObject());
        // The camera is not a child of the canvas and survives its destruction, so it is removed
        // by name. Rounds with an overlay canvas made none, and the loop ends at once.
        for (SceneObject* camera = SceneObject::Find("Camera"); camera != nullptr;
             camera = SceneObject::Find("Camera"))
            Object::DestroyImmediate(camera);
    }
}

TEST_F(TrailMoveTest, TrailMoveUsesTheCanvasSetFromLua)
{
    Canvas* own = nullptr;
    TrailMove* trail = MakeTrail(0.0f, &own);
    SceneObject* other = SceneObject::Create("Other", TransformKind::RectLayout);
    auto* canvas = other->AddComponent<Canvas>();
    other->GetTransform()->SetPosition({0.0f, 0.0f, 4.0f});
    Publish("trail", trail);
    Publish("other", canvas);
    // The first assertion runs before any frame and shows that the canvas is not looked up when
    // the component is added.
    ASSERT_EQ(Run("assert(trail.MyCanvas == nil) trail.MyCanvas = other assert(trail.MyCanvas == other)"),
              "ok");
    // The assigned canvas is at depth 4 and the one above the trail at 0, so the resulting z tells
    // which of them was used.
    Frame(TouchPhase::Moved, {10, 20});
    EXPECT_EQ(trail->GetTransform()->Position(), Vector3(10, 20, 4));
    // A canvas that is gone is replaced by the nearest one above.
    Object::DestroyImmediate(other);
    Frame(TouchPhase::Moved, {30, 40});
    EXPECT_EQ(trail->MyCanvas(), own);
    EXPECT_EQ(trail->GetTransform()->Position(), Vector3(30, 40, 0));
    // Without any canvas the object stays where it is.
    SceneObject* lone = SceneObject::Create("Lone", TransformKind::RectLayout);
    auto* loneTrail = lone->AddComponent<TrailMove>();
    lone->GetTransform()->SetPosition({1, 2, 3});
    Frame(TouchPhase::Moved, {30, 40});
    EXPECT_EQ(loneTrail->MyCanvas(), nullptr);
    EXPECT_EQ(lone->GetTransform()->Position(), Vector3(1, 2, 3));
}

TEST_F(TrailMoveTest, TrailMovementShowsItsObjectUnderTheTouchOrTheMouse)
{
    const struct
    {
        const char* name;
        RuntimePlatform platform;
        std::optional<TouchPhase> phase;
        // Touch and mouse are at different pixels: (150, 75) gives (50, 25) and (50, 25) gives
        // (-50, -25). The desktop rows get a touch too, which must have no effect, not even when
        // it has ended.
        Vector3 expected;
        bool active;
    } cases[] = {
        {"android, touch", RuntimePlatform::Android, TouchPhase::Moved, {50, 25, 0}, true},
        {"iphone, touch", RuntimePlatform::IPhonePlayer, TouchPhase::Began, {50, 25, 0}, true},
        {"desktop, mouse", RuntimePlatform::LinuxPlayer, TouchPhase::Moved, {-50, -25, 0}, true},
        {"windows, mouse", RuntimePlatform::WindowsPlayer, TouchPhase::Ended, {-50, -25, 0}, true},
        {"no touch", RuntimePlatform::Android, std::nullopt, {7, 8, 9}, false},
    };
    MakeCamera("MainCamera");
    SceneObject* follower = SceneObject::Create("Follower");
    auto* movement = SceneObject::Create("Movement")->AddComponent<TrailMovement>();
    // The follower is a separate object from the one with the component, so hiding it leaves the
    // component running and able to show it again.
    movement->obj = Handle<SceneObject>(follower);
    Input::SetMousePosition({50.0f, 25.0f, 0.0f});
    for (const auto& c : cases)
    {
        Application::SetPlatform(c.platform);
        // Starting from the opposite state proves that the frame itself switched the follower, and
        // that it did not merely keep the right value.
        follower->SetActive(!c.active);
        follower->GetTransform()->SetPosition({7, 8, 9});
        Frame(c.phase, {150, 75});
        const Vector3 at = follower->GetTransform()->Position();
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.name;
        // The follower lands at depth 0, neither at its former 9 nor at the camera's -10. Without
        // a touch it keeps the 9.
        EXPECT_EQ(at.z, c.expected.z) << c.name;
        EXPECT_EQ(follower->ActiveSelf(), c.active) << c.name;
    }
}

TEST_F(TrailMoveTest, TrailMovementWithoutCameraOrFollowerOnlyShowsOrDoesNothing)
{
    SceneObject* follower = SceneObject::Create("Follower");
    follower->SetActive(false);
    auto* movement = SceneObject::Create("Movement")->AddComponent<TrailMovement>();
    // No follower is assigned yet, so the hidden object must stay hidden.
    Frame(TouchPhase::Began, {150, 75});
    EXPECT_FALSE(follower->ActiveSelf());
    movement->obj = Handle<SceneObject>(follower);
    Frame(TouchPhase::Began, {150, 75});
    EXPECT_TRUE(follower->ActiveSelf());
    // With no camera the touch can't be turned into a world position. The follower is shown but
    // stays at the origin where it was created.
    EXPECT_EQ(follower->GetTransform()->Position(), Vector3::Zero());
    Object::DestroyImmediate(follower);
    // The handle now refers to a destroyed object. These two frames have no expectations, since
    // getting through them is the test.
    Frame(TouchPhase::Began, {150, 75});
    Frame(std::nullopt);
}

TEST_F(TrailMoveTest, TemplatesNameTheCanvasAndTheFollower)
{
    // The template names its components by strings, so their types are registered before the
    // bundle is loaded and instantiated.
    TrailMove::RegisterTemplateTypes();
    UI::UIPackage::Register();
    BundleBody body{"trails", false, {}, 0};
    BundleAssetRecord record;
    record.kind = AssetKind::ObjectTemplate;
    record.name = "trail";
    record.nodes.resize(3);
    record.nodes[0].rect = true;
    record.nodes[0].components = {{"TrailMovement", {{"obj", "Spark"}}}};
    record.nodes[1].path = "Spark";
    record.nodes[1].rect = true;
    // Settings name other nodes by their path in the template. The same "Spark" becomes a scene
    // object for the field obj and the node's Canvas component for myCanvas.
    record.nodes[1].components = {{"Canvas", {}}, {"TrailMove", {{"myCanvas", "Spark"}}}};
    record.nodes[2].path = "Spark/Tip";
    body.assets.push_back(record);
    // The record goes through the written bundle format and back, so the references have to
    // survive as data.
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body));
    ASSERT_NE(bundle, nullptr);
    SceneObject* tree = Instantiate(static_cast<ObjectTemplate*>(bundle->LoadAllAssets().at(0)));
    ASSERT_NE(tree, nullptr);
    SceneObject* spark = tree->GetTransform()->GetChild(0)->GetSceneObject();
    EXPECT_EQ(tree->GetComponent<TrailMovement>()->obj.Get(), spark);
    EXPECT_EQ(spark->GetComponent<TrailMove>()->MyCanvas(), spark->GetComponent<Canvas>());
}

} // namespace
