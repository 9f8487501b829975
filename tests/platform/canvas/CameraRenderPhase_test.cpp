// The frame's render phase of a camera: the global pre-render handlers, the
// render callbacks, the image effects in component order with their source
// and destination images, the pool empty after the frame (also when an
// effect throws or is switched off), replacement renders, copies and the
// list of all cameras.
#include "platform/canvas/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Ostrel;

namespace
{

// Runs frames with cameras whose handlers, callbacks and effects add to one shared list, then
// compares the order heard and the images handed along. The list is static and outlives a test, so
// it must be cleared before recording: the fixture does this in SetUp, and the table test again
// for each case. Effects also keep the images they were given, which lets the chain be checked
// once the frame is over. The remaining tests count handler calls or read the camera's own records
// and settings.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_heard;
    return s_heard;
}

// Takes part in a frame twice: as a behaviour hearing the render callbacks and as an image effect.
// The source and destination stay null if OnRenderImage never ran, which is how a skipped effect
// is recognised.
class Effect : public Behaviour, public ImageEffect
{
public:
    bool fail = false;
    bool disableNext = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;

    void OnRenderImage(RenderTexture* src, RenderTexture* dst) override
    {
        // Recorded before anything can fail, so an effect that throws still appears in the list.
        Heard().push_back(Name() + " effect");
        source = src;
        destination = dst;
        // Switches off the last Effect on the object while the chain is already running. It is
        // meant for the first of two; a lone effect would switch off itself.
        if (disableNext)
            GetSceneObject()->GetComponents<Effect>().back()->SetEnabled(false);
        // Thrown before the copy, so a failing effect writes nothing to its destination.
        if (fail)
            throw std::runtime_error("effect failed");
        Graphics::Blit(src, dst);
    }

protected:
    void OnPreRender() override { Heard().push_back(Name() + " pre"); }
    void OnPostRender() override { Heard().push_back(Name() + " post"); }
};

class CameraRenderPhaseTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Heard().clear();
    }
};

