// Model views: the node, camera and render texture of a model in the UI.
#include "ui/ModelView.h"

#include "anim/AnimatorOverriderHelper.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Collider.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "ui/ModelViewConfigModel.h"
#include "ui/ModelViewManager.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <typeinfo>

namespace Ostrel::UI
{

namespace
{

// The bool exists for its initialiser, which registers the reset while static objects are being
// set up. Nothing reads it.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&ModelView::ClearStaticState);

// A mask with one bit set, so a view's camera draws only objects on the UI-model layer. A model or
// environment that did not go through SetLayer would be missing from the picture.
constexpr int kCullingMask = 1 << ModelViewManager::kUIModelLayer;

// Overwrites the whole local transform. Callers parent with false, which keeps the old local
// values, so without this an object would bring the position and scale of its former place into
// the view.
void Place(Transform* transform, const Vector3& localEuler)
{
    transform->SetLocalPosition(Vector3::Zero());
    transform->SetLocalEulerAngles(localEuler);
    transform->SetLocalScale(Vector3::One());
}

} // namespace

// The value is kept even without a camera, and TryInit applies it when it makes one. The sign is
// reversed: an offset of (0, -1, 3) puts the camera at (0, 1, -3), which moves the model the
// opposite way in the picture.
void ModelView::SetOffset(const Vector3& offset)
{
    m_offset = offset;
    if (Camera* camera = m_camera.Get())
        camera->GetTransform()->SetLocalPosition(-offset);
}

// Kept for models shown later too, since SetModelObj places each new model with m_rotate.
void ModelView::SetRotate(const Vector3& rotate)
{
    m_rotate = rotate;
    if (SceneObject* model = m_modelObj.Get())
        model->GetTransform()->SetLocalEulerAngles(rotate);
}

// The projection follows whichever of SetFOV and SetSize last ran with a camera present. Without a
// camera only the number is stored.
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
    // Compares with the object on show, which after a cloning call is the clone and not the object
    // it was made from. Null while nothing is shown compares equal and does nothing.
    if (model != m_modelObj.Get())
        SetModelObj(model, true);
}

void ModelView::SetEnvironmentObjProperty(SceneObject* env)
{
    if (env != m_environment.Get())
        SetEnvironment(env, true);
}

void ModelView::SetConfigModel(bool configModel)
{
    // The flag does more than open the panel: DisableHandling keeps the render texture while it is
    // true. Setting it to false leaves a panel that was already added in place.
    m_bConfigModel = configModel;
    if (!configModel)
        return;
    auto* panel = GetSceneObject()->GetComponent<ModelViewConfigModel>();
    if (panel == nullptr)
        panel = GetSceneObject()->AddComponent<ModelViewConfigModel>();
    panel->SetOutter(this);
}

// Afterwards m_rawImage is set, because an image is added when the object has none. TryInit relies
// on this and uses the image without a further check.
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
    // Hidden until TryInit has a texture for it, since an image without one would draw as a plain
    // rectangle.
    m_rawImage->SetEnabled(false);
    // Made on demand because ClearStaticState may have dropped the list. It holds handles and not
    // pointers, so an entry whose view is gone reads as null and can be skipped.
    if (!m_modelViewList)
        m_modelViewList = std::make_unique<std::vector<Handle<ModelView>>>();
    m_modelViewList->emplace_back(this);
}

// Makes whatever is absent and leaves the rest, so it can be called before every use: from
// SetModelObj, SetEnvironment, OnEnable and StartCapture. The order matters: the camera needs the
// node as its parent, and both the image and the camera need the texture.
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
            // The size is taken once, when the texture is made; an existing texture keeps its size
            // if the element changes later. Fractions are cut off, so a width of 256.9 gives 256
            // pixels.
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
    // Fills an empty image only. A texture it already shows, such as a finished capture, stays
    // there.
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
        // Clearing to a colour with zero alpha leaves the texture transparent wherever the model
        // does not cover it, so the UI behind can show through.
        camera->SetClearFlags(CameraClearFlags::SolidColor);
        // Only what stands between 0.2 and 10 units in front of the camera is drawn, which limits
        // the offsets that make sense.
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
    // Done on every call and not just for a new camera, because DisableHandling and the end of a
    // capture both take the target away.
    m_camera->SetTargetTexture(m_renderTexture.Get());
}

