// Model views: what the first model call sets up (node from the factory,
// render texture of the element's size, camera, raw image), models cloned or
// lent, the property setters, a lost render texture made again, disabling
// with and without the tuning mode, framing by the box collider, and the
// multi-sample switch; head-icon captures (sizes by level, nil answers for
// superseded, cancelled, model-less and impossible captures, who owns the
// texture), the read-back of the shown texture, and the wheel zoom within
// its limits, and the tuning panel (copied text, buttons, sliders).
#include "platform/canvas/Camera.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/Collider.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Handle.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "ui/ModelView.h"
#include "ui/ModelViewConfigModel.h"
#include "ui/ModelViewEnhance.h"
#include "ui/ModelViewManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using namespace Ostrel;
using Ostrel::UI::ModelView;
using Ostrel::UI::ModelViewManager;

// Views get their nodes through a static factory function, which this fixture connects to the
// manager.
class ModelViewTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Set for each test, because TearDown clears the view's static state.
        ModelView::m_newUIModelViewNodeFunc = [] { return ModelViewManager::GetNewUIModelNode(); };
    }
    void TearDown() override
    {
        ModelView::ClearStaticState();
        // The multi-sample switch is static and one test turns it off, so it is put back to true
        // for the tests that follow.
        ModelView::SetCameraAllowMSAA(true);
        ModelViewManager::ClearStaticState();
        EngineFixture::TearDown();
    }

    // The RectLayout kind is needed for the cast and the size. The view makes its render texture
    // from that size, so each test picks its own.
    ModelView* MakeView(float width, float height)
    {
        SceneObject* obj = SceneObject::Create("View", TransformKind::RectLayout);
        static_cast<RectLayoutTransform*>(obj->GetTransform())->SetSizeDelta(Vector2(width, height));
        return obj->AddComponent<ModelView>();
    }

    // A model with a renderer on a child.
    static SceneObject* MakeModel()
    {
        SceneObject* model = SceneObject::Create("Hero");
        SceneObject* body = SceneObject::Create("Body");
        body->GetTransform()->SetParent(model->GetTransform(), false);
        body->AddComponent<MeshRenderer>();
        return model;
    }
};

// Nothing but the disabled image exists before the first model. SetModelObj then makes the node,
// texture and camera together.
TEST_F(ModelViewTest, TheFirstModelSetsUpNodeTextureCameraAndImage)
{
    ModelView* view = MakeView(200.0f, 100.0f);
    auto* image = view->GetSceneObject()->GetComponent<UI::RawImage>();
    ASSERT_NE(image, nullptr);
    // Stays disabled while there is no texture to show.
    EXPECT_FALSE(image->Enabled());
    EXPECT_EQ(view->UIModel(), nullptr);

    SceneObject* model = MakeModel();
    view->SetModelObj(model, false);
    ASSERT_NE(view->UIModel(), nullptr);
    EXPECT_EQ(view->UIModel()->Name(), "UIModel_1");
    RenderTexture* texture = view->GetRenderTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Name(), "modelviewRT");
    EXPECT_EQ(texture->Width(), 200);
    EXPECT_EQ(texture->Height(), 100);
    EXPECT_EQ(texture->Depth(), 16);
    EXPECT_EQ(texture->ReadWrite(), RenderTextureReadWrite::Linear);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_TRUE(image->Enabled());
    EXPECT_EQ(image->GetTexture(), texture);

    Camera* camera = view->ViewCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetSceneObject()->Name(), "camera");
    EXPECT_EQ(camera->GetTransform()->Parent(), view->UIModel()->GetTransform());
    EXPECT_TRUE(camera->Orthographic());
    EXPECT_EQ(camera->OrthographicSize(), 1.5f);
    EXPECT_EQ(camera->ClearFlags(), CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->NearClipPlane(), 0.2f);
    EXPECT_EQ(camera->FarClipPlane(), 10.0f);
    EXPECT_EQ(camera->BackgroundColor().a, 0.0f);
    // 256 is 1 << 8: the camera draws layer 8 only, the layer that the body is moved to below.
    EXPECT_EQ(camera->CullingMask(), 256);
    EXPECT_EQ(camera->TargetTexture(), texture);

    // With false the object itself becomes the view's model, not a copy.
    EXPECT_EQ(view->ModelObj(), model);
    EXPECT_EQ(model->GetTransform()->Parent(), view->UIModel()->GetTransform());
    EXPECT_EQ(model->GetTransform()->GetChild(0)->GetSceneObject()->Layer(), 8);
    EXPECT_EQ(model->Layer(), 0) << "objects without a renderer keep their layer";

    RunFrames(1);
    // One render a frame, so the camera is not also rendered by hand during the set-up.
    EXPECT_EQ(camera->RenderCount(), 1);
}

