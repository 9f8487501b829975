// Camera: the settings of a camera that the host reads back (the stand-in
// renders nothing): depth, clearing, culling mask, projection and clip
// planes, and the switches of HDR, multi-sample anti-aliasing and occlusion
// culling. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"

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
    Camera() = default;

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

private:
    float m_depth = 0.0f;
    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    Color m_backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    int m_cullingMask = -1;
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f;
    float m_nearClipPlane = 0.3f;
    float m_farClipPlane = 1000.0f;
    bool m_allowHDR = true;
    bool m_allowMSAA = true;
    bool m_useOcclusionCulling = true;
};

} // namespace Ostrel
