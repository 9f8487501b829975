// The screen effects' settings queue, its blend and the choice of renderer,
// and their Lua descriptions.
#include "anim/QoxBloom.h"

#include "anim/BloomRenderer.h"
#include "anim/CcPsRenderer.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LightingHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/Light.h"
#include "platform/engine/SceneObject.h"

#include <stdexcept>

// Mixes two queued settings into the current ones and decides which renderer components run.
// AddSettings and ReplaceSettingsAtIndex feed the queue, Blend writes the mix of entries 0 and 1
// into the settings object held by the BloomRenderer, and Update then masks its flags with this
// component's switches, turns the renderers on or off and passes the lookup-texture values to the
// CcPsRenderer. Since the current settings live in the BloomRenderer, Blend changes nothing but
// the queue when that component is absent.
int QoxBloom::s_queueSize = QoxBloom::kQueueSize;

const HostType& QoxBloom::Settings::GetHostType() const
{
    return TypeOf<QoxBloom::Settings>();
}

namespace
{

// Clamps t first, so the result never leaves the range between a and b: Lerp(2, 6, 0.25) is 3, and
// t = 1.5 gives 6.
float Lerp(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}

// Both the flag and a live texture are required; either alone counts as no lookup texture.
bool HasLut(const QoxBloom::Settings& settings)
{
    return settings.enableColorCC && settings.lutTexture.Get() != nullptr;
}

void SetRendererEnabled(Ostrel::Behaviour* renderer, bool enabled)
{
    // Acts only on a change, so calling it every frame does not set the same state again. Null is
    // accepted, which lets callers pass a lookup result straight in.
    if (renderer != nullptr && renderer->Enabled() != enabled)
        renderer->SetEnabled(enabled);
}

} // namespace

BloomRenderer* QoxBloom::bloomRenderer()
{
    // The lookup repeats for as long as the handle is empty, so a renderer added later, or one
    // replacing a destroyed one, is still found.
    if (m_bloomRenderer.Get() == nullptr && GetSceneObject() != nullptr)
        m_bloomRenderer = GetSceneObject()->GetComponent<BloomRenderer>();
    return m_bloomRenderer.Get();
}

CcPsRenderer* QoxBloom::ccPsRenderer()
{
    if (m_ccPsRenderer.Get() == nullptr && GetSceneObject() != nullptr)
        m_ccPsRenderer = GetSceneObject()->GetComponent<CcPsRenderer>();
    return m_ccPsRenderer.Get();
}

Ostrel::Camera* QoxBloom::cam()
{
    if (m_cam.Get() == nullptr && GetSceneObject() != nullptr)
        m_cam = GetSceneObject()->GetComponent<Ostrel::Camera>();
    return m_cam.Get();
}

void QoxBloom::setSunLight(Ostrel::Light* light)
{
    if (m_light.Get() == light)
        return;
    m_light = light;
    if (BloomRenderer* renderer = bloomRenderer())
        renderer->sunLight = light;
}

std::shared_ptr<QoxBloom::Settings> QoxBloom::currentSettings()
{
    BloomRenderer* renderer = bloomRenderer();
    // Hands out the renderer's own object, not a copy: what Blend and Update write through this
    // pointer is what the renderer holds.
    return renderer != nullptr ? renderer->currentSettings : nullptr;
}

void QoxBloom::setCurrentSettings(std::shared_ptr<Settings> settings)
{
    if (settings == nullptr)
        throw LuaArgError(2, "settings is null");
    // Without a renderer there is nowhere to keep the settings, and the argument is dropped.
    if (BloomRenderer* renderer = bloomRenderer())
        renderer->currentSettings = std::move(settings);
}

void QoxBloom::FillQueue()
{
    while (static_cast<int>(m_settingsQueue.size()) < kQueueSize)
    {
        // A copy: the entry keeps the state it was filled with while the
        // current settings are blended.
        const std::shared_ptr<Settings> current = currentSettings();
        m_settingsQueue.push_back(current != nullptr ? std::make_shared<Settings>(*current)
                                                     : defaultSettings());
    }
}

