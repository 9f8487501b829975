// ModelView: a model shown inside a UI element. The view owns a camera on a
// node far below the game world (made by the node factory the start-up
// installs, ModelViewManager::GetNewUIModelNode), renders the model standing
// on that node into a render texture of the element's size and shows it in
// the raw image of its own object. Models and environments given to it are
// put on the UI-model layer; those it cloned it also destroys. A render
// texture whose contents the device lost is made again in the next update.
// A head-icon capture waits for the end of the request's frame, renders into
// a capture texture of the element's size times the level that frame, and
// answers in the next frame's update with that texture; a capture superseded,
// cancelled, without a model or whose texture cannot be made (zero size,
// level below 1, a side over the device's limit) answers null. Main thread
// only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"

#include <functional>
#include <memory>
#include <vector>

namespace Ostrel
{
class Camera;
class RenderTexture;
class Texture2D;
} // namespace Ostrel

namespace Ostrel::UI
{

class RawImage;

class ModelView : public Behaviour
{
public:
    // Gets the captured texture, or null.
    using CaptureCallback = std::function<void(Texture2D*)>;

    ModelView() = default;

    // Makes the node of a new view; without one a bare object is the node.
    static inline std::function<SceneObject*()> m_newUIModelViewNodeFunc;

    const Vector3& Offset() const { return m_offset; }
    // The camera stands at minus the offset in the node.
    void SetOffset(const Vector3& offset);
    const Vector3& Rotate() const { return m_rotate; }
    // The shown model's local Euler angles.
    void SetRotate(const Vector3& rotate);
    float FOV() const { return m_fov; }
    // Switches the camera to perspective.
    void SetFOV(float fov);
    float Size() const { return m_Size; }
    // Switches the camera to orthographic.
    void SetSize(float size);
    Camera* ViewCamera() const { return m_camera.Get(); }
    SceneObject* UIModel() const { return m_UIModel.Get(); }
    SceneObject* ModelObj() const { return m_modelObj.Get(); }
    // Another object: SetModelObj(model, true); the same one does nothing.
    void SetModelObjProperty(SceneObject* model);
    SceneObject* EnvironmentObj() const { return m_environment.Get(); }
    void SetEnvironmentObjProperty(SceneObject* env);
    bool ConfigModel() const { return m_bConfigModel; }
    // True adds the tuning panel when the object has none and points it here.
    void SetConfigModel(bool configModel);
    RenderTexture* GetRenderTexture() const { return m_renderTexture.Get(); }

    // Null removes the shown model. bInstantiate shows a clone, which the
    // view destroys; otherwise the model stays the caller's.
    void SetModelObj(SceneObject* model, bool bInstantiate);
    // Null removes the environment; it is placed turned round, not activated.
    void SetEnvironment(SceneObject* env, bool bInstantiate);
    // Turns a shown model about its own axes.
    void RotateModel(const Vector3& delta);
    // Frames the model by its box collider (none: centre 1, height 1.5).
    void AutoPosition();

    // Perspective with the field of view, or orthographic with the size.
    void CaptureHeadIcon(const Vector3& retOffset, const Vector3& retRotate, float fov, int level,
                         bool destroyUIModelAfterCapture, bool bCacheHeadicon,
                         CaptureCallback onCaptureFinish);
    void CaptureHeadIconOrth(const Vector3& retOffset, const Vector3& retRotate, float size, int level,
                             bool destroyUIModelAfterCapture, bool bCacheHeadicon,
                             CaptureCallback onCaptureFinish);
    // A waiting or running capture answers null.
    void CancelCurCapturing();
    // A new readable copy (the caller's) of the render texture the raw image
    // shows, null when it shows nothing; throws std::bad_cast when it shows
    // a texture that is not a render texture.
    Texture2D* GetTexture2dFromHeadIcon();
    Texture2D* CapturedTexture() const { return m_capturedTexture.Get(); }
    bool IsCapturing() const { return m_preCapturingHeadicon || m_capturingHeadicon; }

    // The layer of the scene object of every renderer below obj (inactive
    // ones only with allChildren).
    static void SetLayer(SceneObject* obj, int layer, bool allChildren);
    // For the cameras of every live view and of views made later.
    static void SetCameraAllowMSAA(bool allowed);
    // Forgets the view list and the node factory; the multi-sample flag
    // stays.
    static void ClearStaticState();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    void FindRawImage();
    void TryInit();
    void ClearModel();
    void DisableHandling();
    void RequestCapture(bool orthographic, const Vector3& retOffset, const Vector3& retRotate,
                        float fovOrSize, int level, bool destroyUIModelAfterCapture, bool bCacheHeadicon,
                        CaptureCallback callback);
    void StartCapture(bool orthographic, const Vector3& retOffset, const Vector3& retRotate, float fovOrSize,
                      int level, bool destroyUIModelAfterCapture, bool bCacheHeadicon);
    void FinishCapture();
    // Calls the waiting callback, if any, once, and forgets it.
    void Answer(Texture2D* texture);

    Handle<RenderTexture> m_renderTexture;
    Handle<Texture2D> m_capturedTexture;
    Handle<RawImage> m_rawImage;
    Handle<SceneObject> m_UIModel;
    Handle<Camera> m_camera;
    Handle<SceneObject> m_modelObj;
    bool m_isInstaniate = true;
    Handle<SceneObject> m_environment;
    bool m_isEnvInstaniate = true;
    Vector3 m_offset;
    Vector3 m_rotate;
    float m_fov = 60.0f;
    float m_Size = 1.5f;
    bool m_bConfigModel = true;
    bool m_preCapturingHeadicon = false;
    bool m_capturingHeadicon = false;
    Handle<RenderTexture> m_headiconRenderTexture;
    std::function<void()> m_PreCaptureHeadIconAction;
    std::function<void()> m_LateCaptureHeadIconAction;
    CaptureCallback m_OnCaptureFinishCallback;

    static inline bool m_cameraAllowMSAA = true;
    static inline std::unique_ptr<std::vector<Handle<ModelView>>> m_modelViewList;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::ModelView);
