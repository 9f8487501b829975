// Camera: the settings of a camera that the host reads back (the stand-in
// renders nothing): depth, clearing, culling mask, projection, field of
// view, aspect and clip planes, and the switches of HDR, multi-sample
// anti-aliasing and occlusion culling; the matrices and the conversions
// between world, viewport and screen points. Once a frame, after the canvas
// step, every active and enabled camera renders, lowest depth first (then in
// creation order): the behaviours on its object hear OnPreRender, the render
// is counted, its target texture that exists, or the screen's picture
// without one, is cleared to the background colour when the camera clears
// to a solid colour or the skybox (there is none), and the layers' test
// pictures of its culling mask are drawn over it (ScreenPicture), then they
// hear OnPostRender. A camera with a target measures its pixels
// by the target. The camera looks along its
// transform's forward (+z); camera space looks down -z. Viewport points run
// 0..1 over the screen, screen points are pixels (origin bottom left); the
// z of both is the distance in front of the camera. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Physics.h"
#include "platform/engine/RenderTexture.h"

#include <optional>
#include <vector>

namespace Ostrel
{

enum class CameraClearFlags
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

class Camera : public Behaviour
{
public:
    Camera();

    // The first active and enabled camera whose scene object is tagged
    // "MainCamera", null when none.
    static Camera* Main();

    float Depth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    CameraClearFlags ClearFlags() const { return m_clearFlags; }
    void SetClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
    const Color& BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const Color& color) { m_backgroundColor = color; }
    int CullingMask() const { return m_cullingMask; }
    void SetCullingMask(int mask) { m_cullingMask = mask; }
    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size; }
    // Vertical, in degrees.
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    // Width over height: the screen's until set, again after ResetAspect.
    float Aspect() const;
    void SetAspect(float aspect) { m_aspect = aspect; }
    void ResetAspect() { m_aspect.reset(); }
    // The target's size in pixels, the screen's without one.
    int PixelWidth() const;
    int PixelHeight() const;
    float NearClipPlane() const { return m_nearClipPlane; }
    void SetNearClipPlane(float plane) { m_nearClipPlane = plane; }
    float FarClipPlane() const { return m_farClipPlane; }
    void SetFarClipPlane(float plane) { m_farClipPlane = plane; }
    bool AllowHDR() const { return m_allowHDR; }
    void SetAllowHDR(bool allow) { m_allowHDR = allow; }
    bool AllowMSAA() const { return m_allowMSAA; }
    void SetAllowMSAA(bool allow) { m_allowMSAA = allow; }
    bool UseOcclusionCulling() const { return m_useOcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_useOcclusionCulling = use; }
    // Null renders to the screen.
    RenderTexture* TargetTexture() const { return m_targetTexture.Get(); }
    void SetTargetTexture(RenderTexture* texture) { m_targetTexture = texture; }

    // Renders now, as the frame's render step does.
    void Render();
    // Renders so far, and the frame of the last one (-1: none).
    int RenderCount() const { return m_renderCount; }
    int LastRenderFrame() const { return m_lastRenderFrame; }

    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 CameraToWorldMatrix() const;

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the screen point (its z is ignored):
    // away from the camera's position in perspective, along forward when
    // orthographic.
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    static void RenderAll();
    // The enabled cameras, in enabling order.
    static std::vector<Handle<Camera>>& EnabledCameras();

    float m_depth = 0.0f;
    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    Color m_backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    int m_cullingMask = -1;
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f;
    float m_fieldOfView = 60.0f;
    std::optional<float> m_aspect;
    float m_nearClipPlane = 0.3f;
    float m_farClipPlane = 1000.0f;
    bool m_allowHDR = true;
    bool m_allowMSAA = true;
    bool m_useOcclusionCulling = true;
    Handle<RenderTexture> m_targetTexture;
    int m_renderCount = 0;
    int m_lastRenderFrame = -1;
};

} // namespace Ostrel