TEST_F(CameraRenderPhaseTest, HandlersCallbacksThenEffectsInComponentOrder)
{
    struct Case
    {
        bool withTarget;
        bool firstFails;
        bool firstDisablesSecond;
        std::vector<std::string> heard;
    };
    // Names appear twice because both effects sit on the object "Cam". Both must hear the
    // pre-render callback before either hears the post-render one, and the effects follow. A
    // throwing first effect does not keep the second from running.
    const Case cases[] = {
        {true,
         false,
         false,
         {"handler Cam", "Cam pre", "Cam pre", "Cam post", "Cam post", "Cam effect", "Cam effect"}},
        {false,
         false,
         false,
         {"handler Cam", "Cam pre", "Cam pre", "Cam post", "Cam post", "Cam effect", "Cam effect"}},
        {true,
         true,
         false,
         {"handler Cam", "Cam pre", "Cam pre", "Cam post", "Cam post", "Cam effect", "Cam effect"}},
        {true, false, true, {"handler Cam", "Cam pre", "Cam pre", "Cam post", "Cam post", "Cam effect"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        Heard().clear();
        SceneObject* object = SceneObject::Create("Cam");
        Camera* camera = object->AddComponent<Camera>();
        auto* first = object->AddComponent<Effect>();
        auto* second = object->AddComponent<Effect>();
        first->fail = c.firstFails;
        first->disableNext = c.firstDisablesSecond;
        RenderTexture* target = c.withTarget ? RenderTexture::New(64, 32, 0) : nullptr;
        camera->SetTargetTexture(target);
        // Handlers are registered globally, not per camera, so the one of this case is removed by
        // its id before the next case adds another.
        const int id = Camera::AddPreRenderHandler(
            object, [](Camera& cam) { Heard().push_back("handler " + cam.GetSceneObject()->Name()); });
        RunFrames(1);
        Camera::RemovePreRenderHandler(id);
        EXPECT_EQ(Heard(), c.heard);
        ASSERT_NE(first->source, nullptr);
        // The source has the camera's pixel size: 64x32 when a target is set, otherwise the
        // screen's.
        EXPECT_EQ(first->source->Width(), camera->PixelWidth());
        EXPECT_EQ(first->source->Height(), camera->PixelHeight());
        if (c.firstDisablesSecond)
        {
            // The second's turn passes the image through into the target.
            EXPECT_EQ(second->source, nullptr);
            // Although the second effect never ran, the last recorded copy must still end in the
            // target.
            EXPECT_EQ(Graphics::Records().back().destination.Get(), target);
        }
        else
        {
            // Between two effects lies an intermediate image, neither the screen nor the target.
            // The second effect reads what the first was given to write, and only the last one
            // gets the real target, which is null without a target texture.
            EXPECT_NE(first->destination, nullptr);
            EXPECT_NE(first->destination, target);
            EXPECT_EQ(second->source, first->destination);
            EXPECT_EQ(second->destination, target);
        }
        // Holds for every case, so the intermediate images go back even when an effect throws or
        // is switched off.
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
        Engine::Instance().Reset();
    }
}

TEST_F(CameraRenderPhaseTest, AHandlerGoesWithItsOwnerOrWhenRemoved)
{
    Camera* camera = SceneObject::Create("Cam")->AddComponent<Camera>();
    SceneObject* owner = SceneObject::Create("Owner");
    int calls = 0;
    int removedCalls = 0;
    // Both lambdas refer to locals of this test, so neither may stay registered after it returns.
    // This one goes with its owner, the other removes itself.
    Camera::AddPreRenderHandler(owner, [&calls](Camera&) { ++calls; });
    // Declared ahead of the call because the lambda captures it by reference and reads the id only
    // when it runs, after the assignment.
    int removed = 0;
    removed = Camera::AddPreRenderHandler(camera,
                                          [&removedCalls, &removed](Camera&)
                                          {
                                              ++removedCalls;
                                              // Removes a handler from within its own call, which
                                              // must not disturb the other handler: over two
                                              // frames that one is called twice, this one once.
                                              Camera::RemovePreRenderHandler(removed);
                                          });
    RunFrames(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(removedCalls, 1);
    Object::DestroyImmediate(owner);
    // The camera is still there to render, so the unchanged count shows that the handler went with
    // its owner.
    RunFrames(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(CameraRenderPhaseTest, RendersAreRecordedWithTheirSettingsAndReplacement)
{
    const Shader* replacement = Shader::Register("Hidden/Test/Replace");
    Camera* camera = SceneObject::Create("Cam")->AddComponent<Camera>();
    // Keeps the frame's own render out of the list; explicit renders work on a disabled camera
    // too.
    camera->SetEnabled(false);
    camera->SetCullingMask(1 << 3);
    camera->SetClearFlags(CameraClearFlags::Nothing);
    camera->SetUseOcclusionCulling(false);
    camera->RenderWithShader(replacement, "");
    // Changing settings between the renders shows that each record keeps the values of its own
    // moment: the first still says 1 << 3 after the mask has become 1 << 4.
    camera->SetCullingMask(1 << 4);
    camera->SetUseOcclusionCulling(true);
    camera->Render();
    ASSERT_EQ(camera->Renders().size(), 2u);
    EXPECT_EQ(camera->Renders()[0].replacementShader, replacement);
    EXPECT_EQ(camera->Renders()[0].cullingMask, 1 << 3);
    EXPECT_EQ(camera->Renders()[0].clearFlags, CameraClearFlags::Nothing);
    EXPECT_FALSE(camera->Renders()[0].useOcclusionCulling);
    EXPECT_EQ(camera->Renders()[1].replacementShader, nullptr);
    EXPECT_EQ(camera->Renders()[1].cullingMask, 1 << 4);
    EXPECT_TRUE(camera->Renders()[1].useOcclusionCulling);
    // A later frame starts a new list.
    RunFrames(1);
    camera->Render();
    EXPECT_EQ(camera->Renders().size(), 1u);
}

TEST_F(CameraRenderPhaseTest, CopyFromTakesSettingsAndPlaceAndAllCamerasListsTheEnabled)
{
    Camera* main = SceneObject::Create("Main")->AddComponent<Camera>();
    Camera* other = SceneObject::Create("Other")->AddComponent<Camera>();
    main->SetDepth(3.0f);
    main->SetFieldOfView(40.0f);
    main->SetCullingMask(5);
    main->SetUseOcclusionCulling(false);
    main->SetClearFlags(CameraClearFlags::SolidColor);
    // The position belongs to the transform rather than the camera, yet CopyFrom has to carry it
    // over as well.
    main->GetTransform()->SetPosition({1.0f, 2.0f, 3.0f});
    other->CopyFrom(*main);
    EXPECT_FLOAT_EQ(other->Depth(), 3.0f);
    EXPECT_FLOAT_EQ(other->FieldOfView(), 40.0f);
    EXPECT_EQ(other->CullingMask(), 5);
    EXPECT_FALSE(other->UseOcclusionCulling());
    EXPECT_EQ(other->ClearFlags(), CameraClearFlags::SolidColor);
    EXPECT_EQ(other->GetTransform()->Position(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Camera::AllCamerasCount(), 2);
    other->SetEnabled(false);
    EXPECT_EQ(Camera::AllCameras(), std::vector<Camera*>{main});
}

} // namespace
