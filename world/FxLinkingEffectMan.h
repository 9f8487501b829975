// FxLinkingEffectMan: the driver of an effect template's beams. Scripts give
// it the two ends and play or stop its beams through the bound class; every
// frame it advances each playing beam, re-poses the beams whose ends moved,
// refreshes their orientation while they fade in or when the camera moved,
// and stops them all when an end is gone or inactive. Main thread only.
//
// Template setting: m_allLinkingEffects (paths of nodes with a beam, joined
// by ",").
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Vector3.h"
#include "world/FxLinkingEffect.h"

#include <vector>

namespace Ostrel
{
class Camera;
class Transform;
} // namespace Ostrel

class FxLinkingEffectMan : public Ostrel::Behaviour
{
public:
    FxLinkingEffectMan() = default;

    void Play();
    void Stop(bool isDestroy);
    void SetLinkingTransforms(Ostrel::Transform* oriTransform, Ostrel::Transform* targetTransform);
    void SetLinkingFadeSpeed(float fadeSpeed);
    void SetAllLinkingEffects(const std::vector<FxLinkingEffect*>* fxLinkingEffects);
    const std::vector<Ostrel::Handle<FxLinkingEffect>>& AllLinkingEffects() const
    {
        return m_allLinkingEffects;
    }

    // The driver's camera (not the beams').
    static void SetCurrentCamera(Ostrel::Camera* cam);
    static Ostrel::Camera* CurrentCamera();
    static void ClearStaticState();

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context);

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<Ostrel::Handle<FxLinkingEffect>> m_allLinkingEffects;
    Ostrel::Handle<Ostrel::Transform> m_oriTrans;
    Ostrel::Handle<Ostrel::Transform> m_targetTrans;
    Ostrel::Vector3 preCamPos;
    float dt = 0.0f;
    bool updateSegmentPosition = false;
    bool updateSegmentData = false;

    static inline Ostrel::Handle<Ostrel::Camera> curCam;
    static inline Ostrel::Handle<Ostrel::Transform> curCamTrans;
};

KT_HOST_TYPE(FxLinkingEffectMan);