// m_isInstaniate must still describe the old model here. A clone is destroyed; a borrowed model is
// hidden and taken off the node, so that destroying the node later does not take the caller's
// object with it.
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
    // TryInit can run the node factory, and ClearModel destroys the shown clone, which may be the
    // very object passed in. The handle shows whether the argument is still alive after both.
    const Handle<SceneObject> given(model);
    TryInit();
    ClearModel();
    if (given.Get() == nullptr)
        return;
    if (bInstantiate)
        model = AnimatorOverriderHelper::CloneModel(model);
    // A failed clone leaves the view empty, since the old model has already been cleared.
    if (model == nullptr)
        return;
    m_modelObj = model;
    // Set only after ClearModel has used the flag for the previous model.
    m_isInstaniate = bInstantiate;
    // Inactive renderers are included, so parts switched on later are on the camera's layer as
    // well.
    SetLayer(model, ModelViewManager::kUIModelLayer, true);
    model->SetActive(true);
    model->GetTransform()->SetParent(m_UIModel->GetTransform(), false);
    Place(model->GetTransform(), m_rotate);
    // TryInit has just set up rendering, which an inactive view must not keep running. This hides
    // the node again, and OnEnable brings it back. It also answers a waiting capture with null.
    if (!IsActiveAndEnabled())
        DisableHandling();
}

void ModelView::SetEnvironment(SceneObject* env, bool bInstantiate)
{
    if (SceneObject* old = m_environment.Get())
    {
        // The flag still belongs to the old environment at this point; it is overwritten further
        // down, once the new one is in place.
        if (m_isEnvInstaniate)
            Object::Destroy(old);
        else
            old->SetActive(false);
    }
    m_environment = Handle<SceneObject>();
    if (env == nullptr)
        return;
    // Guards against the node factory in TryInit destroying the argument, as in SetModelObj.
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
    // Half a turn about the vertical axis, the same angle AutoPosition gives the model. m_rotate
    // has no influence on the environment.
    Place(env->GetTransform(), Vector3(0.0f, 180.0f, 0.0f));
}

// Turns the transform but leaves m_rotate alone, so the next SetRotate or SetModelObj replaces the
// accumulated turn.
void ModelView::RotateModel(const Vector3& delta)
{
    if (SceneObject* model = m_modelObj.Get())
        model->GetTransform()->Rotate(delta);
}

// Picks a distance at which the model fits the field of view with some room to spare. It uses
// m_fov, which must lie between 0 and 180 degrees for the tangent to give a usable distance, and
// does not change the camera's projection.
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
        // Half the box height with a margin of one half: a box 2 high gives 1.5, the same as the
        // default used without a collider.
        height = box->Size().y * 1.5f * 0.5f;
    }
    // Distance is half the visible height over the tangent of half the angle. With centre 1,
    // height 1.5 and 60 degrees it is 1.5 / 0.577, about 2.6, so the camera stands at (0, 1,
    // -2.6). It sees 1.5 up and down from the centre, and a box 2 high fills two thirds of the
    // picture.
    SetOffset(Vector3(0.0f, -centre, height / std::tan(m_fov * std::numbers::pi_v<float> / 180.0f * 0.5f)));
    SetRotate(Vector3(0.0f, 180.0f, 0.0f));
}

void ModelView::SetLayer(SceneObject* obj, int layer, bool allChildren)
{
    if (obj == nullptr)
        return;
    // Works per renderer: an object in the hierarchy that has no renderer of its own keeps its
    // layer.
    for (Renderer* renderer : obj->GetComponentsInChildren<Renderer>(allChildren))
        renderer->GetSceneObject()->SetLayer(layer);
}

void ModelView::SetCameraAllowMSAA(bool allowed)
{
    // Stored before the list is looked at, because TryInit reads it for new cameras even when
    // there is no list yet.
    m_cameraAllowMSAA = allowed;
    if (!m_modelViewList)
        return;
    for (const Handle<ModelView>& view : *m_modelViewList)
    {
        if (view.Get() != nullptr && view->m_camera.Get() != nullptr)
            view->m_camera->SetAllowMSAA(allowed);
    }
}

// Later views still work: Awake makes a new list, and TryInit falls back to a bare object without
// a factory.
void ModelView::ClearStaticState()
{
    m_modelViewList.reset();
    m_newUIModelViewNodeFunc = nullptr;
}

void ModelView::OnEnable()
{
    // A view that was never given a model has no node and stays unbuilt. For the others TryInit
    // replaces the render texture released on disabling and gives the camera its target again.
    if (SceneObject* node = m_UIModel.Get())
    {
        node->SetActive(true);
        TryInit();
    }
}

