// FxLinkingEffect: one beam between two transforms, a component inside an
// effect template. Its authored control points are stretched and turned so
// that the first sits on the origin and the last on the target, smoothed into
// cubic Bezier segments, sampled into numSegments + 1 nodes, displaced by
// travelling waves and lightning jitter and drawn as a camera-facing strip in
// its material's shared mesh (FxLinkingEffectDrawCall). The strip grows at
// play and shrinks at stop at fadeSpeed units per second. Driven every frame
// by the template's FxLinkingEffectMan. Main thread only.
//
// Template settings: material (a material's name), numSegments,
// minChangingThreshold, m_duration, m_loop, m_delayTime, randomFreq,
// fadeSpeed, reverseFadeIn, reverseFadeOut, fadeInTime, fadeOutTime,
// useOriginDirection, m_headAttachObj and m_tailAttachObj (node paths),
// waveSettings ("speed,period,phase" joined by "|"), animSettings
// ("time,tilingX,tilingY,offsetX,offsetY" joined by "|"); the typed settings
// m_oriCtrlPoints (points), waveFactorCurve, turbulenceFactorCurve,
// widthCurve (curves) and animGradient<N> (the gradient of setting N).
#pragma once

#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "world/GradientWrapper.h"
#include "world/ProjectileCurve.h"

#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{
class Camera;
class Material;
class SceneObject;
class Transform;
} // namespace Ostrel

class FxLinkingEffectDrawCall;

// One control point placed in the world.
struct BONE_DATA
{
    Ostrel::Vector3 pos;
    float scale = 1.0f;
    Ostrel::Vector3 startTangent;
    Ostrel::Vector3 endTangent;
};

// One node of the strip.
struct SEGMENT_DATA
{
    Ostrel::Vector3 originPos;
    float accumulateLen = 0.0f;
    Ostrel::Vector3 pos;
    Ostrel::Vector3 forward;
    Ostrel::Vector3 up;
    float delay = 0.0f;
    float life_remain = 0.0f;
    float seg_len = 0.0f;
    Ostrel::Vector3 v1;
    Ostrel::Vector3 v2;
    float u = 0.0f;
    float startV = 0.0f;
    float endV = 0.0f;
    float posRatio = 0.0f;
    float waveFactor = 0.0f;
    float turbulenceFactor = 0.0f;
    Ostrel::Color32 color;

    bool Visible() const { return delay <= 0.0f && life_remain >= 0.0f; }
};

// A beam's nodes; pooled whole (FxLinkingEffect::segment_data_list_cache).
using SegmentList = std::vector<SEGMENT_DATA>;

struct AnimationSetting
{
    float time = 0.0f;
    Ostrel::Vector2 uvTiling{1.0f, 1.0f};
    Ostrel::Vector2 uvOffset{0.0f, 0.0f};
    GradientWrapper vertexColorGradient;

    // -1 when pre lies after curr or curr before animTime; 1 when both lie
    // at animTime; else the share of the way from pre to curr.
    static float GetFrameRatio(const AnimationSetting& pre, const AnimationSetting& curr, float animTime);
};

struct DisplaySetting : AnimationSetting
{
    float lerpRatio = 0.0f;
    GradientWrapper nextVertexColorGradient;
};

struct WaveSetting
{
    float speed = 1.0f;
    float period = 0.0f;
    float phase = 0.0f;
};

class FxLinkingEffect : public Ostrel::Behaviour
{
public:
    FxLinkingEffect() = default;

    void Play();
    void Stop(bool isDestroy);
    void Clear(bool isDestroy);
    bool IsPlaying() const { return m_playing; }
    bool IsFadingIn() const { return m_isFadingIn; }
    bool IsFadingOut() const { return m_isFadingOut; }

    static void SetCurrentCamera(Ostrel::Camera* cam);
    static Ostrel::Camera* CurrentCamera();
    static void SetLodInfo(float minDist, float maxDist, float minFov, float minVertDistMultiplier);
    static float LodDistCo() { return _lodDistCo; }

    void SetStartTransform(Ostrel::Transform* t);
    void SetEndTransform(Ostrel::Transform* t);
    Ostrel::Transform* GetStartTransform() const { return m_oriTrans.Get(); }
    Ostrel::Transform* GetEndTransform() const { return m_targetTrans.Get(); }
    bool IsStartTransformActive() const;
    bool IsEndTransformActive() const;

    int GetControlPointCount() const { return static_cast<int>(m_oriCtrlPoints.size()); }
    // Zero out of range.
    Ostrel::Vector3 GetControlPoint(int index) const;
    // Ignored out of range.
    void SetControlPoint(int index, const Ostrel::Vector3& newPos);
    void AddControlPoint(int index);
    void RemoveControlPoint(int index);
    void SetSegmentNum(int n) { numSegments = n; }
    void AddUVSetting() { animSettings.emplace_back(); }
    void RemoveUVSetting();
    void AddWaveSetting() { waveSettings.emplace_back(); }
    void RemoveWaveSetting();
    void CreateInitialCtrlPoints();
    static Ostrel::Vector3 GetRandomUnitPerpendicular(const Ostrel::Vector3& v);

