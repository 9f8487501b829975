// Model views: the node, camera and render texture of a model in the UI.
#include "ui/ModelView.h"

#include "anim/AnimatorOverriderHelper.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Collider.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "ui/ModelViewManager.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ostrel::UI
{

namespace
{

[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&ModelView::ClearStaticState);

constexpr int kCullingMask = 1 << ModelViewManager::kUIModelLayer;

void Place(Transform* transform, const Vector3& localEuler)
{
    transform->SetLocalPosition(Vector3::Zero());
    transform->SetLocalEulerAngles(localEuler);
    transform->SetLocalScale(Vector3::One());
}

} // namespace

void ModelView::SetOffset(const Vector3& offset)
{
    m_offset = offset;
    if (Camera* camera = m_camera.Get())
        camera->GetTransform()->SetLocalPosition(-offset);
}

void ModelView::SetRotate(const Vector3& rotate)
{
    m_rotate = rotate;
    if (SceneObject* model = m_modelObj.Get())
        model->GetTransform()->SetLocalEulerAngles(rotate);
}

void ModelView::SetFOV(float fov)
{
    m_fov = fov;
    if (Camera* camera = m_camera.Get())
    {
        camera->SetFieldOfView(fov);
        camera->SetOrthographic(false);
    }
}

void ModelView::SetSize(float size)
{
    m_Size = size;
    if (Camera* camera = m_camera.Get())
    {
        camera->SetOrthographicSize(size);
        camera->SetOrthographic(true);
    }
}

void ModelView::SetModelObjProperty(SceneObject* model)
{
    if (model != m_modelObj.Get())
        SetModelObj(model, true);
}

void ModelView::SetEnvironmentObjProperty(SceneObject* env)
{
    if (env != m_environment.Get())
        SetEnvironment(env, true);
}

void ModelView::FindRawImage()
{
    RawImage* image = GetSceneObject()->GetComponent<RawImage>();
    if (image == nullptr)
        image = GetSceneObject()->AddComponent<RawImage>();
    m_rawImage = image;
}

void ModelView::Awake()
{
    FindRawImage();
    m_rawImage->SetEnabled(false);
    if (!m_modelViewList)
        m_modelViewList = std::make_unique<std::vector<Handle<ModelView>>>();
    m_modelViewList->emplace_back(this);
}

void ModelView::TryInit()
{
    if (m_UIModel.Get() == nullptr)
        m_UIModel =
            m_newUIModelViewNodeFunc ? m_newUIModelViewNodeFunc() : SceneObject::Create(std::string());
    if (m_renderTexture.Get() == nullptr)
    {
        // Only a UI element can size the texture.
        if (const auto* rect = dynamic_cast<const RectLayoutTransform*>(GetTransform()))
        {
            const Rect size = rect->GetRect();
            RenderTexture* texture =
                RenderTexture::New(static_cast<int>(size.width), static_cast<int>(size.height), 16,
                                   RenderTextureFormat::ARGB32, RenderTextureReadWrite::Linear);
            texture->SetName("modelviewRT");
            texture->Create();
            m_renderTexture = texture;
        }
    }
    if (m_rawImage.Get() == nullptr)
        FindRawImage();
    RawImage* image = m_rawImage.Get();
    if (!image->Enabled())
        image->SetEnabled(true);
    if (image->GetTexture() == nullptr && m_renderTexture.Get() != nullptr)
    {
        image->SetTexture(m_renderTexture.Get());
        image->SetEnabled(true);
    }
    if (m_camera.Get() == nullptr)
    {
        SceneObject* cameraObj = SceneObject::Create("camera");
        cameraObj->GetTransform()->SetParent(m_UIModel->GetTransform(), false);
        auto* camera = cameraObj->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.5f);
        camera->SetClearFlags(CameraClearFlags::SolidColor);
        camera->SetNearClipPlane(0.2f);
        camera->SetFarClipPlane(10.0f);
        camera->SetBackgroundColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
        camera->SetCullingMask(kCullingMask);
        cameraObj->GetTransform()->SetLocalPosition(-m_offset);
        cameraObj->GetTransform()->SetLocalEulerAngles(Vector3::Zero());
        cameraObj->GetTransform()->SetLocalScale(Vector3::One());
        camera->SetAllowMSAA(m_cameraAllowMSAA);
        m_camera = camera;
    }
    m_camera->SetTargetTexture(m_renderTexture.Get());
}

void ModelView::ClearModel()
{
    SceneObject* model = m_modelObj.Get();
    m_modelObj = Handle<SceneObject>();
    if (model == nullptr)
        return;
    if (m_isInstaniate)
    {
        Object::Destroy(model);
        return;
    }
    model->SetActive(false);
    model->GetTransform()->SetParent(nullptr, false);
}

