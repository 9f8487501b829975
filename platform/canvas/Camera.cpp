// The camera's matrices, its point conversions, the main-camera lookup, the
// frame's renders with their handlers and image effects.
#include "platform/canvas/Camera.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"
#include "platform/engine/Screen.h"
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
    return std::tan(camera.FieldOfView() * std::numbers::pi_v<float> / 360.0f);
}

struct PreRenderHandler
{
    int id;
    Handle<Object> owner;
    std::function<void(Camera&)> call;
};

struct PreRenderHandlers
{
    std::vector<PreRenderHandler> list;
    int nextId = 1;
    // Calls under way: removals then only clear the entry.
    int depth = 0;
};

PreRenderHandlers& Handlers()
{
    // Never destroyed: cameras may still render while statics go away.
    static auto* s_handlers = new PreRenderHandlers();
    return *s_handlers;
}

void CallPreRenderHandlers(Camera& camera)
{
    PreRenderHandlers& handlers = Handlers();
    const Handle<Camera> self(&camera);
    ++handlers.depth;
    // Handlers added meanwhile wait for the next camera.
    const std::size_t count = handlers.list.size();
    for (std::size_t i = 0; i < count && self.Get() != nullptr; ++i)
    {
        const PreRenderHandler& handler = handlers.list[i];
        if (handler.id == 0 || handler.owner.Get() == nullptr)
            continue;
        // A copy: the entry may move when a handler adds another.
        const std::function<void(Camera&)> call = handler.call;
        Lifecycle::Invoke([&call, &camera] { call(camera); });
    }
    --handlers.depth;
    if (handlers.depth == 0)
        std::erase_if(handlers.list, [](const PreRenderHandler& handler)
                      { return handler.id == 0 || handler.owner.Get() == nullptr; });
}

} // namespace

Camera::Camera()
{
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
    std::erase_if(EnabledCameras(), [this](const Handle<Camera>& camera)
                  { return camera.Get() == nullptr || camera.Get() == this; });
}

