// BloomRenderer: the main camera's full-screen passes over the frame's
// image: the bloom chain over pooled half- and quarter-size images, the sun
// glare when the scene's main light is in view, LUT grading (off while
// ccDisabled, the grading then being the pixel shaders') and a screen
// distortion, with the one shader "Hidden/Image Effects/Cinematic/QoxBloom"
// and its numbered passes. Every pooled image goes back within the pass.
// Main thread only.
#pragma once

#include "anim/QoxBloom.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

#include <array>
#include <memory>
#include <string>

class BloomRenderer : public Ostrel::Behaviour, public Ostrel::ImageEffect
{
public:
    static constexpr int maxBufferCount = 6;

    std::shared_ptr<QoxBloom::Settings> currentSettings = QoxBloom::defaultSettings();
    Ostrel::Handle<Ostrel::Light> sunLight;
    Ostrel::RenderTextureFormat rtFormat = Ostrel::RenderTextureFormat::Default;
    bool showDebugParameters = false;
    bool debugPass = false;
    int stopIndex = 4;
    std::string shaderPath = "Hidden/Image Effects/Cinematic/QoxBloom";
    std::string standardLUTPath = "LUT_Standard_1024x32";
    std::string distortionTexPath = "distortionTexture";
    Ostrel::Vector4 distortionParams{0.5f, 0.5f, 1.0f, 0.0f};
    Ostrel::Vector4 distortionAnimParams{0.0f, 1.0f, 0.0f, 0.0f};
    bool ccDisabled = true;

    // The results of the last frame.
    float horAngle = 0.0f;
    float vertAngle = 0.0f;
    Ostrel::Vector3 posInScreen;
    float outDirRate = 0.0f;
    float outIntensity = 0.0f;
    float outThreshold = 0.0f;
    float outKnee = 0.0f;
    float outHotSpotWeight = 0.0f;
    float outPrecent = 0.0f;

    Ostrel::Camera* cam();
    Ostrel::Material* material() const { return m_Material.Get(); }
    Ostrel::Texture2D* standardLutTexture() const { return m_standardLutTexture.Get(); }

    // The sun's fade-out past the view's edge: 0 inside, 1 at
    // edgeFadeWidth degrees beyond; horAngle and vertAngle are set.
    float CalculateSunFadeOut(const Ostrel::Camera& camera, const Ostrel::Vector3& sunDirection);
    // "_BaseTex" = source; draws source into destination with the pass.
    void DebugShowContent(Ostrel::Texture2D* source, Ostrel::RenderTexture* destination, int pass);
    void OnRenderImage(Ostrel::RenderTexture* source, Ostrel::RenderTexture* destination) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;

private:
    bool EnsureMaterial();
    void UpdateSun();
    void SetMaterialValues(const QoxBloom::Settings& settings, float aspect, int w, int h);
    void RendBloomCCDistortion(Ostrel::RenderTexture* source, Ostrel::RenderTexture* destination, int w,
                               int h);
    // The grading and distortion of this frame.
    bool Grading() const;
    bool Distortion() const;
    Ostrel::RenderTexture* LeaseBuffer(int index, int width, int height);

    const Ostrel::Shader* m_Shader = nullptr;
    Ostrel::Handle<Ostrel::Texture2D> m_standardLutTexture;
    Ostrel::Handle<Ostrel::Material> m_Material;
    Ostrel::Handle<Ostrel::Camera> m_cam;
    std::array<Ostrel::RenderTextureLease, maxBufferCount> m_blurBuffer;
    // The LUT of this frame's grading (the fallback in place of a missing
    // first one).
    Ostrel::Handle<Ostrel::Texture2D> m_lutA;
};