// SetModelObj with false lends the object itself, while SetModelObjProperty shows a clone. The
// view gives back the first and destroys the second.
TEST_F(ModelViewTest, LentModelsAreGivenBackAndClonesDestroyed)
{
    ModelView* view = MakeView(64.0f, 64.0f);
    SceneObject* lent = MakeModel();
    view->SetModelObj(lent, false);
    view->SetModelObjProperty(lent);
    EXPECT_EQ(view->ModelObj(), lent) << "the same object does nothing";
    SceneObject* original = MakeModel();
    // Replacing the lent model releases it: it is switched off and taken out of the node, but
    // still exists.
    view->SetModelObjProperty(original);
    EXPECT_FALSE(lent->ActiveSelf());
    EXPECT_EQ(lent->GetTransform()->Parent(), nullptr);
    // A handle, because the clone is to be destroyed and then asked about.
    const Handle<SceneObject> clone(view->ModelObj());
    ASSERT_NE(clone.Get(), nullptr);
    EXPECT_NE(clone.Get(), original);
    // Null removes the current model. The clone goes within the next frame, while the object it
    // was copied from is untouched.
    view->SetModelObj(nullptr, true);
    EXPECT_EQ(view->ModelObj(), nullptr);
    RunFrames(1);
    EXPECT_EQ(clone.Get(), nullptr);
    EXPECT_FALSE(original->IsDestroyed());
}

// The offset is stored with its sign reversed in the camera's position, so offset z = 3 puts the
// camera at z = -3.
TEST_F(ModelViewTest, SettersMoveTheCameraAndTheModel)
{
    ModelView* view = MakeView(64.0f, 64.0f);
    // Set before there is a camera, so the view has to keep the value and apply it when the camera
    // is made.
    view->SetOffset(Vector3(1.0f, 2.0f, 3.0f));
    view->SetModelObj(MakeModel(), false);
    Camera* camera = view->ViewCamera();
    EXPECT_EQ(camera->GetTransform()->LocalPosition(), Vector3(-1.0f, -2.0f, -3.0f));
    // Setting the field of view or the size also selects the projection, so the last of the two
    // setters decides.
    view->SetFOV(30.0f);
    EXPECT_FALSE(camera->Orthographic());
    EXPECT_EQ(camera->FieldOfView(), 30.0f);
    view->SetSize(2.0f);
    EXPECT_TRUE(camera->Orthographic());
    EXPECT_EQ(camera->OrthographicSize(), 2.0f);
    view->SetRotate(Vector3(0.0f, 90.0f, 0.0f));
    EXPECT_NEAR(view->ModelObj()->GetTransform()->LocalEulerAngles().y, 90.0f, 1e-3f);
}

// Recovery takes two frames. In the first the texture is created again while the camera is off and
// without a target; in the second the camera gets both back.
TEST_F(ModelViewTest, ALostTextureIsMadeAgainAndTheCameraComesBack)
{
    ModelView* view = MakeView(32.0f, 16.0f);
    view->SetModelObj(MakeModel(), false);
    RenderTexture* texture = view->GetRenderTexture();
    Camera* camera = view->ViewCamera();
    texture->LoseContents();
    RunFrames(1);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_FALSE(camera->Enabled());
    EXPECT_EQ(camera->TargetTexture(), nullptr);
    RunFrames(1);
    EXPECT_TRUE(camera->Enabled());
    // It is the same texture object created again, so other users of the pointer stay valid.
    EXPECT_EQ(camera->TargetTexture(), texture);
}

