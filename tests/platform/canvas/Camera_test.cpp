// The camera's conversions: screen points through a ray and back to the
// viewport, in both projections, the main-camera lookup by tag, and the
// frame's renders into targets with their callbacks, and the layers' test
// pictures a render draws on the screen.
#include "platform/canvas/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenPicture.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace
{

// Records the render callbacks of the camera on its object, and the frame's
// render count seen from them.
class RenderListener : public Behaviour
{
public:
    std::vector<std::string> heard;

protected:
    void OnPreRender() override
    {
        // The camera is looked up on the listener's own object, so a listener must be added to an
        // object that has one.
        heard.push_back("pre " + std::to_string(GetSceneObject()->GetComponent<Camera>()->RenderCount()));
    }
    void OnPostRender() override
    {
        heard.push_back("post " + std::to_string(GetSceneObject()->GetComponent<Camera>()->RenderCount()));
    }
};

class CameraTest : public EngineTesting::EngineFixture
{
protected:
    Camera* MakeCamera(const char* name)
    {
        SceneObject* object = SceneObject::Create(name);
        return object->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, ScreenPointThroughRayAndBackToViewport)
{
    struct Case
    {
        bool orthographic;
        Vector3 position;
        Vector3 euler;
        Vector3 screen;
    };
    // The expected viewport point is the screen point divided by 1280x720, so (320, 540) gives
    // (0.25, 0.75). The turned cameras and the point near a corner would expose swapped axes or a
    // wrong order of rotations.
    const Case cases[] = {
        {true, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {320.0f, 540.0f, 0.0f}},
        {true, {3.0f, 2.0f, -5.0f}, {0.0f, 30.0f, 0.0f}, {1000.0f, 100.0f, 0.0f}},
        {false, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {320.0f, 540.0f, 0.0f}},
        {false, {1.0f, 5.0f, 2.0f}, {40.0f, -20.0f, 0.0f}, {1.0f, 719.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Camera* camera = MakeCamera("Cam");
        camera->SetOrthographic(c.orthographic);
        camera->GetTransform()->SetPosition(c.position);
        camera->GetTransform()->SetRotation(Quaternion::Euler(c.euler));
        const Ray ray = camera->ScreenPointToRay(c.screen);
        // Each point along the ray must land on the same viewport position, so one is taken at its
        // origin and one farther out.
        for (const float distance : {0.0f, 7.5f})
        {
            const Vector3 viewport = camera->WorldToViewportPoint(ray.GetPoint(distance));
            EXPECT_NEAR(viewport.x, c.screen.x / 1280.0f, 1e-4f) << c.orthographic << " " << distance;
            EXPECT_NEAR(viewport.y, c.screen.y / 720.0f, 1e-4f) << c.orthographic << " " << distance;
        }
        // The ray starts on the near plane.
        EXPECT_NEAR(camera->WorldToViewportPoint(ray.origin).z, camera->NearClipPlane(), 1e-4f);
        // And a viewport point goes to the world and back.
        const Vector3 viewport{0.25f, 0.75f, 12.0f};
        // The z of a viewport point is its distance in front of the camera, here 12. It is
        // compared more loosely than x and y.
        const Vector3 back = camera->WorldToViewportPoint(camera->ViewportToWorldPoint(viewport));
        EXPECT_NEAR(back.x, viewport.x, 1e-4f);
        EXPECT_NEAR(back.y, viewport.y, 1e-4f);
        EXPECT_NEAR(back.z, viewport.z, 1e-3f);
        // Removes the camera so that the next case starts without it.
        Object::DestroyImmediate(camera->GetSceneObject());
    }
}

TEST_F(CameraTest, ProjectionFollowsFieldOfViewAspectAndSize)
{
    Camera* camera = MakeCamera("Cam");
    EXPECT_FLOAT_EQ(camera->Aspect(), 1280.0f / 720.0f);
    // An aspect set by hand replaces the one taken from the screen until ResetAspect brings that
    // back.
    camera->SetAspect(2.0f);
    camera->SetFieldOfView(90.0f);
    // At 90 degrees the view is as high as it is far.
    EXPECT_NEAR(camera->ViewportToWorldPoint({1.0f, 1.0f, 4.0f}).y, 4.0f, 1e-4f);
    // Half the height at distance 4 is 4 * tan(45°) = 4, and the aspect of 2 makes half the width
    // 8.
    EXPECT_NEAR(camera->ViewportToWorldPoint({1.0f, 1.0f, 4.0f}).x, 8.0f, 1e-4f);
    // This element is 1 / tan(half the field of view), which is 1 at 45 degrees.
    EXPECT_NEAR(camera->ProjectionMatrix()(1, 1), 1.0f, 1e-6f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->Aspect(), 1280.0f / 720.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    // The orthographic size is half the view's height, so the top edge lies at 3, and the distance
    // of 4 plays no part.
    EXPECT_NEAR(camera->ViewportToWorldPoint({0.5f, 1.0f, 4.0f}).y, 3.0f, 1e-4f);
    // Camera space looks down -z.
    EXPECT_NEAR(camera->WorldToCameraMatrix().MultiplyPoint3x4({0.0f, 0.0f, 5.0f}).z, -5.0f, 1e-5f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera)
{
    Camera* untagged = MakeCamera("Plain");
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    // Enabled cameras exist, but none has the tag, so there is no main camera.
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(untagged->GetSceneObject()->Tag(), "Untagged");
    first->GetSceneObject()->SetTag("MainCamera");
    second->GetSceneObject()->SetTag("MainCamera");
    // Both cameras qualify now, and the one created first wins.
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    // Deactivating the object rules a camera out just as disabling the camera does.
    second->GetSceneObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, EachEnabledCameraRendersOnceAFrameBetweenItsCallbacks)
{
    Camera* camera = MakeCamera("Cam");
    auto* listener = camera->GetSceneObject()->AddComponent<RenderListener>();
    Camera* off = MakeCamera("Off");
    off->SetEnabled(false);
    RunFrames(2);
    EXPECT_EQ(camera->RenderCount(), 2);
    EXPECT_EQ(camera->LastRenderFrame(), Time::FrameCount());
    EXPECT_EQ(off->RenderCount(), 0);
    // -1 stands for a camera that has not rendered yet.
    EXPECT_EQ(off->LastRenderFrame(), -1);
    // The count rises between the two callbacks, so within the first render "pre" sees 0 and
    // "post" sees 1.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"pre 0", "post 1", "pre 1", "post 2"}));
    listener->SetEnabled(false);
    // An explicit render counts as well, but the disabled listener hears nothing and its list
    // stays at four entries.
    camera->Render();
    EXPECT_EQ(camera->RenderCount(), 3);
    EXPECT_EQ(listener->heard.size(), 4u);
}

TEST_F(CameraTest, ATargetIsClearedToTheBackgroundAndSetsThePixelSize)
{
    struct Case
    {
        CameraClearFlags clear;
        bool created;
        Color32 expected;
    };
    // SolidColor and Skybox both fill the target with the background, its zero alpha included,
    // while Depth and Nothing keep the old pixels. In the last case the contents were lost, and
    // the target reads as zeros even though the camera clears to a colour.
    const Case cases[] = {
        {CameraClearFlags::SolidColor, true, Color32(255, 0, 0, 0)},
        {CameraClearFlags::Skybox, true, Color32(255, 0, 0, 0)},
        {CameraClearFlags::Depth, true, Color32(1, 2, 3, 4)},
        {CameraClearFlags::Nothing, true, Color32(1, 2, 3, 4)},
        {CameraClearFlags::SolidColor, false, Color32(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.clear));
        Camera* camera = MakeCamera("Cam");
        camera->SetClearFlags(c.clear);
        camera->SetBackgroundColor(Color(1.0f, 0.0f, 0.0f, 0.0f));
        RenderTexture* target = RenderTexture::New(4, 2, 16, RenderTextureFormat::ARGB32);
        // Eight pixels fill the 4x2 target with a value unlike the background, so kept and cleared
        // pixels can be told apart.
        target->SetPixels32(std::vector<Color32>(8, Color32(1, 2, 3, 4)));
        if (c.created)
            ASSERT_TRUE(target->Create());
        else
            target->LoseContents();
        camera->SetTargetTexture(target);
        EXPECT_EQ(camera->PixelWidth(), 4);
        EXPECT_EQ(camera->PixelHeight(), 2);
        camera->Render();
        // Index 7 is the last pixel, so a clear that stopped early would show.
        EXPECT_EQ(target->GetPixels32()[7], c.expected);
        // Without a target the pixel size follows the screen again.
        camera->SetTargetTexture(nullptr);
        EXPECT_EQ(camera->PixelWidth(), Screen::Width());
        SceneObject::DestroyImmediate(camera->GetSceneObject());
    }
}

TEST_F(CameraTest, ARenderDrawsTheLayersOfItsMaskOnTheScreen)
{
    // The two layers paint neighbouring pixels, yellow at x = 0 for layer 4 and cyan at x = 1 for
    // layer 6, so the result shows which of them were drawn.
    ScreenPicture::SetLayerPicture(4, LayerPicture::Filled(0, 0, 1, 1, Color32(255, 255, 0, 255)));
    ScreenPicture::SetLayerPicture(6, LayerPicture::Filled(1, 0, 1, 1, Color32(0, 255, 255, 255)));
    Camera* camera = MakeCamera("Cam");
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
    // Only bit 6 is set, which leaves layer 4 out.
    camera->SetCullingMask(1 << 6);
    camera->Render();
    Texture2D* read = Texture2D::Create(3, 1, TextureFormat::RGB24, false);
    // The camera has no target, so its render went to the screen, and the pixels are read from
    // there.
    read->ReadPixels(Rect(0.0f, 0.0f, 3.0f, 1.0f), 0, 0);
    // Pixel 0 keeps the blue background because layer 4 is masked out, pixel 1 shows layer 6, and
    // pixel 2 has no layer picture over it. The format holds no alpha, so it reads as 255.
    EXPECT_EQ(read->GetPixels32(), (std::vector<Color32>{Color32(0, 0, 255, 255), Color32(0, 255, 255, 255),
                                                         Color32(0, 0, 255, 255)}));
    SceneObject::DestroyImmediate(camera->GetSceneObject());
}

} // namespace