void Camera::RenderAll()
{
    Graphics::ClearRecords();
    std::erase_if(EnabledCameras(), [](const Handle<Camera>& camera) { return camera.Get() == nullptr; });
    ScratchList<Handle<Camera>> order;
    order->assign(EnabledCameras().begin(), EnabledCameras().end());
    std::sort(order->begin(), order->end(),
              [](const Handle<Camera>& a, const Handle<Camera>& b)
              {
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
    RenderNow(nullptr, {});
}

void Camera::RenderWithShader(const Shader* shader, std::string_view replacementTag)
{
    RenderNow(shader, replacementTag);
}

void Camera::RenderNow(const Shader* replacement, std::string_view tag)
{
    const Handle<Camera> self(this);
    CallPreRenderHandlers(*this);
    if (self.Get() == nullptr)
        return;
    ScratchList<Component*> found;
    GetSceneObject()->GetComponents(ComponentType::Of<Behaviour>(), *found);
    ScratchList<Handle<Behaviour>> listeners;
    for (Component* component : *found)
        listeners->emplace_back(static_cast<Behaviour*>(component));
    for (const Handle<Behaviour>& listener : *listeners)
    {
        if (listener.Get() != nullptr && listener->IsActiveAndEnabled())
            listener->OnPreRender();
    }
    if (self.Get() == nullptr)
        return;
    ++m_renderCount;
    if (m_lastRenderFrame != Time::FrameCount())
        m_renders.clear();
    m_lastRenderFrame = Time::FrameCount();
    RenderRecord& record = m_renders.emplace_back();
    record.frame = m_lastRenderFrame;
    record.cullingMask = m_cullingMask;
    record.clearFlags = m_clearFlags;
    record.useOcclusionCulling = m_useOcclusionCulling;
    record.replacementShader = replacement;
    record.replacementTag.assign(tag);
    RenderTexture* target = TargetTexture();
    if (target != nullptr && target->IsCreated() && m_clearFlags == CameraClearFlags::SolidColor)
    {
        const std::size_t count =
            static_cast<std::size_t>(target->Width()) * static_cast<std::size_t>(target->Height());
        target->SetPixels32(std::vector<Color32>(count, Color32::FromColor(m_backgroundColor)));
    }
    for (const Handle<Behaviour>& listener : *listeners)
    {
        if (listener.Get() != nullptr && listener->IsActiveAndEnabled())
            listener->OnPostRender();
    }
    if (self.Get() != nullptr)
        RunImageEffects(*listeners);
}

void Camera::RunImageEffects(std::vector<Handle<Behaviour>>& listeners)
{
    ScratchList<Handle<Behaviour>> effects;
    for (const Handle<Behaviour>& listener : listeners)
    {
        if (listener.Get() != nullptr && listener->IsActiveAndEnabled() &&
            dynamic_cast<ImageEffect*>(listener.Get()) != nullptr)
            effects->push_back(listener);
    }
    if (effects->empty())
        return;
    const Handle<RenderTexture> target(TargetTexture());
    const bool toScreen = TargetTexture() == nullptr;
    RenderTextureLease source(PixelWidth(), PixelHeight(), 24, RenderTextureFormat::Default);
    for (std::size_t i = 0; i < effects->size(); ++i)
    {
        const bool last = i + 1 == effects->size();
        RenderTextureLease next;
        if (!last)
            next = RenderTextureLease(PixelWidth(), PixelHeight(), 24, RenderTextureFormat::Default);
        RenderTexture* destination = last ? target.Get() : next.Get();
        if (last && !toScreen && destination == nullptr)
            return;
        Behaviour* behaviour = (*effects)[i].Get();
        if (behaviour != nullptr && behaviour->IsActiveAndEnabled())
        {
            RenderTexture* image = source.Get();
            Lifecycle::Invoke([behaviour, image, destination]
                              { dynamic_cast<ImageEffect*>(behaviour)->OnRenderImage(image, destination); });
        }
        else
        {
            // Switched off by an earlier effect: the image passes through.
            Graphics::Blit(source.Get(), destination);
        }
        source = std::move(next);
    }
}

void Camera::CopyFrom(const Camera& other)
{
    m_depth = other.m_depth;
    m_clearFlags = other.m_clearFlags;
    m_backgroundColor = other.m_backgroundColor;
    m_cullingMask = other.m_cullingMask;
    m_orthographic = other.m_orthographic;
    m_orthographicSize = other.m_orthographicSize;
    m_fieldOfView = other.m_fieldOfView;
    m_aspect = other.m_aspect;
    m_nearClipPlane = other.m_nearClipPlane;
    m_farClipPlane = other.m_farClipPlane;
    m_allowHDR = other.m_allowHDR;
    m_allowMSAA = other.m_allowMSAA;
    m_useOcclusionCulling = other.m_useOcclusionCulling;
    m_targetTexture = other.m_targetTexture;
    if (&other != this)
        GetTransform()->SetPositionAndRotation(other.GetTransform()->Position(),
                                               other.GetTransform()->Rotation());
}

std::vector<Camera*> Camera::AllCameras()
{
    std::vector<Camera*> cameras;
    for (const Handle<Camera>& camera : EnabledCameras())
    {
        if (camera.Get() != nullptr && camera->IsActiveAndEnabled())
            cameras.push_back(camera.Get());
    }
    return cameras;
}

int Camera::AllCamerasCount()
{
    return static_cast<int>(std::count_if(EnabledCameras().begin(), EnabledCameras().end(),
                                          [](const Handle<Camera>& camera) {
                                              return camera.Get() != nullptr && camera->IsActiveAndEnabled();
                                          }));
}

int Camera::AddPreRenderHandler(Object* owner, std::function<void(Camera&)> handler)
{
    PreRenderHandlers& handlers = Handlers();
    const int id = handlers.nextId++;
    handlers.list.push_back({id, Handle<Object>(owner), std::move(handler)});
    return id;
}

void Camera::RemovePreRenderHandler(int id)
{
    PreRenderHandlers& handlers = Handlers();
    for (PreRenderHandler& handler : handlers.list)
    {
        if (handler.id == id && id != 0)
            handler.id = 0;
    }
    if (handlers.depth == 0)
        std::erase_if(handlers.list, [](const PreRenderHandler& handler) { return handler.id == 0; });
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
        m(3, 2) = -1.0f;
    }
    return m;
}

Matrix4x4 Camera::WorldToCameraMatrix() const
{
    const Transform* transform = GetTransform();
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
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const
{
    const float halfHeight = HalfHeight(*this);
    const float scale = m_orthographic ? halfHeight : halfHeight * viewport.z;
    const Vector3 local{(viewport.x * 2.0f - 1.0f) * scale * Aspect(), (viewport.y * 2.0f - 1.0f) * scale,
                        -viewport.z};
    return CameraToWorldMatrix().MultiplyPoint3x4(local);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const
{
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
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, m_nearClipPlane});
    const Transform* transform = GetTransform();
    const Vector3 direction =
        m_orthographic ? transform->Rotation() * Vector3(0.0f, 0.0f, 1.0f) : origin - transform->Position();
    return {origin, direction};
}

} // namespace Ostrel