void ModelView::CaptureHeadIcon(const Vector3& retOffset, const Vector3& retRotate, float fov, int level,
                                bool destroyUIModelAfterCapture, bool bCacheHeadicon,
                                CaptureCallback onCaptureFinish)
{
    RequestCapture(false, retOffset, retRotate, fov, level, destroyUIModelAfterCapture, bCacheHeadicon,
                   std::move(onCaptureFinish));
}

void ModelView::CaptureHeadIconOrth(const Vector3& retOffset, const Vector3& retRotate, float size, int level,
                                    bool destroyUIModelAfterCapture, bool bCacheHeadicon,
                                    CaptureCallback onCaptureFinish)
{
    RequestCapture(true, retOffset, retRotate, size, level, destroyUIModelAfterCapture, bCacheHeadicon,
                   std::move(onCaptureFinish));
}

// The callback is moved out before it is called, so it runs at most once and may itself request a
// capture without its new callback being wiped afterwards. The explicit null is needed because a
// moved-from std::function has an unspecified value.
void ModelView::Answer(Texture2D* texture)
{
    CaptureCallback callback = std::move(m_OnCaptureFinishCallback);
    m_OnCaptureFinishCallback = nullptr;
    if (callback)
        callback(texture);
}

void ModelView::RequestCapture(bool orthographic, const Vector3& retOffset, const Vector3& retRotate,
                               float fovOrSize, int level, bool destroyUIModelAfterCapture,
                               bool bCacheHeadicon, CaptureCallback callback)
{
    // The superseded request gets its null before its callback is replaced; otherwise its caller
    // would never hear back.
    if (IsCapturing())
        Answer(nullptr);
    m_OnCaptureFinishCallback = std::move(callback);
    m_preCapturingHeadicon = true;
    // Stops the next Update from finishing the superseded capture as if it were this one.
    m_capturingHeadicon = false;
    m_LateCaptureHeadIconAction = nullptr;
    // Runs later, from LateUpdate, so the arguments are copied into the closure; references to the
    // caller's vectors could be dead by then. It also holds this, which is why OnDestroy drops it.
    m_PreCaptureHeadIconAction = [this, orthographic, retOffset, retRotate, fovOrSize, level,
                                  destroyUIModelAfterCapture, bCacheHeadicon]
    {
        StartCapture(orthographic, retOffset, retRotate, fovOrSize, level, destroyUIModelAfterCapture,
                     bCacheHeadicon);
    };
}