void QoxBloom::AddSettings(std::shared_ptr<Settings> settings)
{
    if (settings == nullptr)
        throw LuaArgError(1, "settings is null");
    // Filling first keeps the length constant when the oldest entry is removed. With the queue [A,
    // B], adding C leaves [B, C], so the former target becomes the start of the next blend. The
    // entry is shared with the caller, whose later edits show in the next Blend.
    FillQueue();
    m_settingsQueue.erase(m_settingsQueue.begin());
    m_settingsQueue.push_back(std::move(settings));
}

void QoxBloom::ReplaceSettingsAtIndex(std::shared_ptr<Settings> settings, int index)
{
    if (settings == nullptr)
        throw LuaArgError(1, "settings is null");
    FillQueue();
    // An index outside the queue is ignored without an error, though the queue has been filled by
    // then.
    if (index >= 0 && index < kQueueSize)
        m_settingsQueue[static_cast<std::size_t>(index)] = std::move(settings);
}

void QoxBloom::Blend(float t)
{
    FillQueue();
    const std::shared_ptr<Settings> current = currentSettings();
    if (current == nullptr)
        return;
    Settings& cur = *current;
    const Settings& a = *m_settingsQueue[0];
    const Settings& b = *m_settingsQueue[1];
    // Bloom follows the target entry alone: if a has it on and b has it off, it goes off at once,
    // whatever t is.
    cur.enableBloom = b.enableBloom && enableBloom;
    // One lookup texture at either end, or the override, is enough; the component's own switch
    // then has the final say.
    cur.enableColorCC = (HasLut(a) || HasLut(b) || OverrideLutSet()) ? enableColorCC : false;
    const bool on = cur.enableBloom || cur.enableColorCC;
    // The component enables and disables itself here. While disabled it gets no Update, so a later
    // Blend call is what brings it back; the renderers follow in the next Update.
    if (Enabled() != on)
        SetEnabled(on);
    if (!on)
    {
        // Called directly because SetEnabled is skipped when the component was already off, and no
        // Update will follow to do it.
        DisableRenderers();
        return;
    }
    cur.lutTexture = a.lutTexture;
    cur.lutTextureB = b.lutTexture;
    if (cur.enableColorCC)
    {
        const bool hasA = a.lutTexture.Get() != nullptr;
        const bool hasB = b.lutTexture.Get() != nullptr;
        if (hasA && hasB)
        {
            // Two textures cross-fade: amounts 0.2 and 0.8 at t = 0.5 give an amount of 0.5 with a
            // blend of 0.5.
            cur.lutAmount = Lerp(a.lutAmount, b.lutAmount, t);
            cur.lutBlend = t;
        }
        else if (hasA || hasB)
        {
            // A single texture goes into slot B with the blend fixed at 1, and the fade moves into
            // the amount. With an amount of 0.8 and t = 0.25, a texture only in b gives 0.2 and
            // one only in a gives 0.6. When neither entry has a texture, amount and blend keep
            // their previous values.
            cur.lutTextureB = hasB ? b.lutTexture : a.lutTexture;
            cur.lutBlend = 1.0f;
            cur.lutAmount = hasB ? b.lutAmount * t : (1.0f - t) * a.lutAmount;
        }
    }
    // The numeric values are mixed whether or not their effect is on. The distortion flag and
    // texture are not blended and stay as the current settings have them.
    cur.sunRate = Lerp(a.sunRate, b.sunRate, t);
    cur.sunIntensity = Lerp(a.sunIntensity, b.sunIntensity, t);
    cur.sunThresholdLinear = Lerp(a.sunThresholdLinear, b.sunThresholdLinear, t);
    cur.sunSoftKnee = Lerp(a.sunSoftKnee, b.sunSoftKnee, t);
    cur.sunRangeThresholdLow = Lerp(a.sunRangeThresholdLow, b.sunRangeThresholdLow, t);
    cur.sunRangeThresholdHi = Lerp(a.sunRangeThresholdHi, b.sunRangeThresholdHi, t);
    cur.bloomIntensity = Lerp(a.bloomIntensity, b.bloomIntensity, t);
    cur.bloomThresholdLinear = Lerp(a.bloomThresholdLinear, b.bloomThresholdLinear, t);
    cur.bloomSoftKnee = Lerp(a.bloomSoftKnee, b.bloomSoftKnee, t);
    cur.blurPixel = Lerp(a.blurPixel, b.blurPixel, t);
    cur.edgeFadeWidth = Lerp(a.edgeFadeWidth, b.edgeFadeWidth, t);
    cur.blurStepA = Lerp(a.blurStepA, b.blurStepA, t);
    cur.blurStepB = Lerp(a.blurStepB, b.blurStepB, t);
}

