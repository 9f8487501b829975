// The main camera rig: its objects and camera settings, one rig for two
// Init calls, Release and a new rig, the reset at game stop, and the same
// from Lua.
#include "AssistFixture.h"
#include "anim/MainCamRoot.h"
#include "platform/canvas/Physics2DRaycaster.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Checks that MainCamRoot keeps a single camera rig in static state: Init builds one when no root
// is remembered, the getters hand out its camera, Release forgets the root alone and
// StopGameCleaner::ClearAll forgets everything. Forgetting does not destroy scene objects, so the
// tests count objects by name to tell a reused rig from a new one. The static state is cleared
// before and after each test, so none starts with another test's camera.
class MainCamRootTest : public AnimTesting::AssistFixture
{
protected:
    void SetUp() override
    {
        AssistFixture::SetUp();
        MainCamRoot::ClearStaticState();
    }
    void TearDown() override
    {
        MainCamRoot::ClearStaticState();
        AssistFixture::TearDown();
    }
    static int CountNamed(const char* name)
    {
        int count = 0;
        // The list holds objects of other kinds too, so the cast keeps anything but scene objects
        // out of the count.
        for (Ostrel::Object* object : Ostrel::Object::FindAllObjects())
            if (dynamic_cast<Ostrel::SceneObject*>(object) != nullptr && object->Name() == name)
                ++count;
        return count;
    }
};

TEST_F(MainCamRootTest, InitBuildsOneRigWithAnOrthographicCameraSkippingTheUiLayer)
{
    MainCamRoot::Init();
    MainCamRoot::Init();
    EXPECT_EQ(CountNamed("MainCameraRoot"), 1);
    EXPECT_EQ(CountNamed("Camera"), 1);
    Ostrel::SceneObject* cameraObj = MainCamRoot::GetMainCameraObj();
    ASSERT_NE(cameraObj, nullptr);
    EXPECT_EQ(cameraObj->Name(), "Camera");
    EXPECT_EQ(cameraObj->GetTransform()->Parent()->GetSceneObject()->Name(), "MainCameraRoot");
    EXPECT_EQ(cameraObj->GetTransform()->Position(), Ostrel::Vector3(0, 0, -10));
    Ostrel::Camera* camera = MainCamRoot::GetmainCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetSceneObject(), cameraObj);
    EXPECT_EQ(camera->ClearFlags(), Ostrel::CameraClearFlags::Skybox);
    EXPECT_TRUE(camera->Orthographic());
    EXPECT_FLOAT_EQ(camera->OrthographicSize(), 5.4f);
    EXPECT_FLOAT_EQ(camera->FarClipPlane(), 50.0f);
    // Every bit is set except that of layer 5, the UI layer.
    EXPECT_EQ(camera->CullingMask(), ~(1 << 5));
    auto* caster = cameraObj->GetComponent<Ostrel::Events::Physics2DRaycaster>();
    ASSERT_NE(caster, nullptr) << "UI events reach the 2D colliders it films";
    EXPECT_EQ(caster->EventCamera(), camera);
}

TEST_F(MainCamRootTest, ReleaseForgetsTheRootOnlyAndAStopForgetsAll)
{
    MainCamRoot::Init();
    Ostrel::Camera* first = MainCamRoot::GetmainCamera();
    MainCamRoot::Release();
    EXPECT_EQ(MainCamRoot::GetmainCamera(), first) << "the camera stays until the reset";
    // With the root forgotten Init builds again and replaces the remembered camera, while the
    // first rig stays in the scene and raises the count to 2.
    MainCamRoot::Init();
    EXPECT_EQ(CountNamed("MainCameraRoot"), 2) << "a new rig after Release";
    Ostrel::Camera* second = MainCamRoot::GetmainCamera();
    EXPECT_NE(second, first);

    StopGameCleaner::ClearAll();
    EXPECT_EQ(MainCamRoot::GetmainCamera(), nullptr);
    EXPECT_EQ(MainCamRoot::GetMainCameraObj(), nullptr);
    MainCamRoot::Init();
    // Neither Release nor the stop removed objects: the count is one rig from the start, one after
    // Release and one after the stop.
    EXPECT_EQ(CountNamed("MainCameraRoot"), 3) << "after a stop Init builds again";
    EXPECT_NE(MainCamRoot::GetmainCamera(), nullptr);
}

TEST_F(MainCamRootTest, ScriptsBuildTheRigOnce)
{
    OpenLua();
    // A failing Lua assert makes DoString return false. The variable name is left global so that
    // the test can read it afterwards.
    ASSERT_TRUE(wLua::L->DoString(R"(
        MainCamRoot.Init()
        MainCamRoot.Init()
        local camera = MainCamRoot.GetmainCamera()
        assert(camera ~= nil and camera.orthographic and camera.farClipPlane == 50)
        name = MainCamRoot.GetMainCameraObj().name)",
                                  false));
    EXPECT_EQ(Global("name"), "Camera");
    EXPECT_EQ(CountNamed("MainCameraRoot"), 1);
}

} // namespace