void ModelView::StartCapture(bool orthographic, const Vector3& retOffset, const Vector3& retRotate,
                             float fovOrSize, int level, bool destroyUIModelAfterCapture, bool bCacheHeadicon)
{
    m_preCapturingHeadicon = false;
    TryInit();
    const auto* rect = dynamic_cast<const RectLayoutTransform*>(GetTransform());
    // A missing model is reported at this stage and not at the request, so a model set between the
    // request and LateUpdate is still captured. Both flags are false here, so answering ends the
    // capture.
    if (m_modelObj.Get() == nullptr || rect == nullptr)
    {
        Answer(nullptr);
        return;
    }
    // These go through the ordinary setters, so the capture's offset, rotation and projection
    // remain the view's settings afterwards.
    SetOffset(retOffset);
    SetRotate(retRotate);
    if (orthographic)
        SetSize(fovOrSize);
    else
        SetFOV(fovOrSize);

    // A texture the device cannot make answers null.
    const std::int64_t width = static_cast<std::int64_t>(rect->GetRect().width) * level;
    // The side is cut to a whole number before it is multiplied: 128.5 at level 2 gives 256, not
    // 257. The product is computed in 64 bits so that a large level is caught by the range check
    // instead of overflowing an int.
    const std::int64_t height = static_cast<std::int64_t>(rect->GetRect().height) * level;
    // Must come before the casts to int and the texture's creation below, which depend on these
    // limits.
    if (level < 1 || width <= 0 || height <= 0 || width > RenderTexture::kMaxSide ||
        height > RenderTexture::kMaxSide)
    {
        Answer(nullptr);
        return;
    }
    // FinishCapture hands its texture over and clears this handle, so a texture found here is left
    // from a capture that never finished. It is drawn into again if the size matches and replaced
    // if not.
    RenderTexture* target = m_headiconRenderTexture.Get();
    if (target == nullptr || target->Width() != width || target->Height() != height)
    {
        if (target != nullptr)
            Object::DestroyImmediate(target);
        target = RenderTexture::New(static_cast<int>(width), static_cast<int>(height), 16,
                                    RenderTextureFormat::ARGB32, RenderTextureReadWrite::Default);
        target->SetName("ModelView_CapturedRenderTexture");
        target->Create();
        m_headiconRenderTexture = target;
    }
    m_camera->SetTargetTexture(target);
    // Set during LateUpdate, after this frame's Update has run. The next Update therefore sees it
    // only once the camera has had a frame to render into the target.
    m_capturingHeadicon = true;
    m_LateCaptureHeadIconAction = [this, destroyUIModelAfterCapture, bCacheHeadicon]
    {
        m_capturingHeadicon = false;
        // Read before the handle may be dropped, since the answer needs it. With bCacheHeadicon
        // the view lets go of the texture and the receiver must look after it; without it the view
        // destroys the texture at the next finished capture or in OnDestroy.
        Texture2D* result = m_capturedTexture.Get();
        if (bCacheHeadicon)
            m_capturedTexture = Handle<Texture2D>();
        if (Camera* camera = m_camera.Get())
            camera->SetTargetTexture(nullptr);
        if (destroyUIModelAfterCapture)
        {
            SceneObject* node = m_UIModel.Get();
            SceneObject* model = m_modelObj.Get();
            // A borrowed model still standing on the node is detached first, or it would be
            // destroyed along with the node. A clone is left there to go with it.
            if (model != nullptr && !m_isInstaniate && node != nullptr &&
                model->GetTransform()->Parent() == node->GetTransform())
            {
                model->GetTransform()->SetParent(nullptr, false);
                model->SetActive(false);
            }
            m_modelObj = Handle<SceneObject>();
            if (node != nullptr)
                Object::Destroy(node);
            // All of this is forgotten before Answer, so a callback that sets a new model makes
            // TryInit build a fresh node and camera instead of using the ones being destroyed.
            m_UIModel = Handle<SceneObject>();
            m_camera = Handle<Camera>();
            m_environment = Handle<SceneObject>();
        }
        Answer(result);
    };
    if (m_rawImage.Get() == nullptr)
        FindRawImage();
}

void ModelView::FinishCapture()
{
    // A capture before that the view still owns would be lost otherwise.
    if (Texture2D* old = m_capturedTexture.Get(); old != nullptr && old != m_headiconRenderTexture.Get())
        Ostrel::DestroyImmediate(old, true);
    // Ownership passes from the capture target to the captured texture. This has to precede the
    // late action, which reads its result from m_capturedTexture.
    m_capturedTexture = m_headiconRenderTexture.Get();
    if (RawImage* image = m_rawImage.Get())
    {
        image->SetTexture(m_capturedTexture.Get());
        image->SetEnabled(true);
    }
    if (Camera* camera = m_camera.Get())
        camera->SetTargetTexture(nullptr);
    // Without this the next capture of the same size would reuse the target and draw over the
    // picture just delivered.
    m_headiconRenderTexture = Handle<RenderTexture>();
    // Run from a local copy: the late action calls the user's callback, and a capture requested
    // there assigns m_LateCaptureHeadIconAction, which would destroy the closure while it is
    // running.
    std::function<void()> late = std::move(m_LateCaptureHeadIconAction);
    m_LateCaptureHeadIconAction = nullptr;
    if (late)
        late();
}

// With no capture under way there is no callback to call, so DisableHandling can call this freely.
// A capture texture already made is kept for the next request.
void ModelView::CancelCurCapturing()
{
    Answer(nullptr);
    m_preCapturingHeadicon = false;
    m_capturingHeadicon = false;
    m_PreCaptureHeadIconAction = nullptr;
    m_LateCaptureHeadIconAction = nullptr;
}

Texture2D* ModelView::GetTexture2dFromHeadIcon()
{
    const RawImage* image = m_rawImage.Get();
    if (image == nullptr || image->GetTexture() == nullptr)
        return nullptr;
    // The cast is to a reference, so a texture of another kind throws instead of yielding null.
    auto& source = dynamic_cast<RenderTexture&>(*image->GetTexture());
    // ReadPixels reads from the active render texture, so the source is made active for the copy
    // and the previous one is put back for whatever else was using it.
    RenderTexture* previous = RenderTexture::Active();
    RenderTexture::SetActive(&source);
    Texture2D* copy = Texture2D::Create(source.Width(), source.Height(), TextureFormat::ARGB32, false);
    copy->ReadPixels(
        Rect(0.0f, 0.0f, static_cast<float>(source.Width()), static_cast<float>(source.Height())), 0, 0);
    // ReadPixels fills the copy's pixels on the CPU side; Apply sends them to the graphics device.
    copy->Apply();
    RenderTexture::SetActive(previous);
    return copy;
}

