// CcPsRenderer: colour grading inside the object shaders. It hands the LUT
// (or a blend of two, drawn once into a small render target) to every
// shader through global properties, and before each camera renders switches
// the global LUT keywords for that camera, only when the wanted state
// differs from the last one set. Static counters track the enabled
// instances over all cameras. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/RenderTexture.h"

#include <string>

namespace Ostrel
{
class Camera;
}

class CcPsRenderer : public Ostrel::Behaviour
{
public:
    float lutAmount = 0.0f;
    float lutBlend = 0.0f;
    static bool ccEnabled;
    static int ccEnableCount;
    static std::string blendShaderPath;
    // The keyword state last set: 1 on, 0 off, -1 none yet.
    static int lastCC;

    CcPsRenderer();

    Ostrel::Texture2D* lutTextureA() const { return m_lutTextureA.Get(); }
    void setLutTextureA(Ostrel::Texture2D* texture);
    Ostrel::Texture2D* lutTextureB() const { return m_lutTextureB.Get(); }
    void setLutTextureB(Ostrel::Texture2D* texture);
    Ostrel::RenderTexture* blendedLutTexture() const { return m_BlendedLutTexture.Get(); }

    // Sets the global LUT properties from this instance.
    void Apply();
    // The counters and keyword state as at start-up, for a fresh engine.
    static void ResetCounters();

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;

private:
    static void OnCameraPreRender(Ostrel::Camera& camera);
    static void SetKeywords(bool on);
    void DrawBlendedLut();

    Ostrel::Handle<Ostrel::Texture2D> m_lutTextureA;
    Ostrel::Handle<Ostrel::Texture2D> m_lutTextureB;
    Ostrel::Handle<Ostrel::RenderTexture> m_BlendedLutTexture;
    Ostrel::Handle<Ostrel::Material> m_blendMat;
    int m_lutScaleOffsetId;
    int m_lutTexId;
    int m_lutTexBId;
    int m_lutBlendId;
    int m_handlerId = 0;
};

KT_HOST_TYPE(CcPsRenderer);