bool QoxBloom::HasEnabledCamera()
{
    Ostrel::Camera* camera = cam();
    return camera != nullptr && camera->IsActiveAndEnabled();
}

bool QoxBloom::IsBloomRendererNeeded()
{
    if (!HasEnabledCamera())
        return false;
    const std::shared_ptr<Settings> current = currentSettings();
    if (current == nullptr)
        return false;
    if (enableBloom && current->enableBloom)
        return true;
    // The colour mode picks the renderer: PostProcessing needs the bloom renderer even with bloom
    // off, while PixelShader is handled in IsLutRendererNeeded.
    if (enableColorCC && colorCCMode == ColorCorrectMode::PostProcessing && current->enableColorCC)
        return true;
    return enableDistortion ? current->enableDistortion : false;
}

bool QoxBloom::IsLutRendererNeeded()
{
    if (!HasEnabledCamera())
        return false;
    // Tested before the switches and the mode, so an override texture needs the renderer even with
    // enableColorCC off.
    if (OverrideLutSet())
        return true;
    const std::shared_ptr<Settings> current = currentSettings();
    if (current == nullptr || !enableColorCC || colorCCMode != ColorCorrectMode::PixelShader ||
        !current->enableColorCC)
        return false;
    // Looks at the queued entries, not the current settings; an empty queue, before the first
    // Blend or AddSettings, gives false.
    for (const std::shared_ptr<Settings>& entry : m_settingsQueue)
    {
        if (entry != nullptr && HasLut(*entry))
            return true;
    }
    return false;
}

void QoxBloom::DisableRenderers()
{
    SetRendererEnabled(bloomRenderer(), false);
    SetRendererEnabled(ccPsRenderer(), false);
}

void QoxBloom::Awake()
{
    // Both renderers start off; the first Update enables the ones needed.
    DisableRenderers();
}

void QoxBloom::OnDisable(Ostrel::DisableReason /*reason*/)
{
    // The renderers are components of their own and would keep running after this one is disabled.
    DisableRenderers();
}

void QoxBloom::Update()
{
    const std::shared_ptr<Settings> current = currentSettings();
    if (current != nullptr)
    {
        // Written back in place, so a flag masked off stays off after the switch returns, until
        // Blend or a script sets it again. This must precede the two renderer tests, which read
        // these flags.
        current->enableColorCC = current->enableColorCC && enableColorCC;
        current->enableBloom = current->enableBloom && enableBloom;
        current->enableDistortion = current->enableDistortion && enableDistortion;
    }
    SetRendererEnabled(bloomRenderer(), IsBloomRendererNeeded());
    SetRendererEnabled(ccPsRenderer(), IsLutRendererNeeded());
    CcPsRenderer* lut = ccPsRenderer();
    if (lut == nullptr || current == nullptr)
        return;
    lut->setLutTextureA(current->lutTexture.Get());
    lut->setLutTextureB(current->lutTextureB.Get());
    lut->lutAmount = current->lutAmount;
    lut->lutBlend = current->lutBlend;
    // Comes after the normal values so that it replaces them: the override takes slot A, and a
    // blend of 0 goes with it in place of the mixed one.
    if (OverrideLutSet())
    {
        lut->setLutTextureA(overrideLutTexture.Get());
        lut->lutBlend = 0.0f;
        lut->lutAmount = overrideLutCCAmount;
    }
}

using Settings = QoxBloom::Settings;

namespace
{

// Plain functions give the binding a getter and setter pair through which scripts reach the static
// variable as a property.
int QueueSize()
{
    return QoxBloom::s_queueSize;
}
void SetQueueSize(int value)
{
    QoxBloom::s_queueSize = value;
}

} // namespace