void ModelView::LateUpdate()
{
    // Moved out before running, since StartCapture may answer null straight away and the callback
    // may request another capture. That request then stays in the member and waits for the next
    // LateUpdate.
    std::function<void()> pre = std::move(m_PreCaptureHeadIconAction);
    m_PreCaptureHeadIconAction = nullptr;
    if (pre)
        pre();
}

// Pauses the view without dismantling it: node, camera and model stay, but the node is inactive.
// Called on disabling and by SetModelObj when the view is not active.
void ModelView::DisableHandling()
{
    if (SceneObject* node = m_UIModel.Get())
    {
        // The camera lets go of the texture before it is destroyed.
        if (Camera* camera = m_camera.Get())
            camera->SetTargetTexture(nullptr);
        // The handle is not cleared after the texture is destroyed; TryInit counts on it reading
        // null to make a new one.
        if (!m_bConfigModel)
        {
            if (RenderTexture* texture = m_renderTexture.Get())
                Object::DestroyImmediate(texture);
        }
        node->SetActive(false);
    }
    CancelCurCapturing();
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
        // As after a capture, a borrowed model is taken off the node so that it outlives the view.
        // Its parent is checked because the caller may have moved it elsewhere meanwhile.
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
    // Null when a capture with bCacheHeadicon gave the texture away, so that one is left to its
    // receiver.
    if (Texture2D* captured = m_capturedTexture.Get())
        Ostrel::DestroyImmediate(captured, true);
    if (RenderTexture* target = m_headiconRenderTexture.Get())
        Object::DestroyImmediate(target);
    if (RawImage* image = m_rawImage.Get())
        image->SetTexture(nullptr);
    // Dropped without being called. The two actions hold this and must not outlive the view.
    m_OnCaptureFinishCallback = nullptr;
    m_PreCaptureHeadIconAction = nullptr;
    m_LateCaptureHeadIconAction = nullptr;
    // Dead entries are swept out along with this view's own. The list itself may be gone after
    // ClearStaticState.
    if (m_modelViewList)
        std::erase_if(*m_modelViewList, [this](const Handle<ModelView>& view)
                      { return view.Get() == nullptr || view.Get() == this; });
}

void ModelView::Update()
{
    if (m_modelObj.Get() == nullptr || m_UIModel.Get() == nullptr)
        return;
    // Checked before the view's own texture, because a capture renders into a separate target and
    // can finish without it.
    if (m_capturingHeadicon)
    {
        FinishCapture();
        return;
    }
    RenderTexture* texture = m_renderTexture.Get();
    Camera* camera = m_camera.Get();
    if (texture == nullptr || camera == nullptr)
        return;
    // Recovery takes two updates. This one makes the texture again and switches the camera off;
    // the next finds the texture created and the camera disabled, and connects them again in the
    // branch below.
    if (!texture->IsCreated())
    {
        texture->Create();
        camera->SetEnabled(false);
        camera->SetTargetTexture(nullptr);
    }
    else if (!camera->Enabled() && !m_capturingHeadicon)
    {
        camera->SetEnabled(true);
        camera->SetTargetTexture(texture);
    }
}

} // namespace Ostrel::UI