    // Only while the application plays: rebuilds bones and nodes, refreshes
    // the lightning and draws when playing.
    void RefreshMesh();
    bool IsUVNeedUpdate() const { return animSettings.size() >= 2; }

    // The per-frame steps the driver and the shared mesh run.
    bool UpdatePlayTime(float dt);
    void UpdateBonePositions(const Ostrel::Vector3& oriPos, const Ostrel::Vector3& targetPos);
    void UpdateSegmentPositions(bool nextRandomFrame);
    void UpdateSegmentData();
    void UpdateSegmentDataDetail(SEGMENT_DATA& node) const;
    void RenderSegmentData();
    // True (after re-posing) when an end moved further than the threshold.
    bool IsOriginOrTargetMove();

    const std::vector<BONE_DATA>& Bones() const { return rawBoneData; }
    const SegmentList* Segments() const { return segmentData.get(); }
    FxLinkingEffectDrawCall* DrawCall() const;
    Ostrel::Material* GetMaterial() const;
    void SetMaterial(Ostrel::Material* value);
    float PlayTime() const { return m_playTime; }

    // At a game stop: both cameras, the list cache, and (through the draw
    // calls) the shared meshes.
    static void ClearStaticState();

    static void Configure(Ostrel::Component& component, const Ostrel::TemplateComponent& settings,
                          const Ostrel::TemplateContext& context);

    // Authored settings.
    Ostrel::Handle<Ostrel::SceneObject> m_headAttachObj;
    Ostrel::Handle<Ostrel::SceneObject> m_tailAttachObj;
    std::vector<Ostrel::Vector3> m_oriCtrlPoints{Ostrel::Vector3::Zero(), Ostrel::Vector3(0.0f, 0.0f, 5.0f)};
    int numSegments = 3;
    float minChangingThreshold = 0.01f;
    float m_duration = 10.0f;
    bool m_loop = true;
    float m_delayTime = 0.0f;
    Ostrel::AnimationCurve waveFactorCurve;
    Ostrel::AnimationCurve turbulenceFactorCurve;
    Ostrel::AnimationCurve widthCurve;
    float randomFreq = 30.0f;
    std::vector<AnimationSetting> animSettings;
    DisplaySetting currDisplaySetting;
    std::vector<WaveSetting> waveSettings;
    float fadeSpeed = 10.0f;
    bool reverseFadeIn = false;
    bool reverseFadeOut = false;
    float fadeInTime = 0.3f;
    float fadeOutTime = 0.3f;
    bool useOriginDirection = false;
    ProjectileCurve m_projectileCurve;

    static constexpr float m_minChangingThreshold = 0.01f;

protected:
    void OnDisable(Ostrel::DisableReason reason) override;
    void OnDestroy() override;

private:
    friend class FxLinkingEffectDrawCall;

    void InitBoneData();
    void InitSegmentData();
    void UpdateTangent(int i);
    bool UpdateAccumulateLen();
    float GetSegmentPosRatio(int i) const;
    void UpdateDisplaySetting();
    void GenerateRandomSegments(int startIndex, int endIndex);
    int GetMaxTurbulenceCurveIndex(int start, int end) const;
    void SampleSegments(SegmentList& nodes) const;
    Ostrel::Vector3 CameraPosition() const;
    void Halt();
    static float EvaluateWaveFactor(const Ostrel::AnimationCurve& curve, float t);

    Ostrel::Handle<Ostrel::Material> material;
    std::vector<BONE_DATA> rawBoneData;
    Ostrel::Handle<Ostrel::Transform> m_oriTrans;
    Ostrel::Handle<Ostrel::Transform> m_targetTrans;
    std::shared_ptr<SegmentList> segmentData;
    Ostrel::Handle<FxLinkingEffectDrawCall> drawcall;
    bool m_initBone = false;
    bool m_playing = false;
    bool m_isFadingIn = false;
    bool m_isFadingOut = false;
    float nextRandomTime = 0.0f;
    float m_playTime = 0.0f;
    float m_prePlayTime = 0.0f;
    float m_deltaTime = 0.0f;

    static inline Ostrel::Handle<Ostrel::Camera> curCam;
    static inline Ostrel::Handle<Ostrel::Transform> curCamTrans;
    static inline float minLODDist = 10.0f;
    static inline float maxLODDist = 50.0f;
    static inline float minLODFov = 10.0f;
    static inline float minVertDistMultiplier = 5.0f;
    static inline float _lodDistCo = 0.1f;
    static inline std::vector<std::shared_ptr<SegmentList>> segment_data_list_cache;
};
