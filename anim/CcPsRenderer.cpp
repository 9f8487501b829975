// Colour grading in the object shaders: the global LUT properties, the
// blended LUT and the per-camera keywords; and its Lua description.
#include "anim/CcPsRenderer.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <utility>

// Publishes colour-grading LUTs as global shader properties and switches global keywords for each
// camera. Enabled instances raise a shared count and call Apply on every Update, which binds one
// LUT or draws a mix of two into a render target. Before a camera renders, OnCameraPreRender looks
// for an active instance on that camera and sets the keywords through SetKeywords, with lastCC
// remembering the state to avoid repeats. When the count drops to zero the keywords go off and the
// instance frees its mixed LUT.
bool CcPsRenderer::ccEnabled = false;
int CcPsRenderer::ccEnableCount = 0;
std::string CcPsRenderer::blendShaderPath = "Hidden/Image Effects/FogBlender";
int CcPsRenderer::lastCC = -1;

namespace
{

constexpr int kUiLayer = 5;
// This size must match the constants that Apply puts into kv_lut_scale_offset.
constexpr int kBlendedLutWidth = 1024;
constexpr int kBlendedLutHeight = 32;

} // namespace

CcPsRenderer::CcPsRenderer()
    : m_lutScaleOffsetId(Ostrel::Shader::PropertyToID("kv_lut_scale_offset")),
      m_lutTexId(Ostrel::Shader::PropertyToID("kv_lut_tex")),
      m_lutTexBId(Ostrel::Shader::PropertyToID("kv_lut_texB")),
      m_lutBlendId(Ostrel::Shader::PropertyToID("kv_lut_blend"))
{
}

// Only the bookkeeping is reset; keywords and registered handlers stay. With lastCC at -1, the
// next camera that isn't skipped sets the keywords whatever they were.
void CcPsRenderer::ResetCounters()
{
    ccEnabled = false;
    ccEnableCount = 0;
    lastCC = -1;
}

void CcPsRenderer::setLutTextureA(Ostrel::Texture2D* texture)
{
    if (m_lutTextureA.Get() != texture)
        m_lutTextureA = texture;
}

void CcPsRenderer::setLutTextureB(Ostrel::Texture2D* texture)
{
    if (m_lutTextureB.Get() != texture)
        m_lutTextureB = texture;
}

void CcPsRenderer::SetKeywords(bool on)
{
    if (on)
    {
        Ostrel::Shader::EnableKeyword("KV_PS_LUT_ON");
        Ostrel::Shader::DisableKeyword("KV_PS_LUT_OFF");
    }
    else
    {
        Ostrel::Shader::EnableKeyword("KV_PS_LUT_OFF");
        Ostrel::Shader::DisableKeyword("KV_PS_LUT_ON");
    }
    // Two LUTs are mixed into one texture beforehand, so the blend keyword is off in both states.
    Ostrel::Shader::DisableKeyword("KV_PS_LUT_BLEND");
}

void CcPsRenderer::OnEnable()
{
    // Removing an earlier registration keeps this instance from being called twice per camera.
    if (m_handlerId != 0)
        Ostrel::Camera::RemovePreRenderHandler(m_handlerId);
    m_handlerId = Ostrel::Camera::AddPreRenderHandler(this, &CcPsRenderer::OnCameraPreRender);
    // The first enabled instance starts from a known keyword state, and -1 makes the next camera
    // set it again.
    if (ccEnableCount == 0)
    {
        SetKeywords(false);
        lastCC = -1;
    }
    // The count rises before the LUT check, so the decrement in OnDisable has something to match
    // when the instance switches itself off.
    ++ccEnableCount;
    if (m_lutTextureA.Get() == nullptr && m_lutTextureB.Get() == nullptr)
    {
        SetEnabled(false);
        return;
    }
    Apply();
}

// Repeating this each frame picks up changed fields. The properties are global, so with several
// instances the last to apply sets them.
void CcPsRenderer::Update()
{
    Apply();
}

void CcPsRenderer::OnDisable(Ostrel::DisableReason /*reason*/)
{
    Ostrel::Camera::RemovePreRenderHandler(m_handlerId);
    m_handlerId = 0;
    // The count must fall before Apply, which then clears ccEnabled when no instance is left.
    --ccEnableCount;
    Apply();
    if (ccEnableCount <= 0)
    {
        SetKeywords(false);
        lastCC = -1;
        if (Ostrel::RenderTexture* blended = m_BlendedLutTexture.Get())
            Ostrel::DestroyImmediate(blended, true);
        m_BlendedLutTexture = nullptr;
    }
}

void CcPsRenderer::OnDestroy()
{
    if (Ostrel::Material* material = m_blendMat.Get())
        Ostrel::DestroyImmediate(material, true);
    if (Ostrel::RenderTexture* blended = m_BlendedLutTexture.Get())
        Ostrel::DestroyImmediate(blended, true);
}