namespace
{

using Ostrel::Texture2D;
using Ostrel::Vector3;
using Ostrel::UI::ModelView;

// The Lua function at index (any value: only a function is called) as a
// capture callback: called once through the Lua state it came from, with the
// texture or nil; forgotten unused when that state was replaced.
ModelView::CaptureCallback LuaCallback(lua_State* L, int index)
{
    LuaDLL::lua_pushvalue(L, index);
    std::shared_ptr<LuaRegistryRef> ref = LuaRegistryRef::CreateRef(L);
    // The reference is shared because std::function needs a copyable closure; it is released with
    // the last copy, whether or not the callback was called.
    return [ref](Texture2D* texture)
    {
        lua_State* state = wLua::Current();
        if (state == nullptr || !ref->BelongsTo(state))
            return;
        ref->PushValue(state);
        // Anything but a function is popped and ignored, so scripts may pass nil when they want no
        // answer. The pop keeps the Lua stack balanced.
        if (LuaDLL::lua_type(state, -1) != LUA_TFUNCTION)
        {
            LuaDLL::lua_pop(state, 1);
            return;
        }
        if (texture != nullptr)
            LuaStatic::AddSceneObject2Lua(state, texture);
        else
            LuaDLL::lua_pushnil(state);
        LuaState::Call(state, 1, 0);
    };
}

// CaptureHeadIcon / CaptureHeadIconOrth(view, retOffset, retRotate,
// fovOrSize, level, destroyUIModelAfterCapture, bCacheHeadicon, callback).
template <bool Orthographic> int CaptureFromLua(lua_State* L)
{
    ModelView& view = LuaStatic::CheckRequiredObj<ModelView>(L, 1);
    const Vector3 offset = LuaStatic::ReadVector3FromLua(L, 2);
    const Vector3 rotate = LuaStatic::ReadVector3FromLua(L, 3);
    const float fovOrSize = LuaDLL::luaL_checkfloat(L, 4);
    const int level = LuaDLL::luaL_checkinteger(L, 5);
    const bool destroyAfter = LuaDLL::lua_toboolean(L, 6);
    const bool cache = LuaDLL::lua_toboolean(L, 7);
    // Makes the stack exactly eight long: an omitted callback becomes nil, which LuaCallback
    // accepts, and extra arguments are dropped.
    LuaDLL::lua_settop(L, 8);
    if constexpr (Orthographic)
        view.CaptureHeadIconOrth(offset, rotate, fovOrSize, level, destroyAfter, cache, LuaCallback(L, 8));
    else
        view.CaptureHeadIcon(offset, rotate, fovOrSize, level, destroyAfter, cache, LuaCallback(L, 8));
    return 0;
}

// SetLayer as scripts call it: the object is needed.
void SetLayerFromLua(Ostrel::SceneObject* obj, int layer, bool allChildren)
{
    // The C++ SetLayer quietly ignores null; a script gets an error naming argument 1 and the
    // expected type instead.
    if (obj == nullptr)
        throw LuaArgError(1, std::string(TypeOf<Ostrel::SceneObject>().FullName()),
                          LuaArgError::Kind::ExpectedType);
    ModelView::SetLayer(obj, layer, allChildren);
}

} // namespace

// A nullptr setter makes a property read-only, as for viewCamera and UIModel, which the view
// manages itself. The two captures are bound as plain Lua functions because their last argument is
// a Lua callback, which CaptureFromLua wraps.
KT_BIND_CLASS(
    ModelView, Ostrel::Behaviour, "Ostrel.UI.ModelView", true,
    LuaBind::Property<&ModelView::Offset, &ModelView::SetOffset>("offset"),
    LuaBind::Property<&ModelView::Rotate, &ModelView::SetRotate>("rotate"),
    LuaBind::Property<&ModelView::FOV, &ModelView::SetFOV>("FOV"),
    LuaBind::Property<&ModelView::Size, &ModelView::SetSize>("Size"),
    LuaBind::Property<&ModelView::ViewCamera, nullptr>("viewCamera"),
    LuaBind::Property<&ModelView::UIModel, nullptr>("UIModel"),
    LuaBind::Property<&ModelView::ModelObj, &ModelView::SetModelObjProperty>("modelObj"),
    LuaBind::Property<&ModelView::EnvironmentObj, &ModelView::SetEnvironmentObjProperty>("environmentObj"),
    LuaBind::Property<&ModelView::ConfigModel, &ModelView::SetConfigModel>("configModel"),
    LuaBind::Method<&ModelView::SetModelObj>("SetModelObj"),
    LuaBind::Method<&ModelView::SetEnvironment>("SetEnvironment"),
    LuaBind::Method<&ModelView::RotateModel>("RotateModel"),
    LuaBind::Method<&ModelView::AutoPosition>("AutoPosition"),
    LuaBind::Function("CaptureHeadIcon", &LuaCFunction<&CaptureFromLua<false>>),
    LuaBind::Function("CaptureHeadIconOrth", &LuaCFunction<&CaptureFromLua<true>>),
    LuaBind::Method<&ModelView::CancelCurCapturing>("CancelCurCapturing"),
    LuaBind::Method<&ModelView::GetTexture2dFromHeadIcon>("GetTexture2dFromHeadIcon"),
    LuaBind::StaticMethod<&SetLayerFromLua>("SetLayer"),
    LuaBind::StaticMethod<&ModelView::SetCameraAllowMSAA>("SetCameraAllowMSAA"),
    LuaBind::StaticMethod<&ModelView::ClearStaticState>("ClearStaticState"));