// Without the tuning mode a disabled view gives up its texture and needs a new one when enabled;
// with it the texture is kept.
TEST_F(ModelViewTest, DisablingKeepsTheTextureOnlyInTuningMode)
{
    for (const bool tuning : {true, false})
    {
        SCOPED_TRACE(tuning);
        ModelView* view = MakeView(32.0f, 32.0f);
        view->SetConfigModel(tuning);
        view->SetModelObj(MakeModel(), true);
        // Watches the texture itself, since the view may drop its pointer without destroying it,
        // or the reverse.
        const Handle<RenderTexture> texture(view->GetRenderTexture());
        view->SetEnabled(false);
        EXPECT_FALSE(view->UIModel()->ActiveSelf());
        // The target is cleared in both modes, so the camera never points at a destroyed texture.
        EXPECT_EQ(view->ViewCamera()->TargetTexture(), nullptr);
        EXPECT_EQ(texture.Get() != nullptr, tuning);
        view->SetEnabled(true);
        EXPECT_TRUE(view->UIModel()->ActiveSelf());
        ASSERT_NE(view->GetRenderTexture(), nullptr);
        // Holds for the kept and for the newly made texture: the camera must end on whichever the
        // view has now.
        EXPECT_EQ(view->ViewCamera()->TargetTexture(), view->GetRenderTexture());
        SceneObject::DestroyImmediate(view->GetSceneObject());
    }
}

// The offset's y is minus the box's centre height, and its z is 0.75 * height / tan 30. A height
// of 2 gives 1.5 / 0.577 = 2.598, a height of 1 gives half of that.
TEST_F(ModelViewTest, AutoPositionFramesTheBoxColliderOrAStandardHeight)
{
    struct Case
    {
        bool withBox;
        float centreY;
        float sizeY;
        float expectedY;
        float expectedZ;
    };
    const float tan30 = std::tan(30.0f * 3.14159265f / 180.0f);
    // The first case, without a box, gets the same z as a box of height 2 and the y of a centre at
    // 1.
    const Case cases[] = {
        {false, 0.0f, 0.0f, -1.0f, 1.5f / tan30},
        {true, 0.8f, 2.0f, -0.8f, 1.5f / tan30},
        {true, 0.5f, 1.0f, -0.5f, 0.75f / tan30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedZ);
        ModelView* view = MakeView(32.0f, 32.0f);
        SceneObject* model = MakeModel();
        if (c.withBox)
        {
            // The box is on the child, so it has to be searched for below the model's root.
            auto* box = model->GetTransform()->GetChild(0)->GetSceneObject()->AddComponent<BoxCollider>();
            box->SetCenter(Vector3(0.0f, c.centreY, 0.0f));
            box->SetSize(Vector3(1.0f, c.sizeY, 1.0f));
        }
        view->SetModelObj(model, false);
        view->AutoPosition();
        EXPECT_NEAR(view->Offset().y, c.expectedY, 1e-4f);
        EXPECT_NEAR(view->Offset().z, c.expectedZ, 1e-3f);
        // The model is turned half way round, whether or not it has a box.
        EXPECT_EQ(view->Rotate(), Vector3(0.0f, 180.0f, 0.0f));
        SceneObject::DestroyImmediate(view->GetSceneObject());
    }
}

// The switch is static: it must change the cameras that exist and be remembered for those made
// later.
TEST_F(ModelViewTest, TheMultiSampleSwitchReachesLiveAndLaterCameras)
{
    ModelView* first = MakeView(8.0f, 8.0f);
    first->SetModelObj(MakeModel(), false);
    ModelView::SetCameraAllowMSAA(false);
    EXPECT_FALSE(first->ViewCamera()->AllowMSAA());
    ModelView* second = MakeView(8.0f, 8.0f);
    second->SetModelObj(MakeModel(), false);
    EXPECT_FALSE(second->ViewCamera()->AllowMSAA());
    // The first view still holds node 1, so the second one gets the next number.
    EXPECT_EQ(second->UIModel()->Name(), "UIModel_2");
    ModelView::SetCameraAllowMSAA(true);
    EXPECT_TRUE(first->ViewCamera()->AllowMSAA());
    EXPECT_TRUE(second->ViewCamera()->AllowMSAA());
}

// What each capture callback got: the texture's size, or "nil".
struct Answers
{
    // One entry for each call of the callback, so a test sees a missing or repeated answer as well
    // as a wrong one.
    std::vector<std::string> got;
    Texture2D* last = nullptr;

    // The callback keeps a pointer to this object, which must therefore stay alive and in place
    // until the capture has been answered.
    ModelView::CaptureCallback Record()
    {
        return [this](Texture2D* texture)
        {
            last = texture;
            got.push_back(texture == nullptr
                              ? "nil"
                              : std::to_string(texture->Width()) + "x" + std::to_string(texture->Height()));
        };
    }
};

