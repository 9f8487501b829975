// The UI root: its objects, their components and settings, one build, the
// reused event system and the reset; the screen-change notifications.
#include "ui/GUIRoot.h"

#include "platform/canvas/CanvasScaler.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/GlobalEventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

class GUIRootTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        // The root lives in static state that outlasts a test. The reset also destroys the current
        // root object, as the count closing the rebuild test shows, so it runs before the base
        // fixture tears down.
        GUIRoot::ClearStaticState();
        EngineFixture::TearDown();
    }
};

TEST_F(GUIRootTest, BuildsTheRootOnceWithItsSettings)
{
    GUIRoot::Init();
    // This getter returns the Canvas object; the OGUIRoot object above it is reached through the
    // transform's parent.
    SceneObject* canvasObj = GUIRoot::GetOGUIRootObj();
    ASSERT_NE(canvasObj, nullptr);
    SceneObject* root = canvasObj->GetTransform()->Parent()->GetSceneObject();
    EXPECT_EQ(root->Name(), "OGUIRoot");
    EXPECT_EQ(root->GetScene(), Scenes::PersistentScene());
    EXPECT_EQ(canvasObj->Name(), "Canvas");
    EXPECT_EQ(GUIRoot::GetOGUICameraObj()->Name(), "Camera");
    EXPECT_EQ(GUIRoot::GetOGUICameraObj()->GetTransform()->Parent()->GetSceneObject(), root);
    for (SceneObject* obj : {root, canvasObj, GUIRoot::GetOGUICameraObj()})
        EXPECT_EQ(obj->Layer(), 5) << obj->Name();

    Canvas* canvas = GUIRoot::GetOGUIRoot();
    ASSERT_EQ(canvas, canvasObj->GetComponent<Canvas>());
    EXPECT_EQ(canvas->GetRenderMode(), RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(canvas->WorldCamera(), GUIRoot::GetOGUICamera());
    auto* scaler = canvasObj->GetComponent<UI::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->UiScaleMode(), UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->GetScreenMatchMode(), UI::CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_EQ(scaler->ReferenceResolution(), Vector2(1920, 1080));

    const Camera* camera = GUIRoot::GetOGUICamera();
    EXPECT_FLOAT_EQ(camera->Depth(), 6.0f);
    EXPECT_EQ(camera->ClearFlags(), CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->BackgroundColor(), Color(0, 0, 0, 1));
    // 1 << 5 = 32 is the bit of layer 5 alone, the layer checked on the three objects above. An
    // object on another layer would fall outside what this camera draws.
    EXPECT_EQ(camera->CullingMask(), 1 << 5);
    EXPECT_TRUE(camera->Orthographic());
    EXPECT_FLOAT_EQ(camera->OrthographicSize(), 100.0f);
    // An orthographic camera may have its near plane behind itself, so the range -2 to 200 takes
    // in objects up to 2 units behind it.
    EXPECT_FLOAT_EQ(camera->NearClipPlane(), -2.0f);
    EXPECT_FLOAT_EQ(camera->FarClipPlane(), 200.0f);
    EXPECT_FALSE(camera->AllowHDR() || camera->AllowMSAA() || camera->UseOcclusionCulling());

    Events::EventSystem* events = GUIRoot::GetOGUIEventSystem();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->GetSceneObject()->Name(), "EventSystem");
    EXPECT_NE(events->GetSceneObject()->GetComponent<Events::StandaloneInputModule>(), nullptr);
    EXPECT_EQ(Events::EventSystem::Current(), events);

    // A second Init adds nothing. The canvas and the camera hang below OGUIRoot, so they do not
    // count as roots of the scene.
    GUIRoot::Init();
    EXPECT_EQ(Scenes::PersistentScene()->RootCount(), 2) << "one root and the event system";
}

TEST_F(GUIRootTest, ReusesAnEventSystemAndRebuildsAfterReleaseOrReset)
{
    SceneObject* existing = SceneObject::Create("EventSystem");
    auto* system = existing->AddComponent<Events::EventSystem>();
    GUIRoot::Init();
    EXPECT_EQ(GUIRoot::GetOGUIEventSystem(), system);
    // The object was given no input module above, so the single one here was added on the way, and
    // not twice.
    EXPECT_EQ(existing->GetComponents<Events::StandaloneInputModule>().size(), 1u);

    Canvas* first = GUIRoot::GetOGUIRoot();
    GUIRoot::Release();
    EXPECT_EQ(GUIRoot::GetOGUIRoot(), nullptr);
    GUIRoot::Init();
    // Release leaves the old objects in the scene, so the first canvas still holds its memory and
    // the new one cannot land on the same address.
    EXPECT_NE(GUIRoot::GetOGUIRoot(), first) << "a released root is built again";
    EXPECT_NE(first, nullptr);

    GUIRoot::ClearStaticState();
    EXPECT_EQ(GUIRoot::GetOGUIRootObj(), nullptr);
    EXPECT_EQ(GUIRoot::GetOGUICamera(), nullptr);
    EXPECT_EQ(GUIRoot::GetOGUIEventSystem(), nullptr);
    // A frame passes before the next Init, so a destruction put off to the end of the frame would
    // be done before the roots are counted.
    RunFrames(1);
    GUIRoot::Init();
    EXPECT_EQ(GUIRoot::GetOGUIEventSystem(), system);
    // Three roots were built: the first was released and stays, the second went with the reset,
    // the third is the current one. 3 - 1 = 2.
    int roots = 0;
    for (SceneObject* obj : Scenes::PersistentScene()->GetRootObjects())
        roots += obj->Name() == "OGUIRoot";
    EXPECT_EQ(roots, 2) << "the released root stays; the reset's root went";
}

TEST_F(GUIRootTest, ScreenChangesReachTheHandlersSizeFirst)
{
    // The starting size is set and one frame run before any handler is added, so the first change
    // recorded starts from 1920x1080.
    Screen::SetSize(1920, 1080);
    RunFrames(1);
    GlobalEventHandler& events = GlobalEventHandler::Instance();
    EXPECT_EQ(&GlobalEventHandler::Instance(), &events);
    std::vector<std::string> seen;
    const auto size = events.AddScreenResolutionChangeHandler(
        [&seen](int ow, int oh, int w, int h)
        {
            seen.push_back("size " + std::to_string(ow) + "x" + std::to_string(oh) + "->" +
                           std::to_string(w) + "x" + std::to_string(h));
        });
    events.AddScreenOrientationChangeHandler(
        [&seen](ScreenOrientation from, ScreenOrientation to)
        {
            seen.push_back("turn " + std::to_string(static_cast<int>(from)) + "->" +
                           std::to_string(static_cast<int>(to)));
        });
    RunFrames(1);
    EXPECT_TRUE(seen.empty());
    Screen::SetSize(1080, 1920);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    RunFrames(1);
    // Both changes fall into one frame and are each told once. The turn shows enum values:
    // Portrait is 1, and 3 is the orientation held before.
    EXPECT_EQ(seen, (std::vector<std::string>{"size 1920x1080->1080x1920", "turn 3->1"}));
    events.RemoveScreenResolutionChangeHandler(size);
    // The size handler is gone and the orientation stays, so two more frames add no entry to the
    // two already seen.
    Screen::SetSize(1000, 1000);
    RunFrames(2);
    EXPECT_EQ(seen.size(), 2u);

    int forced = 0;
    events.AddForceUpdateHandler([&forced] { ++forced; });
    events.ForceUpdate("test");
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(m_logs.back().condition, "EditorForceUpdate: test");
}

} // namespace