void ModelView::SetModelObj(SceneObject* model, bool bInstantiate)
{
    if (model == nullptr)
    {
        ClearModel();
        return;
    }
    const Handle<SceneObject> given(model);
    TryInit();
    ClearModel();
    if (given.Get() == nullptr)
        return;
    if (bInstantiate)
        model = AnimatorOverriderHelper::CloneModel(model);
    if (model == nullptr)
        return;
    m_modelObj = model;
    m_isInstaniate = bInstantiate;
    SetLayer(model, ModelViewManager::kUIModelLayer, true);
    model->SetActive(true);
    model->GetTransform()->SetParent(m_UIModel->GetTransform(), false);
    Place(model->GetTransform(), m_rotate);
    if (!IsActiveAndEnabled())
        DisableHandling();
}

void ModelView::SetEnvironment(SceneObject* env, bool bInstantiate)
{
    if (SceneObject* old = m_environment.Get())
    {
        if (m_isEnvInstaniate)
            Object::Destroy(old);
        else
            old->SetActive(false);
    }
    m_environment = Handle<SceneObject>();
    if (env == nullptr)
        return;
    const Handle<SceneObject> given(env);
    TryInit();
    if (given.Get() == nullptr)
        return;
    if (bInstantiate)
        env = Instantiate(env, nullptr, false);
    m_environment = env;
    m_isEnvInstaniate = bInstantiate;
    SetLayer(env, ModelViewManager::kUIModelLayer, true);
    env->GetTransform()->SetParent(m_UIModel->GetTransform(), false);
    Place(env->GetTransform(), Vector3(0.0f, 180.0f, 0.0f));
}

void ModelView::RotateModel(const Vector3& delta)
{
    if (SceneObject* model = m_modelObj.Get())
        model->GetTransform()->Rotate(delta);
}

void ModelView::AutoPosition()
{
    SceneObject* model = m_modelObj.Get();
    if (model == nullptr)
        return;
    float centre = 1.0f;
    float height = 1.5f;
    if (const auto* box = model->GetComponentInChildren<BoxCollider>())
    {
        centre = box->Center().y;
        height = box->Size().y * 1.5f * 0.5f;
    }
    SetOffset(Vector3(0.0f, -centre, height / std::tan(m_fov * std::numbers::pi_v<float> / 180.0f * 0.5f)));
    SetRotate(Vector3(0.0f, 180.0f, 0.0f));
}

void ModelView::SetLayer(SceneObject* obj, int layer, bool allChildren)
{
    if (obj == nullptr)
        return;
    for (Renderer* renderer : obj->GetComponentsInChildren<Renderer>(allChildren))
        renderer->GetSceneObject()->SetLayer(layer);
}

void ModelView::SetCameraAllowMSAA(bool allowed)
{
    m_cameraAllowMSAA = allowed;
    if (!m_modelViewList)
        return;
    for (const Handle<ModelView>& view : *m_modelViewList)
    {
        if (view.Get() != nullptr && view->m_camera.Get() != nullptr)
            view->m_camera->SetAllowMSAA(allowed);
    }
}

void ModelView::ClearStaticState()
{
    m_modelViewList.reset();
    m_newUIModelViewNodeFunc = nullptr;
}

void ModelView::OnEnable()
{
    if (SceneObject* node = m_UIModel.Get())
    {
        node->SetActive(true);
        TryInit();
    }
}

void ModelView::DisableHandling()
{
    if (SceneObject* node = m_UIModel.Get())
    {
        if (Camera* camera = m_camera.Get())
            camera->SetTargetTexture(nullptr);
        if (!m_bConfigModel)
        {
            if (RenderTexture* texture = m_renderTexture.Get())
                Object::DestroyImmediate(texture);
        }
        node->SetActive(false);
    }
}

void ModelView::OnDisable(DisableReason /*reason*/)
{
    DisableHandling();
}

void ModelView::OnDestroy()
{
    if (SceneObject* node = m_UIModel.Get())
    {
        SceneObject* model = m_modelObj.Get();
        if (model != nullptr && !m_isInstaniate && model->GetTransform()->Parent() == node->GetTransform())
        {
            model->GetTransform()->SetParent(nullptr, false);
            model->SetActive(false);
        }
        Object::Destroy(node);
        m_UIModel = Handle<SceneObject>();
        m_modelObj = Handle<SceneObject>();
        m_environment = Handle<SceneObject>();
    }
    if (RenderTexture* texture = m_renderTexture.Get())
        Object::DestroyImmediate(texture);
    if (RawImage* image = m_rawImage.Get())
        image->SetTexture(nullptr);
    if (m_modelViewList)
        std::erase_if(*m_modelViewList, [this](const Handle<ModelView>& view)
                      { return view.Get() == nullptr || view.Get() == this; });
}

void ModelView::Update()
{
    if (m_modelObj.Get() == nullptr || m_UIModel.Get() == nullptr)
        return;
    RenderTexture* texture = m_renderTexture.Get();
    Camera* camera = m_camera.Get();
    if (texture == nullptr || camera == nullptr)
        return;
    if (!texture->IsCreated())
    {
        texture->Create();
        camera->SetEnabled(false);
        camera->SetTargetTexture(nullptr);
    }
    else if (!camera->Enabled())
    {
        camera->SetEnabled(true);
        camera->SetTargetTexture(texture);
    }
}

} // namespace Ostrel::UI