// The texture's size is the element's size times the level: 200 x 100 at level 2 gives 400x200.
TEST_F(ModelViewTest, CapturesAnswerInTheNextFrameAtTheLevelsSize)
{
    struct Case
    {
        float width;
        float height;
        int level;
        bool withModel;
        const char* expected;
    };
    // A width of 0 or a level of 0 or less leaves no area to render. Level 5008 would need 1001600
    // x 500800 and is also answered with nil.
    const Case cases[] = {
        {200.0f, 100.0f, 2, true, "400x200"}, {200.0f, 100.0f, 1, true, "200x100"},
        {0.0f, 100.0f, 1, true, "nil"},       {200.0f, 100.0f, 0, true, "nil"},
        {200.0f, 100.0f, -3, true, "nil"},    {200.0f, 100.0f, 5008, true, "nil"},
        {200.0f, 100.0f, 1, false, "nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        ModelView* view = MakeView(c.width, c.height);
        if (c.withModel)
            view->SetModelObj(MakeModel(), false);
        Answers answers;
        view->CaptureHeadIconOrth(Vector3(0.0f, -1.0f, 3.0f), Vector3(0.0f, 180.0f, 0.0f), 0.8f, c.level,
                                  false, false, answers.Record());
        // True even for captures that cannot succeed, as these are refused in the next frame and
        // not in the call.
        EXPECT_TRUE(view->IsCapturing());
        RunFrames(1);
        // A refusal comes in the first frame, one frame sooner than a finished picture.
        if (std::string(c.expected) == "nil")
        {
            EXPECT_EQ(answers.got, std::vector<std::string>{"nil"});
        }
        else
        {
            EXPECT_TRUE(answers.got.empty()) << "rendered this frame, answered in the next";
            // Between rendering and answering, the camera still draws into the capture's own
            // texture.
            EXPECT_EQ(view->ViewCamera()->TargetTexture()->Name(), "ModelView_CapturedRenderTexture");
            EXPECT_TRUE(view->ViewCamera()->Orthographic());
            EXPECT_EQ(view->ViewCamera()->OrthographicSize(), 0.8f);
            RunFrames(1);
            EXPECT_EQ(answers.got, std::vector<std::string>{c.expected});
            // The cache argument is false, so the view keeps the icon and also shows it in its
            // image.
            EXPECT_EQ(view->CapturedTexture(), answers.last);
            EXPECT_EQ(view->GetSceneObject()->GetComponent<UI::RawImage>()->GetTexture(), answers.last);
            // The capture's settings stay on the view afterwards; the earlier offset does not come
            // back.
            EXPECT_EQ(view->Offset(), Vector3(0.0f, -1.0f, 3.0f));
        }
        // Both outcomes end the capture, so the view can take another request.
        EXPECT_FALSE(view->IsCapturing());
        SceneObject::DestroyImmediate(view->GetSceneObject());
    }
}

// A capture that is given up must still be answered, exactly once and with nil, so a waiting
// caller is not left hanging.
TEST_F(ModelViewTest, ASecondRequestOrACancelOrADisableAnswersTheFirstWithNil)
{
    ModelView* view = MakeView(20.0f, 10.0f);
    view->SetModelObj(MakeModel(), false);
    Answers first;
    Answers second;
    view->CaptureHeadIcon(Vector3(), Vector3(), 15.0f, 1, false, false, first.Record());
    // The first callback is called inside this request, before any frame runs.
    view->CaptureHeadIcon(Vector3(), Vector3(), 15.0f, 1, false, false, second.Record());
    EXPECT_EQ(first.got, std::vector<std::string>{"nil"});
    RunFrames(2);
    EXPECT_EQ(second.got, std::vector<std::string>{"20x10"});
    EXPECT_FALSE(view->ViewCamera()->Orthographic());
    EXPECT_EQ(view->ViewCamera()->FieldOfView(), 15.0f);
    // Still one answer: finishing the second capture must not call the first callback again.
    EXPECT_EQ(first.got.size(), 1u);

    Answers cancelled;
    view->CaptureHeadIcon(Vector3(), Vector3(), 15.0f, 1, false, false, cancelled.Record());
    // After one frame the picture is rendered but not yet handed out, the latest moment at which a
    // cancel can still take effect.
    RunFrames(1);
    view->CancelCurCapturing();
    EXPECT_EQ(cancelled.got, std::vector<std::string>{"nil"});
    // Two more frames give a capture that was not really dropped the time to answer again.
    RunFrames(2);
    EXPECT_EQ(cancelled.got.size(), 1u);

    Answers disabled;
    view->CaptureHeadIcon(Vector3(), Vector3(), 15.0f, 1, false, false, disabled.Record());
    // Disabling answers at once as well, since a disabled view may get no further frame.
    view->SetEnabled(false);
    EXPECT_EQ(disabled.got, std::vector<std::string>{"nil"});
}

// With the fifth argument true the model and its node are dropped after the capture. The sixth,
// cache, decides who owns the icon.
TEST_F(ModelViewTest, ACachedIconIsTheCallersAndTheModelCanGoAfterCapture)
{
    for (const bool cache : {false, true})
    {
        SCOPED_TRACE(cache);
        ModelView* view = MakeView(8.0f, 8.0f);
        SceneObject* model = MakeModel();
        view->SetModelObj(model, false);
        const Handle<SceneObject> node(view->UIModel());
        Answers answers;
        view->CaptureHeadIconOrth(Vector3(), Vector3(), 1.0f, 1, true, cache, answers.Record());
        RunFrames(2);
        ASSERT_NE(answers.last, nullptr);
        // A handle, because the icon's life is checked after the view has been destroyed.
        const Handle<Texture2D> icon(answers.last);
        // With cache on, the view keeps no pointer to the icon, so the caller has to destroy it.
        EXPECT_EQ(view->CapturedTexture() == nullptr, cache);
        EXPECT_EQ(view->ModelObj(), nullptr);
        EXPECT_EQ(node.Get(), nullptr) << "the node went with the capture";
        // The model was lent, so it is given back switched off and without a parent, not destroyed
        // with the node.
        EXPECT_FALSE(model->ActiveSelf());
        EXPECT_EQ(model->GetTransform()->Parent(), nullptr);
        SceneObject::DestroyImmediate(view->GetSceneObject());
        EXPECT_EQ(icon.Get() != nullptr, cache) << "the view destroys only the icon it keeps";
    }
}

// Reading back needs the shown texture to be the active target for a moment, so the test makes
// another target active first and checks that it returns.
TEST_F(ModelViewTest, TheShownTextureIsReadBackIntoANewTexture)
{
    ModelView* view = MakeView(4.0f, 2.0f);
    EXPECT_EQ(view->GetTexture2dFromHeadIcon(), nullptr) << "shows nothing yet";
    view->SetModelObj(MakeModel(), false);
    // An opaque background that no default would produce shows that the pixels really come from
    // the render.
    view->ViewCamera()->SetBackgroundColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    RenderTexture* active = RenderTexture::New(1, 1, 0);
    RenderTexture::SetActive(active);
    RunFrames(1);
    Texture2D* copy = view->GetTexture2dFromHeadIcon();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 4);
    EXPECT_EQ(copy->Height(), 2);
    EXPECT_EQ(copy->Format(), TextureFormat::ARGB32);
    // Index 7 is the last of the 4 x 2 = 8 pixels, so the copy is complete.
    EXPECT_EQ(copy->GetPixels32()[7], Color32(0, 255, 0, 255));
    EXPECT_EQ(copy->ApplyCount(), 1);
    EXPECT_EQ(RenderTexture::Active(), active) << "the active target is restored";

    view->GetSceneObject()->GetComponent<UI::RawImage>()->SetTexture(
        Texture2D::Create(2, 2, TextureFormat::ARGB32, false));
    // The image now shows a plain texture, which is not a render texture, and the failed cast
    // reaches the caller as an exception.
    EXPECT_THROW(view->GetTexture2dFromHeadIcon(), std::bad_cast);
}

