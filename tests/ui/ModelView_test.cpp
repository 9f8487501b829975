// Model views: what the first model call sets up (node from the factory,
// render texture of the element's size, camera, raw image), models cloned or
// lent, the property setters, a lost render texture made again, disabling
// with and without the tuning mode, framing by the box collider, and the
// multi-sample switch.
#include "platform/canvas/Camera.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Collider.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "ui/ModelView.h"
#include "ui/ModelViewManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Ostrel;
using Ostrel::UI::ModelView;
using Ostrel::UI::ModelViewManager;

class ModelViewTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ModelView::m_newUIModelViewNodeFunc = [] { return ModelViewManager::GetNewUIModelNode(); };
    }
    void TearDown() override
    {
        ModelView::ClearStaticState();
        ModelView::SetCameraAllowMSAA(true);
        ModelViewManager::ClearStaticState();
        EngineFixture::TearDown();
    }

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

TEST_F(ModelViewTest, TheFirstModelSetsUpNodeTextureCameraAndImage)
{
    ModelView* view = MakeView(200.0f, 100.0f);
    auto* image = view->GetSceneObject()->GetComponent<UI::RawImage>();
    ASSERT_NE(image, nullptr);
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
    EXPECT_EQ(camera->CullingMask(), 256);
    EXPECT_EQ(camera->TargetTexture(), texture);

    EXPECT_EQ(view->ModelObj(), model);
    EXPECT_EQ(model->GetTransform()->Parent(), view->UIModel()->GetTransform());
    EXPECT_EQ(model->GetTransform()->GetChild(0)->GetSceneObject()->Layer(), 8);
    EXPECT_EQ(model->Layer(), 0) << "objects without a renderer keep their layer";

    RunFrames(1);
    EXPECT_EQ(camera->RenderCount(), 1);
}

TEST_F(ModelViewTest, LentModelsAreGivenBackAndClonesDestroyed)
{
    ModelView* view = MakeView(64.0f, 64.0f);
    SceneObject* lent = MakeModel();
    view->SetModelObj(lent, false);
    view->SetModelObjProperty(lent);
    EXPECT_EQ(view->ModelObj(), lent) << "the same object does nothing";
    SceneObject* original = MakeModel();
    view->SetModelObjProperty(original);
    EXPECT_FALSE(lent->ActiveSelf());
    EXPECT_EQ(lent->GetTransform()->Parent(), nullptr);
    const Handle<SceneObject> clone(view->ModelObj());
    ASSERT_NE(clone.Get(), nullptr);
    EXPECT_NE(clone.Get(), original);
    view->SetModelObj(nullptr, true);
    EXPECT_EQ(view->ModelObj(), nullptr);
    RunFrames(1);
    EXPECT_EQ(clone.Get(), nullptr);
    EXPECT_FALSE(original->IsDestroyed());
}

TEST_F(ModelViewTest, SettersMoveTheCameraAndTheModel)
{
    ModelView* view = MakeView(64.0f, 64.0f);
    view->SetOffset(Vector3(1.0f, 2.0f, 3.0f));
    view->SetModelObj(MakeModel(), false);
    Camera* camera = view->ViewCamera();
    EXPECT_EQ(camera->GetTransform()->LocalPosition(), Vector3(-1.0f, -2.0f, -3.0f));
    view->SetFOV(30.0f);
    EXPECT_FALSE(camera->Orthographic());
    EXPECT_EQ(camera->FieldOfView(), 30.0f);
    view->SetSize(2.0f);
    EXPECT_TRUE(camera->Orthographic());
    EXPECT_EQ(camera->OrthographicSize(), 2.0f);
    view->SetRotate(Vector3(0.0f, 90.0f, 0.0f));
    EXPECT_NEAR(view->ModelObj()->GetTransform()->LocalEulerAngles().y, 90.0f, 1e-3f);
}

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
    EXPECT_EQ(camera->TargetTexture(), texture);
}

TEST_F(ModelViewTest, DisablingKeepsTheTextureOnlyInTuningMode)
{
    for (const bool tuning : {true, false})
    {
        SCOPED_TRACE(tuning);
        ModelView* view = MakeView(32.0f, 32.0f);
        view->SetConfigModel(tuning);
        view->SetModelObj(MakeModel(), true);
        const Handle<RenderTexture> texture(view->GetRenderTexture());
        view->SetEnabled(false);
        EXPECT_FALSE(view->UIModel()->ActiveSelf());
        EXPECT_EQ(view->ViewCamera()->TargetTexture(), nullptr);
        EXPECT_EQ(texture.Get() != nullptr, tuning);
        view->SetEnabled(true);
        EXPECT_TRUE(view->UIModel()->ActiveSelf());
        ASSERT_NE(view->GetRenderTexture(), nullptr);
        EXPECT_EQ(view->ViewCamera()->TargetTexture(), view->GetRenderTexture());
        SceneObject::DestroyImmediate(view->GetSceneObject());
    }
}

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
            auto* box = model->GetTransform()->GetChild(0)->GetSceneObject()->AddComponent<BoxCollider>();
            box->SetCenter(Vector3(0.0f, c.centreY, 0.0f));
            box->SetSize(Vector3(1.0f, c.sizeY, 1.0f));
        }
        view->SetModelObj(model, false);
        view->AutoPosition();
        EXPECT_NEAR(view->Offset().y, c.expectedY, 1e-4f);
        EXPECT_NEAR(view->Offset().z, c.expectedZ, 1e-3f);
        EXPECT_EQ(view->Rotate(), Vector3(0.0f, 180.0f, 0.0f));
        SceneObject::DestroyImmediate(view->GetSceneObject());
    }
}

TEST_F(ModelViewTest, TheMultiSampleSwitchReachesLiveAndLaterCameras)
{
    ModelView* first = MakeView(8.0f, 8.0f);
    first->SetModelObj(MakeModel(), false);
    ModelView::SetCameraAllowMSAA(false);
    EXPECT_FALSE(first->ViewCamera()->AllowMSAA());
    ModelView* second = MakeView(8.0f, 8.0f);
    second->SetModelObj(MakeModel(), false);
    EXPECT_FALSE(second->ViewCamera()->AllowMSAA());
    EXPECT_EQ(second->UIModel()->Name(), "UIModel_2");
    ModelView::SetCameraAllowMSAA(true);
    EXPECT_TRUE(first->ViewCamera()->AllowMSAA());
    EXPECT_TRUE(second->ViewCamera()->AllowMSAA());
}

} // namespace