KT_HOST_ENUM_INFO(QoxBloom::ColorCorrectMode, "QoxBloom.ColorCorrectMode", 0, 1);

// The quoted names are what scripts use, so renaming one breaks them even though the C++ still
// compiles. The constructor entry lets scripts create settings to queue.
KT_BIND_CLASS(QoxBloom::Settings, HostObject, "QoxBloom.Settings", true, LuaBind::Ctor<Settings>(),
              LuaBind::Field<&Settings::enableColorCC>("enableColorCC"),
              LuaBind::Field<&Settings::enableBloom>("enableBloom"),
              LuaBind::Field<&Settings::enableDistortion>("enableDistortion"),
              LuaBind::Field<&Settings::distortionTex>("distortionTex"),
              LuaBind::Field<&Settings::lutTexture>("lutTexture"),
              LuaBind::Field<&Settings::lutTextureB>("lutTextureB"),
              LuaBind::Field<&Settings::lutBlend>("lutBlend"),
              LuaBind::Field<&Settings::lutAmount>("lutAmount"),
              LuaBind::Field<&Settings::sunRate>("sunRate"),
              LuaBind::Field<&Settings::sunIntensity>("sunIntensity"),
              LuaBind::Field<&Settings::sunThresholdLinear>("sunThresholdLinear"),
              LuaBind::Field<&Settings::sunSoftKnee>("sunSoftKnee"),
              LuaBind::Field<&Settings::sunRangeThresholdLow>("sunRangeThresholdLow"),
              LuaBind::Field<&Settings::sunRangeThresholdHi>("sunRangeThresholdHi"),
              LuaBind::Field<&Settings::bloomIntensity>("bloomIntensity"),
              LuaBind::Field<&Settings::bloomThresholdLinear>("bloomThresholdLinear"),
              LuaBind::Field<&Settings::bloomSoftKnee>("bloomSoftKnee"),
              LuaBind::Field<&Settings::blurPixel>("blurPixel"),
              LuaBind::Field<&Settings::edgeFadeWidth>("edgeFadeWidth"),
              LuaBind::Field<&Settings::blurStepA>("blurStepA"),
              LuaBind::Field<&Settings::blurStepB>("blurStepB"));

// cam is bound without a setter. The currentSettings property returns the live object, so a script
// changing its fields alters what the renderer holds without calling the setter.
KT_BIND_CLASS(QoxBloom, Ostrel::Behaviour, "QoxBloom", true,
              LuaBind::StaticMethod<&QoxBloom::defaultSettings>("defaultSettings"),
              LuaBind::Method<&QoxBloom::AddSettings>("AddSettings"),
              LuaBind::Method<&QoxBloom::ReplaceSettingsAtIndex>("ReplaceSettingsAtIndex"),
              LuaBind::Method<&QoxBloom::Blend>("Blend"), LuaBind::Property<&QoxBloom::cam, nullptr>("cam"),
              LuaBind::Property<&QoxBloom::sunLight, &QoxBloom::setSunLight>("sunLight"),
              LuaBind::Property<&QoxBloom::currentSettings, &QoxBloom::setCurrentSettings>("currentSettings"),
              LuaBind::Field<&QoxBloom::isOverrideLutTextureEnabled>("isOverrideLutTextureEnabled"),
              LuaBind::Field<&QoxBloom::overrideLutTexture>("overrideLutTexture"),
              LuaBind::Field<&QoxBloom::overrideLutCCAmount>("overrideLutCCAmount"),
              LuaBind::Field<&QoxBloom::enableColorCC>("enableColorCC"),
              LuaBind::Field<&QoxBloom::colorCCMode>("colorCCMode"),
              LuaBind::Field<&QoxBloom::enableBloom>("enableBloom"),
              LuaBind::Field<&QoxBloom::enableDistortion>("enableDistortion"),
              LuaBind::Field<&QoxBloom::enableAltitudeFog>("enableAltitudeFog"),
              LuaBind::Field<&QoxBloom::settingsA>("settingsA"),
              LuaBind::Field<&QoxBloom::settingsB>("settingsB"),
              LuaBind::Property<&QueueSize, &SetQueueSize>("s_queueSize"));