// The distance changes by three times the wheel and is held between 0.5 and 2.3.
TEST_F(ModelViewTest, TheWheelZoomsAlongTheOffsetWithinTheLimits)
{
    ModelView* view = MakeView(16.0f, 16.0f);
    view->SetOffset(Vector3(0.0f, 0.0f, 4.0f));
    view->SetModelObj(MakeModel(), false);
    auto* zoom = view->GetSceneObject()->AddComponent<UI::ModelViewEnhance>();
    // The offset's own length of 4 is not taken over.
    EXPECT_EQ(zoom->CurrentDistance(), 2.3f) << "starts at the largest distance";
    struct Step
    {
        float wheel;
        float distance;
    };
    // From 2.3: 0.1 takes off 0.3 and gives 2.0, then 0.2 takes off 0.6. A wheel of 1 would pass
    // the lower limit and stops at 0.5; -0.1 adds 0.3, and -5 stops at the upper limit.
    const Step steps[] = {{0.1f, 2.0f}, {0.2f, 1.4f}, {1.0f, 0.5f}, {-0.1f, 0.8f}, {-5.0f, 2.3f}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.wheel);
        Input::SetMouseScrollDelta(Vector2(0.0f, step.wheel));
        RunFrames(1);
        EXPECT_NEAR(zoom->CurrentDistance(), step.distance, 1e-5f);
        // The offset lies along z alone, so the camera's z is simply minus the distance.
        EXPECT_NEAR(view->ViewCamera()->GetTransform()->LocalPosition().z, -step.distance, 1e-5f);
    }
    Input::SetMouseScrollDelta(Vector2(0.0f, 0.0f));
    // A place that the zoom could not choose itself, so any write by it would be seen.
    view->ViewCamera()->GetTransform()->SetLocalPosition(Vector3(0.0f, 0.0f, -9.0f));
    RunFrames(1);
    EXPECT_EQ(view->ViewCamera()->GetTransform()->LocalPosition().z, -9.0f) << "no wheel, no move";
}

