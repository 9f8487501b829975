// QoxBloom: the settings of the main camera's screen effects that the
// lighting scripts fill and blend (a two-entry settings queue, the feature
// switches), and the choice which of its two renderers on the same object
// runs: BloomRenderer (the full-screen passes) or CcPsRenderer (colour
// grading inside the object shaders). Settings is the plain record the
// scripts make and hand over. Main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <memory>
#include <vector>

namespace Ostrel
{
class Camera;
class Light;
} // namespace Ostrel

class BloomRenderer;
class CcPsRenderer;

class QoxBloom : public Ostrel::Behaviour
{
public:
    // One lighting state of the effects.
    class Settings : public HostObject
    {
    public:
        bool enableColorCC = false;
        bool enableBloom = false;
        bool enableDistortion = false;
        Ostrel::Handle<Ostrel::Texture2D> distortionTex;
        Ostrel::Handle<Ostrel::Texture2D> lutTexture;
        Ostrel::Handle<Ostrel::Texture2D> lutTextureB;
        float lutBlend = 0.0f;
        float lutAmount = 1.0f;
        float sunRate = 1.0f;
        float sunIntensity = 1.0f;
        float sunThresholdLinear = 0.9f;
        float sunSoftKnee = 0.4f;
        float sunRangeThresholdLow = 0.5f;
        float sunRangeThresholdHi = 0.7f;
        float bloomIntensity = 0.5f;
        float bloomThresholdLinear = 0.9f;
        float bloomSoftKnee = 0.1f;
        float blurPixel = 1.0f;
        float edgeFadeWidth = 25.0f;
        float blurStepA = 0.985f;
        float blurStepB = 0.93f;

        const HostType& GetHostType() const override;
    };

    // Where the grading runs.
    enum class ColorCorrectMode
    {
        PostProcessing = 0,
        PixelShader = 1,
    };

    static constexpr int kQueueSize = 2;
    static int s_queueSize;

    // A new record with the defaults, each call.
    static std::shared_ptr<Settings> defaultSettings() { return std::make_shared<Settings>(); }

    bool isOverrideLutTextureEnabled = false;
    Ostrel::Handle<Ostrel::Texture2D> overrideLutTexture;
    float overrideLutCCAmount = 1.0f;
    bool enableColorCC = false;
    ColorCorrectMode colorCCMode = ColorCorrectMode::PixelShader;
    bool enableBloom = false;
    bool enableDistortion = false;
    // Carried, not read.
    bool enableAltitudeFog = false;
    std::vector<std::shared_ptr<Settings>> m_settingsQueue;
    std::shared_ptr<Settings> settingsA = defaultSettings();
    std::shared_ptr<Settings> settingsB = defaultSettings();

    Ostrel::Light* sunLight() const { return m_light.Get(); }
    // A different light is stored and handed to the bloom renderer.
    void setSunLight(Ostrel::Light* light);
    // The camera on this object, found on first use.
    Ostrel::Camera* cam();
    // The bloom renderer's settings (null without one); a null value is
    // refused.
    std::shared_ptr<Settings> currentSettings();
    void setCurrentSettings(std::shared_ptr<Settings> settings);

    // Fills the queue to two entries (copies of the current settings) when
    // needed, drops the first and appends settings.
    void AddSettings(std::shared_ptr<Settings> settings);
    // Fills the queue when needed; replaces entry index when it is 0 or 1.
    void ReplaceSettingsAtIndex(std::shared_ptr<Settings> settings, int index);
    // The current settings from the two entries at blend factor t.
    void Blend(float t);

    // Whether each renderer has to run now.
    bool IsBloomRendererNeeded();
    bool IsLutRendererNeeded();

    BloomRenderer* bloomRenderer();
    CcPsRenderer* ccPsRenderer();

protected:
    void Awake() override;
    void Update() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    void FillQueue();
    bool OverrideLutSet() const { return isOverrideLutTextureEnabled && overrideLutTexture.Get() != nullptr; }
    void DisableRenderers();
    bool HasEnabledCamera();

    Ostrel::Handle<Ostrel::Light> m_light;
    Ostrel::Handle<Ostrel::Camera> m_cam;
    Ostrel::Handle<BloomRenderer> m_bloomRenderer;
    Ostrel::Handle<CcPsRenderer> m_ccPsRenderer;
};

KT_HOST_TYPE(QoxBloom);
KT_HOST_TYPE(QoxBloom::Settings);
KT_HOST_TYPE(QoxBloom::ColorCorrectMode);
