// The camera's matrices, its point conversions and the main-camera lookup.
#include "platform/canvas/Camera.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenPicture.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ostrel
{

namespace
{

// Half the view's height at distance 1 (perspective) or in world units
// (orthographic).
float HalfHeight(const Camera& camera)
{
    if (camera.Orthographic())
    {
        return camera.OrthographicSize();
    }
    // Dividing by 360 instead of 180 halves the angle while turning it into radians: 60 degrees
    // gives tan(30°), about 0.577.
    return std::tan(camera.FieldOfView() * std::numbers::pi_v<float> / 360.0f);
}

} // namespace

Camera::Camera()
{
    // The static's initialiser runs once, when the first camera is constructed, and hooks
    // RenderAll into the engine's frame.
    static const bool s_installed = []
    {
        Engine::Instance().SetRenderStep(&Camera::RenderAll);
        return true;
    }();
    (void)s_installed;
}

std::vector<Handle<Camera>>& Camera::EnabledCameras()
{
    // Never destroyed: cameras may still go while statics go away.
    static auto* s_enabled = new std::vector<Handle<Camera>>();
    return *s_enabled;
}

void Camera::OnEnable()
{
    EnabledCameras().emplace_back(this);
}

void Camera::OnDisable(DisableReason /*reason*/)
{
    // Entries whose camera is already gone are dropped along with this one.
    std::erase_if(EnabledCameras(), [this](const Handle<Camera>& camera)
                  { return camera.Get() == nullptr || camera.Get() == this; });
}

void Camera::RenderAll()
{
    // The sort below dereferences every handle, so those of vanished cameras must go first.
    std::erase_if(EnabledCameras(), [](const Handle<Camera>& camera) { return camera.Get() == nullptr; });
    // A copy is walked because callbacks can enable or disable cameras, which changes the shared
    // list. A camera enabled during the pass is first rendered by a later one.
    ScratchList<Handle<Camera>> order;
    order->assign(EnabledCameras().begin(), EnabledCameras().end());
    std::sort(order->begin(), order->end(),
              [](const Handle<Camera>& a, const Handle<Camera>& b)
              {
                  // Equal depths fall back to the instance id, since std::sort alone does not keep
                  // the order of equal elements.
                  if (a->Depth() != b->Depth())
                      return a->Depth() < b->Depth();
                  return a->GetInstanceId() < b->GetInstanceId();
              });
    for (const Handle<Camera>& camera : *order)
    {
        // A callback of an earlier camera may have switched this one off.
        if (camera.Get() != nullptr && camera->IsActiveAndEnabled())
            camera->Render();
    }
}

void Camera::Render()
{
    // A listener may destroy this camera, so the handle is what tells whether the members may
    // still be read after the callbacks.
    const Handle<Camera> self(this);
    ScratchList<Component*> found;
    // The listeners are collected before any is called, and held by handle, so callbacks may add
    // or remove components without upsetting either loop.
    GetSceneObject()->GetComponents(ComponentType::Of<Behaviour>(), *found);
    ScratchList<Handle<Behaviour>> listeners;
    // The query asked for Behaviour, which makes the static cast valid.
    for (Component* component : *found)
        listeners->emplace_back(static_cast<Behaviour*>(component));
    for (const Handle<Behaviour>& listener : *listeners)
    {
        if (listener.Get() != nullptr && listener->IsActiveAndEnabled())
            listener->OnPreRender();
    }
    // If a pre-render callback destroyed the camera, nothing is counted or drawn and no
    // OnPostRender is sent.
    if (self.Get() == nullptr)
        return;
    ++m_renderCount;
    m_lastRenderFrame = Time::FrameCount();
    // Without a skybox, a skybox clear is a clear to the background colour.
    ScreenPicture::DrawCamera(TargetTexture(),
                              m_clearFlags == CameraClearFlags::SolidColor ||
                                  m_clearFlags == CameraClearFlags::Skybox,
                              m_backgroundColor, m_cullingMask);
    // The same list is used again but each listener is tested afresh, so one switched off since
    // OnPreRender is passed over. The loop reads no member, so it can go on even if a callback
    // destroys the camera.
    for (const Handle<Behaviour>& listener : *listeners)
    {
        if (listener.Get() != nullptr && listener->IsActiveAndEnabled())
            listener->OnPostRender();
    }
}

Camera* Camera::Main()
{
    for (Camera* camera : Object::FindAllObjectsOfType<Camera>())
    {
        if (camera->IsActiveAndEnabled() && camera->GetSceneObject()->CompareTag("MainCamera"))
        {
            return camera;
        }
    }
    return nullptr;
}

float Camera::Aspect() const
{
    // The casts keep the division in floating point; 1920 / 1080 in integers would give 1.
    return m_aspect ? *m_aspect : static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

int Camera::PixelWidth() const
{
    const RenderTexture* target = TargetTexture();
    return target != nullptr ? target->Width() : Screen::Width();
}

int Camera::PixelHeight() const
{
    const RenderTexture* target = TargetTexture();
    return target != nullptr ? target->Height() : Screen::Height();
}

// Both forms map camera space, which looks down -z, to a depth of -1 at the near plane and +1 at
// the far plane. Only some entries are written, so the others must start at zero.
Matrix4x4 Camera::ProjectionMatrix() const
{
    const float n = m_nearClipPlane;
    const float f = m_farClipPlane;
    const float halfHeight = HalfHeight(*this);
    const float halfWidth = halfHeight * Aspect();
    Matrix4x4 m;
    if (m_orthographic)
    {
        m(0, 0) = 1.0f / halfWidth;
        m(1, 1) = 1.0f / halfHeight;
        m(2, 2) = -2.0f / (f - n);
        m(2, 3) = -(f + n) / (f - n);
        m(3, 3) = 1.0f;
    }
    else
    {
        m(0, 0) = 1.0f / halfWidth;
        m(1, 1) = 1.0f / halfHeight;
        m(2, 2) = -(f + n) / (f - n);
        m(2, 3) = -2.0f * f * n / (f - n);
        // Makes the clip w equal to -z, the distance in front of the camera, so that dividing by w
        // shrinks far things.
        m(3, 2) = -1.0f;
    }
    return m;
}

Matrix4x4 Camera::WorldToCameraMatrix() const
{
    const Transform* transform = GetTransform();
    // The inverse uses a scale of one, so the scale of the camera's object has no effect on the
    // view. The flip is applied last and turns the transform's +z forward into camera space's -z.
    return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) *
           Matrix4x4::TRS(transform->Position(), transform->Rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::CameraToWorldMatrix() const
{
    return WorldToCameraMatrix().Inverse();
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const
{
    const Vector3 local = WorldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = ProjectionMatrix() * Vector4(local.x, local.y, local.z, 1.0f);
    // In perspective w is 0 for a point in the camera's own plane; 1 stands in to avoid dividing
    // by zero.
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    // Clip coordinates of -1..1 become 0..1, so the centre of the view lands on 0.5.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const
{
    const float halfHeight = HalfHeight(*this);
    // In perspective the visible area grows with distance, in orthographic it does not. With a 60
    // degree field of view, viewport y 1 at distance 10 lies about 5.77 above the centre.
    const float scale = m_orthographic ? halfHeight : halfHeight * viewport.z;
    const Vector3 local{(viewport.x * 2.0f - 1.0f) * scale * Aspect(), (viewport.y * 2.0f - 1.0f) * scale,
                        -viewport.z};
    return CameraToWorldMatrix().MultiplyPoint3x4(local);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const
{
    // The z passes through unchanged because it is a distance, not a pixel coordinate; the inverse
    // conversion does the same.
    return {screen.x / static_cast<float>(PixelWidth()), screen.y / static_cast<float>(PixelHeight()),
            screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const
{
    return {viewport.x * static_cast<float>(PixelWidth()), viewport.y * static_cast<float>(PixelHeight()),
            viewport.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const
{
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const
{
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const
{
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const
{
    // The caller's z is replaced by the near distance, so the ray starts on the near plane.
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, m_nearClipPlane});
    const Transform* transform = GetTransform();
    // In perspective this is the offset from the camera to the near-plane point, so its length
    // varies with the near distance and is not 1.
    const Vector3 direction =
        m_orthographic ? transform->Rotation() * Vector3(0.0f, 0.0f, 1.0f) : origin - transform->Position();
    return {origin, direction};
}

} // namespace Ostrel
