// The full-screen passes of the main camera: sun, bloom chain, grading and
// distortion.
#include "anim/BloomRenderer.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Light.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

namespace
{

using Ostrel::Material;
using Ostrel::Vector2;
using Ostrel::Vector3;
using Ostrel::Vector4;

// Draws the camera's image effects: OnRenderImage works out how strongly the sun shows, loads the
// material with this frame's values, then draws either the bloom chain or a single grading,
// distortion or copy pass. UpdateSun leaves its results in the out fields and posInScreen,
// SetMaterialValues reads them and settles m_lutA, and the drawing code reads m_lutA and the
// material, so the three steps must keep that order. Grading and Distortion are the shared tests
// behind the choice of pass numbers. EnsureMaterial makes the material on demand, and disabling
// the component destroys it.
float Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// The clamped t keeps the result between a and b: Lerp(2, 6, 1.5) gives 6, not 8.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}

// The cubic ease between 0 and 1.
float Smooth(float x)
{
    x = Clamp01(x);
    return x * x * (3.0f - 2.0f * x);
}

// Degrees between two directions; 0 when either is (nearly) zero.
float AngleBetween(const Vector3& a, const Vector3& b)
{
    const float denominator = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (denominator < 1e-15f)
        return 0.0f;
    // Rounding can push the quotient for parallel vectors just past 1, where acos returns NaN; the
    // clamp prevents that.
    const float cosine = std::clamp(Vector3::Dot(a, b) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
}

// About 1/sqrt(2), so the diagonal offsets have the same length of 1 as the axis ones and all
// eight lie on a circle.
constexpr float kDiagonal = 0.7071f;
constexpr Vector2 kOffset[8] = {
    {-kDiagonal, -kDiagonal}, {0.0f, -1.0f}, {kDiagonal, -kDiagonal}, {-1.0f, 0.0f}, {1.0f, 0.0f},
    {-kDiagonal, kDiagonal},  {0.0f, 1.0f},  {kDiagonal, kDiagonal}};

// The shader's property ids, taken once.
struct Ids
{
    int threshold = Material::PropertyToID("_Threshold");
    int dirRate = Material::PropertyToID("_dirRate");
    int curve = Material::PropertyToID("_Curve");
    int centerSize = Material::PropertyToID("_Center_Size");
    int rangeThreshold = Material::PropertyToID("_RangeThreshold");
    int rangeSmooth = Material::PropertyToID("_RangeSmooth");
    int intensity = Material::PropertyToID("_Intensity");
    int hotSpotMaskWeight = Material::PropertyToID("_hotSpotMaskWeight");
    int baseTex = Material::PropertyToID("_BaseTex");
    int distortionTex = Material::PropertyToID("_DistortionTex");
    int distortionParams = Material::PropertyToID("_DistortionParams");
    int distortionAniParams = Material::PropertyToID("_DistortionAniParams");
    int userLutParams = Material::PropertyToID("_UserLutParams");
    int userLutTex = Material::PropertyToID("_UserLutTex");
    int userLutTex2 = Material::PropertyToID("_UserLutTex2");
    int lutBlend = Material::PropertyToID("_LutBlend");
    int scaleM1[8];
    int scaleM2[8];

    // Builds the names _ScaleM1_0 to _ScaleM1_7 and the same for M2. The digit is a single
    // character, so this scheme ends at index 9. The arrays have no terminator, hence the
    // string_view with an explicit length.
    Ids()
    {
        for (int i = 0; i < 8; ++i)
        {
            const char digit = static_cast<char>('0' + i);
            const char m1[] = {'_', 'S', 'c', 'a', 'l', 'e', 'M', '1', '_', digit};
            const char m2[] = {'_', 'S', 'c', 'a', 'l', 'e', 'M', '2', '_', digit};
            scaleM1[i] = Material::PropertyToID(std::string_view(m1, sizeof m1));
            scaleM2[i] = Material::PropertyToID(std::string_view(m2, sizeof m2));
        }
    }
};

// The function-local static is built on the first call, so these lookups don't run during static
// initialisation.
const Ids& PropertyIds()
{
    static const Ids s_ids;
    return s_ids;
}

constexpr int kPlainPass = 12;

// Hands the grading LUTs to the material: both with the blend when it lies
// between them (true), else the nearer one alone (false).
bool SetLutTextures(Material& material, const Ids& ids, const QoxBloom::Settings& settings,
                    Ostrel::Texture2D* lutA, Ostrel::Texture2D* lutB)
{
    // Within a thousandth of either end one texture is enough: 0.0005 binds lutA alone, while 0.3
    // binds both and sets _LutBlend to 0.3. The single case leaves _UserLutTex2 and _LutBlend as
    // they were, so callers must pick the pass by the returned value.
    if (settings.lutBlend > 0.001f && settings.lutBlend < 0.999f)
    {
        material.SetTexture(ids.userLutTex, lutA);
        material.SetTexture(ids.userLutTex2, lutB);
        material.SetFloat(ids.lutBlend, settings.lutBlend);
        return true;
    }
    material.SetTexture(ids.userLutTex, settings.lutBlend < 0.5f ? lutA : lutB);
    return false;
}

} // namespace

Ostrel::Camera* BloomRenderer::cam()
{
    // The camera is looked up once and kept; the search repeats only while the handle reads null.
    if (m_cam.Get() == nullptr && GetSceneObject() != nullptr)
        m_cam = GetSceneObject()->GetComponent<Ostrel::Camera>();
    return m_cam.Get();
}

void BloomRenderer::Awake()
{
    // A texture already present in the settings wins. If the load yields nothing or another asset
    // type, the cast leaves null and Distortion() stays false.
    if (currentSettings != nullptr && currentSettings->distortionTex.Get() == nullptr)
        currentSettings->distortionTex =
            dynamic_cast<Ostrel::Texture2D*>(Ostrel::Resources::Load(distortionTexPath));
}

// Returns true once a material exists. A shader that isn't found is searched for again on the next
// call, while an unsupported one stays cached and keeps giving false.
bool BloomRenderer::EnsureMaterial()
{
    if (m_Material.Get() != nullptr)
        return true;
    if (m_Shader == nullptr)
        m_Shader = Ostrel::Shader::Find(shaderPath);
    if (m_Shader == nullptr || !m_Shader->IsSupported())
        return false;
    m_Material = Material::Create(*m_Shader);
    return true;
}

void BloomRenderer::OnEnable()
{
    if (!EnsureMaterial())
    {
        SetEnabled(false);
        return;
    }
    // This LUT is the fallback SetMaterialValues uses when grading is on and the settings name no
    // first LUT.
    if (m_standardLutTexture.Get() == nullptr)
        m_standardLutTexture = dynamic_cast<Ostrel::Texture2D*>(Ostrel::Resources::Load(standardLUTPath));
}

// Clearing the handle lets EnsureMaterial build a new material later; m_Shader is kept, so that
// needs no second search.
void BloomRenderer::OnDisable(Ostrel::DisableReason /*reason*/)
{
    if (Material* material = m_Material.Get())
        Ostrel::DestroyImmediate(material, true);
    m_Material = nullptr;
}

void BloomRenderer::OnDestroy()
{
    // DebugShowContent can create a material even after OnDisable has run, so one may still exist
    // here.
    if (Material* material = m_Material.Get())
        Ostrel::DestroyImmediate(material, true);
}

float BloomRenderer::CalculateSunFadeOut(const Ostrel::Camera& camera, const Vector3& sunDirection)
{
    // In camera space the view axis is +z, so dropping y leaves the sideways angle and dropping x
    // the up-and-down angle.
    const Vector3 d = camera.GetTransform()->InverseTransformDirection(sunDirection);
    const Vector3 forward{0.0f, 0.0f, 1.0f};
    horAngle = AngleBetween(Vector3(d.x, 0.0f, d.z).Normalized(), forward);
    vertAngle = AngleBetween(Vector3(0.0f, d.y, d.z).Normalized(), forward);
    const float aspect = camera.Aspect();
    const float width = currentSettings->edgeFadeWidth;
    // Half the field of view is the vertical limit, and the aspect scales it to the horizontal
    // one. With a field of view of 60 and an aspect of 2, v is 30 and h is 60.
    const float v = camera.FieldOfView() / 2.0f;
    const float h = v * aspect;
    // A fade width of 0 (or a camera without a shape) is a hard edge.
    if (width <= 0.0f || !(aspect > 0.0f))
        return horAngle > h || vertAngle > v ? 1.0f : 0.0f;
    // The larger overshoot decides, so leaving by one edge is enough. With v 30, h 60, aspect 2
    // and width 10, a horAngle of 65 gives 0.5 and a vertAngle of 32 gives 2 / 5 = 0.4; the result
    // is 0.5.
    return std::max(Clamp01((horAngle - h) / width), Clamp01((vertAngle - v) / (width / aspect)));
}

// Turns the sun's position into the out values for SetMaterialValues. Without a camera or light it
// only logs, and the values of the last successful call stay in force; before the first one they
// are zero, which means no bloom intensity. currentSettings must not be null.
void BloomRenderer::UpdateSun()
{
    Ostrel::Camera* camera = cam();
    Ostrel::Light* light = sunLight.Get();
    if (camera == nullptr || light == nullptr)
    {
        const Ostrel::Scene* scene = GetSceneObject()->GetScene();
        Ostrel::EngineLog::LogWarning("BloomRenderer \"" + GetSceneObject()->Name() +
                                      "\" cannot find main light at scene \"" +
                                      (scene != nullptr ? scene->Name() : std::string()) + "\"");
        return;
    }
    const QoxBloom::Settings& settings = *currentSettings;
    const Vector3 sunDirection = -light->GetTransform()->Forward();
    // The light shines along its forward axis, so the negated axis points at the sun. Under a
    // perspective projection only the direction matters, so a point one unit away is enough.
    posInScreen = camera->WorldToViewportPoint(camera->GetTransform()->Position() + sunDirection);
    const float f = CalculateSunFadeOut(*camera, sunDirection);
    // s is 0 for pure sun glare and 1 for plain bloom. With the sun in full view (f = 0), a
    // sunRate of 1 gives 0, 0.5 gives 0.5, and 0 switches the glare off by giving 1.
    const float s = 1.0f - (1.0f - f) * settings.sunRate;
    float k = 1.0f;
    if (s <= 0.0f)
    {
        outDirRate = 1.0f;
        outHotSpotWeight = 1.0f;
    }
    else if (s < 0.5f)
    {
        // The sun's share falls from 1 to 0 over this half, while k falls faster through the
        // square root. At s = 0.25 the share is 0.5 but k is about 0.21.
        outDirRate = outHotSpotWeight = 1.0f - Smooth(2.0f * s);
        k = 1.0f - Smooth(std::sqrt(2.0f * s));
    }
    else if (s < 1.0f)
    {
        outDirRate = outHotSpotWeight = 0.0f;
        // k climbs back from 0 to 1 with plain bloom values, giving 0.5 at s = 0.75. Both halves
        // meet at k = 0 when s is 0.5, so the intensity has no jump there.
        k = Smooth(2.0f * s - 1.0f);
    }
    else
    {
        outDirRate = outHotSpotWeight = 0.0f;
    }
    outIntensity = k * Lerp(settings.bloomIntensity, settings.sunIntensity, outDirRate);
    outKnee = Lerp(settings.bloomSoftKnee, settings.sunSoftKnee, outDirRate);
}

// ccDisabled starts as true, so enableColorCC has no effect until that flag is cleared.
bool BloomRenderer::Grading() const
{
    return !ccDisabled && currentSettings->enableColorCC;
}

bool BloomRenderer::Distortion() const
{
    return currentSettings->enableDistortion && currentSettings->distortionTex.Get() != nullptr;
}

// Needs a material, w and h of at least 1 and a positive aspect, since it divides by them;
// OnRenderImage checks this first. It also sets m_lutA, which the drawing code reads afterwards.
void BloomRenderer::SetMaterialValues(const QoxBloom::Settings& settings, float aspect, int w, int h)
{
    const Ids& ids = PropertyIds();
    Material& material = *m_Material.Get();
    outThreshold = Clamp01(Lerp(settings.bloomThresholdLinear, settings.sunThresholdLinear, outDirRate));
    material.SetFloat(ids.threshold, outThreshold);
    material.SetFloat(ids.dirRate, outDirRate);
    // The small constant keeps 0.25 / knee finite when the threshold or the soft knee is 0. A
    // threshold of 0.8 with a soft knee of 0.5 gives a knee of about 0.4 and a curve of about
    // (0.4, 0.8, 0.625).
    const float knee = outThreshold * outKnee + 0.00001f;
    material.SetVector(ids.curve, {outThreshold - knee, 2.0f * knee, 0.25f / knee, 0.0f});
    material.SetVector(ids.centerSize, {posInScreen.x, posInScreen.y, 1.0f, 1.0f / aspect});
    material.SetFloat(ids.rangeThreshold, settings.sunRangeThresholdLow);
    material.SetFloat(ids.rangeSmooth, Clamp01(settings.sunRangeThresholdHi - settings.sunRangeThresholdLow));
    material.SetFloat(ids.intensity, std::max(0.0f, outIntensity));
    material.SetFloat(ids.hotSpotMaskWeight, outHotSpotWeight);

    const float least = static_cast<float>(std::min(w, h));
    const float ratio = static_cast<float>(std::max(w, h)) / least;
    // r expresses blurPixel as a fraction of the shorter side, and dividing x by ratio converts it
    // to the longer side of a wide image. At 960x540 with blurPixel 4, y moves 4/540 and x moves
    // 4/960, four pixels each way.
    const float r = settings.blurPixel / least;
    for (int i = 0; i < 8; ++i)
    {
        // The exponents run from -3 to 4, so the scale terms pass through zero at i = 3. A
        // blurStepA of 1.1 gives about -0.25 at i = 0 and 0.46 at i = 7.
        const float p = std::pow(settings.blurStepA, static_cast<float>(i - 3));
        material.SetVector(ids.scaleM1[i], {p - 1.0f, p - 1.0f, r * kOffset[i].x / ratio, r * kOffset[i].y});
    }
    const float r2 = 2.0f * r;
    for (int i = 0; i < 8; ++i)
    {
        // Here the exponents start at 0, so with a step above 1 the terms only grow: 1.1 gives 0
        // at i = 0 and about 0.95 at i = 7. The offsets are twice as wide as in the first set.
        const float q = std::pow(settings.blurStepB, static_cast<float>(i));
        material.SetVector(ids.scaleM2[i],
                           {q - 1.0f, q - 1.0f, r2 * kOffset[i].x / ratio, r2 * kOffset[i].y});
    }

    // Taken afresh on each call, so a LUT changed in the settings, or a fallback used before,
    // doesn't linger.
    m_lutA = settings.lutTexture;
    if (Grading())
    {
        if (m_lutA.Get() == nullptr)
            m_lutA = m_standardLutTexture;
        const Ostrel::Texture2D* lut = m_lutA.Get();
        // Guards the divisions by the size. A 1024x32 LUT gives 1/1024, 1/32 and 31, followed by
        // the grading strength.
        if (lut != nullptr && lut->Width() > 0 && lut->Height() > 0)
            material.SetVector(ids.userLutParams,
                               {1.0f / static_cast<float>(lut->Width()),
                                1.0f / static_cast<float>(lut->Height()),
                                static_cast<float>(lut->Height() - 1), settings.lutAmount});
    }
    if (Distortion())
    {
        material.SetTexture(ids.distortionTex, settings.distortionTex.Get());
        // The shader gets the reciprocal of z. A z of 0 would divide by zero, so it becomes 1000,
        // the same as a z of 0.001.
        material.SetVector(ids.distortionParams,
                           {distortionParams.x, distortionParams.y,
                            distortionParams.z == 0.0f ? 1000.0f : 1.0f / distortionParams.z,
                            distortionParams.w});
        material.SetVector(ids.distortionAniParams, distortionAnimParams);
    }
}

// Needs no settings; other material values are whatever was set last. Without a material nothing
// is drawn.
void BloomRenderer::DebugShowContent(Ostrel::Texture2D* source, Ostrel::RenderTexture* destination, int pass)
{
    if (!EnsureMaterial())
        return;
    m_Material->SetTexture(PropertyIds().baseTex, source);
    Ostrel::Graphics::Blit(source, destination, m_Material.Get(), pass);
}

void BloomRenderer::OnRenderImage(Ostrel::RenderTexture* source, Ostrel::RenderTexture* destination)
{
    if (!EnsureMaterial() || currentSettings == nullptr || source == nullptr)
    {
        Ostrel::Graphics::Blit(source, destination);
        return;
    }
    UpdateSun();
    const QoxBloom::Settings& settings = *currentSettings;
    Ostrel::Camera* camera = cam();
    // An aspect of 0 stands for a missing camera and leads to the plain copy below, ahead of the
    // division by aspect in SetMaterialValues.
    const float aspect = camera != nullptr ? camera->Aspect() : 0.0f;
    const int w = source->Width() / 2;
    const int h = source->Height() / 2;
    // Too small to halve (or no shape to place the sun in): a plain copy.
    if (w < 1 || h < 1 || !(aspect > 0.0f))
    {
        Ostrel::Graphics::Blit(source, destination, m_Material.Get(), kPlainPass);
        return;
    }
    SetMaterialValues(settings, aspect, w, h);
    // The bloom chain applies grading and distortion in its own last pass, so none of the branches
    // below may follow it.
    if (settings.enableBloom)
    {
        RendBloomCCDistortion(source, destination, w, h);
        return;
    }
    const Ids& ids = PropertyIds();
    Material& material = *m_Material.Get();
    const bool distortion = Distortion();
    if (Grading())
    {
        Ostrel::Texture2D* lutA = m_lutA.Get();
        Ostrel::Texture2D* lutB = settings.lutTextureB.Get();
        if (lutA == nullptr && lutB == nullptr)
            return;
        const bool blended = SetLutTextures(material, ids, settings, lutA, lutB);
        // Two LUTs without distortion take pass 11, and one LUT with distortion takes 14.
        const int pass = blended ? (distortion ? 15 : 11) : (distortion ? 14 : 10);
        Ostrel::Graphics::Blit(source, destination, &material, pass);
        return;
    }
    if (settings.enableDistortion)
    {
        if (distortion)
            Ostrel::Graphics::Blit(source, destination, &material, 13);
        return;
    }
    Ostrel::Graphics::Blit(source, destination, &material, kPlainPass);
}

// index must be from 0 to maxBufferCount - 1. The lease stays in m_blurBuffer, so the returned
// pointer is for use only until that slot is reset or leased again.
Ostrel::RenderTexture* BloomRenderer::LeaseBuffer(int index, int width, int height)
{
    Ostrel::RenderTextureLease& lease = m_blurBuffer[static_cast<std::size_t>(index)];
    lease = Ostrel::RenderTextureLease(width, height, 0, rtFormat);
    Ostrel::RenderTexture* texture = lease.Get();
    texture->SetFilterMode(Ostrel::FilterMode::Bilinear);
    // "bloom_{index}_{width}x{height}", renamed only when it differs.
    std::array<char, 48> name{'b', 'l', 'o', 'o', 'm', '_'};
    // to_chars writes no terminator and returns the new end, which the next part continues from.
    // Slot 3 at 480x270 becomes "bloom_3_480x270"; even three ints of full length need 41 of the
    // 48 characters.
    char* const last = name.data() + name.size();
    char* end = std::to_chars(name.data() + 6, last, index).ptr;
    for (const auto& [separator, number] :
         {std::pair<char, int>{'_', width}, std::pair<char, int>{'x', height}})
    {
        if (end < last)
            *end++ = separator;
        end = std::to_chars(end, last, number).ptr;
    }
    const std::string_view wanted(name.data(), static_cast<std::size_t>(end - name.data()));
    if (texture->Name() != wanted)
        texture->SetName(std::string(wanted));
    return texture;
}

// Slots 0 to 2 hold half-size images and slots 3 and 4 quarter-size ones: a 1920x1080 source goes
// through 960x540 to 480x270. Each slot is returned as soon as the next is drawn, so no more than
// two are held at a time.
void BloomRenderer::RendBloomCCDistortion(Ostrel::RenderTexture* source, Ostrel::RenderTexture* destination,
                                          int w, int h)
{
    const Ids& ids = PropertyIds();
    Material& material = *m_Material.Get();
    const QoxBloom::Settings& settings = *currentSettings;
    using Ostrel::Graphics;
    // Every image goes back to the pool, also when a pass throws.
    struct ReturnAll
    {
        std::array<Ostrel::RenderTextureLease, maxBufferCount>& buffers;
        ~ReturnAll()
        {
            for (Ostrel::RenderTextureLease& lease : buffers)
                lease.Reset();
        }
    } returnAll{m_blurBuffer};
    Graphics::Blit(source, LeaseBuffer(0, w, h), &material, 0);
    material.SetTexture(ids.baseTex, m_blurBuffer[0].Get());
    // The two arguments may be evaluated in either order, which is harmless because they use
    // different slots.
    Graphics::Blit(m_blurBuffer[0].Get(), LeaseBuffer(1, w, h), &material, 3);
    m_blurBuffer[0].Reset();
    Graphics::Blit(m_blurBuffer[1].Get(), LeaseBuffer(2, w, h), &material, 4);
    m_blurBuffer[1].Reset();
    // Halving a side of 1 gives 0, so the size is held at 1 or more.
    const int w2 = std::max(1, w / 2);
    const int h2 = std::max(1, h / 2);
    Graphics::Blit(m_blurBuffer[2].Get(), LeaseBuffer(3, w2, h2), &material, 4);
    m_blurBuffer[2].Reset();
    Graphics::Blit(m_blurBuffer[3].Get(), LeaseBuffer(4, w2, h2), &material, 5);
    m_blurBuffer[3].Reset();
    // The last draw is skipped when showDebugParameters is set, unless stopIndex is 5.
    if (!(showDebugParameters && stopIndex != 5))
    {
        // _BaseTex still names slot 0, which has already gone back, so the full frame is bound
        // here for the final pass to combine with the blurred image.
        material.SetTexture(ids.baseTex, source);
        const bool distortion = Distortion();
        int pass = distortion ? 16 : 7;
        if (Grading())
        {
            Ostrel::Texture2D* lutA = m_lutA.Get();
            Ostrel::Texture2D* lutB = settings.lutTextureB.Get();
            if (SetLutTextures(material, ids, settings, lutA, lutB))
            {
                pass = distortion ? 18 : 9;
            }
            else
            {
                // The material keeps values between frames, so a blend left by an earlier two-LUT
                // frame is cleared.
                material.SetFloat(ids.lutBlend, 0.0f);
                pass = distortion ? 17 : 8;
            }
        }
        Graphics::Blit(m_blurBuffer[4].Get(), destination, &material, pass);
    }
    m_blurBuffer[4].Reset();
}