// A press or slide is queued first and takes effect when the panel is drawn in the next frame, so
// each one is followed by RunFrames.
TEST_F(ModelViewTest, TheTuningPanelCopiesTheValuesAndDrivesTheView)
{
    ModelView* view = MakeView(16.0f, 16.0f);
    SceneObject* model = MakeModel();
    view->SetModelObj(model, false);
    view->SetConfigModel(true);
    auto* panel = view->GetSceneObject()->GetComponent<UI::ModelViewConfigModel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Outter(), view);
    // Switching the tuning mode on twice must not add a second panel.
    view->SetConfigModel(true);
    EXPECT_EQ(view->GetSceneObject()->GetComponents<UI::ModelViewConfigModel>().size(), 1u);

    view->SetOffset(Vector3(0.5f, -1.0f, 2.25f));
    view->SetRotate(Vector3(0.0f, 180.0f, 0.0f));
    // Set last, so the view is orthographic and the copied text ends with a size.
    view->SetSize(1.5f);
    ImmediateGui::Press("CopyValue");
    RunFrames(1);
    // Whole numbers are written without a fraction, -1 and not -1.0.
    EXPECT_EQ(
        Clipboard::Text(),
        "[] = { offset = { x = 0.5, y = -1, z = 2.25 }, rotate = { x = 0, y = 180, z = 0 }, size = 1.5 },");

    ImmediateGui::Press("AutoPos");
    RunFrames(1);
    // The model has no box, so the standard framing applies: y = -1 and z = 1.5 / tan 30, about
    // 2.598.
    EXPECT_EQ(view->Offset().y, -1.0f);
    EXPECT_NEAR(view->Offset().z, 1.5f / std::tan(30.0f * 3.14159265f / 180.0f), 1e-3f);

    // Sliders: scale, two vertical ones, then offset x, y, z.
    ImmediateGui::Slide(3, 1.25f);
    RunFrames(1);
    EXPECT_EQ(view->Offset().x, 1.25f);

    const Vector3 before = view->Offset();
    ImmediateGui::Press("FocusHead");
    RunFrames(1);
    EXPECT_EQ(view->Offset(), before) << "without a neck nothing happens";
    // The bone is found by its name, and below the body, so the search goes deeper than the
    // model's direct children.
    SceneObject* neck = SceneObject::Create("Bip001 Neck");
    neck->GetTransform()->SetParent(model->GetTransform()->GetChild(0), false);
    neck->GetTransform()->SetLocalPosition(Vector3(0.0f, 1.5f, 0.1f));
    ImmediateGui::Press("FocusHead");
    RunFrames(1);
    // Focusing on the head switches from the size set above to a perspective view with a field of
    // 15.
    EXPECT_EQ(view->FOV(), 15.0f);
    EXPECT_FALSE(view->ViewCamera()->Orthographic());
    EXPECT_NE(view->Offset(), before);
}

} // namespace