void CcPsRenderer::Apply()
{
    if (ccEnableCount < 1)
    {
        ccEnabled = false;
        return;
    }
    ccEnabled = true;
    // Texel size and last row index of a 1024x32 LUT (31 = 32 - 1), followed by the grading
    // strength.
    Ostrel::Shader::SetGlobalVector(m_lutScaleOffsetId, {1.0f / 1024.0f, 1.0f / 32.0f, 31.0f, lutAmount});
    // The exact ends bind a source LUT directly and save the extra draw; any other value goes
    // through the mix.
    if (lutBlend == 0.0f)
        Ostrel::Shader::SetGlobalTexture(m_lutTexId, m_lutTextureA.Get());
    else if (lutBlend == 1.0f)
        Ostrel::Shader::SetGlobalTexture(m_lutTexId, m_lutTextureB.Get());
    else
        DrawBlendedLut();
}

// Creates the material and target on first need and keeps them for later frames. Without the
// shader it returns early and the global LUT stays as last set.
void CcPsRenderer::DrawBlendedLut()
{
    if (m_blendMat.Get() == nullptr)
    {
        const Ostrel::Shader* shader = Ostrel::Shader::Find(blendShaderPath);
        if (shader == nullptr)
        {
            Ostrel::EngineLog::LogWarning("Blend Shader == null");
            return;
        }
        m_blendMat = Ostrel::Material::Create(*shader);
    }
    if (m_BlendedLutTexture.Get() == nullptr)
    {
        Ostrel::RenderTexture* blended = Ostrel::RenderTexture::New(kBlendedLutWidth, kBlendedLutHeight, 0,
                                                                    Ostrel::RenderTextureFormat::ARGB32);
        blended->SetName("lut texture RT");
        blended->Create();
        m_BlendedLutTexture = blended;
    }
    Ostrel::Material& material = *m_blendMat.Get();
    // The shader gets the complement, so a lutBlend of 0.25 gives a _Blend of 0.75, with A in
    // _BaseTex and B as the Blit source.
    material.SetFloat("_Blend", std::clamp(1.0f - lutBlend, 0.0f, 1.0f));
    material.SetTexture("_BaseTex", m_lutTextureA.Get());
    Ostrel::Graphics::Blit(m_lutTextureB.Get(), m_BlendedLutTexture.Get(), &material);
    Ostrel::Shader::SetGlobalTexture(m_lutTexId, m_BlendedLutTexture.Get());
    // The bound texture already holds the mix, so the global blend is zero.
    Ostrel::Shader::SetGlobalFloat(m_lutBlendId, 0.0f);
}

// Each enabled instance registers this handler, but it judges the camera's own component, so
// repeated calls for one camera agree and end at the lastCC test. An amount of 0 counts as off.
void CcPsRenderer::OnCameraPreRender(Ostrel::Camera& camera)
{
    if (camera.GetSceneObject()->Layer() == kUiLayer)
        return;
    const CcPsRenderer* renderer = camera.GetSceneObject()->GetComponent<CcPsRenderer>();
    const int wanted =
        renderer != nullptr && renderer->IsActiveAndEnabled() && renderer->lutAmount != 0.0f ? 1 : 0;
    if (wanted == lastCC)
        return;
    SetKeywords(wanted == 1);
    lastCC = wanted;
}

namespace
{

bool GetCcEnabled()
{
    return CcPsRenderer::ccEnabled;
}
void SetCcEnabled(bool value)
{
    CcPsRenderer::ccEnabled = value;
}
int GetCcEnableCount()
{
    return CcPsRenderer::ccEnableCount;
}
// OnEnable and OnDisable use this count to spot the first and last instance, so a write from Lua
// shifts those moments.
void SetCcEnableCount(int value)
{
    CcPsRenderer::ccEnableCount = value;
}
std::string GetBlendShaderPath()
{
    return CcPsRenderer::blendShaderPath;
}
void SetBlendShaderPath(std::string value)
{
    CcPsRenderer::blendShaderPath = std::move(value);
}
int GetLastCC()
{
    return CcPsRenderer::lastCC;
}
// Writing -1 makes the next camera that isn't skipped set the keywords again.
void SetLastCC(int value)
{
    CcPsRenderer::lastCC = value;
}

} // namespace

// The four properties backed by free functions are static, so a change made through one instance
// reaches them all.
KT_BIND_CLASS(CcPsRenderer, Ostrel::Behaviour, "CcPsRenderer", true,
              LuaBind::Field<&CcPsRenderer::lutAmount>("lutAmount"),
              LuaBind::Field<&CcPsRenderer::lutBlend>("lutBlend"),
              LuaBind::Property<&GetCcEnabled, &SetCcEnabled>("ccEnabled"),
              LuaBind::Property<&GetCcEnableCount, &SetCcEnableCount>("ccEnableCount"),
              LuaBind::Property<&GetBlendShaderPath, &SetBlendShaderPath>("blendShaderPath"),
              LuaBind::Property<&GetLastCC, &SetLastCC>("lastCC"),
              LuaBind::Property<&CcPsRenderer::lutTextureA, &CcPsRenderer::setLutTextureA>("lutTextureA"),
              LuaBind::Property<&CcPsRenderer::lutTextureB, &CcPsRenderer::setLutTextureB>("lutTextureB"));
