// The per-template beam driver and its bound class.
#include "world/FxLinkingEffectMan.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"
#include "world/FxLOD.h"

namespace
{

// Drives the beams of one effect as a group. Play, Stop and the setters pass each call on to the
// listed beams, and Update advances the playing ones, refreshes only what time, camera or moving
// ends have changed, and has each write its strip for the shared mesh. The list comes from
// Configure or SetAllLinkingEffects and must be filled before those calls reach anything. The
// camera is shared by all drivers and is dropped, with the beams' own static state, at a game
// stop.
void ClearAllLinkingState()
{
    FxLinkingEffectMan::ClearStaticState();
    FxLinkingEffect::ClearStaticState();
}

// The beams' shared meshes hold bundle references and the caches hold nodes
// of the game that stopped: both go at a game stop.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&ClearAllLinkingState);

} // namespace

void FxLinkingEffectMan::SetCurrentCamera(Ostrel::Camera* cam)
{
    curCam = cam;
    curCamTrans = cam != nullptr ? cam->GetTransform() : nullptr;
}

Ostrel::Camera* FxLinkingEffectMan::CurrentCamera()
{
    return curCam.Get();
}

void FxLinkingEffectMan::ClearStaticState()
{
    curCam = nullptr;
    curCamTrans = nullptr;
}

// A camera that was set earlier is kept.
void FxLinkingEffectMan::Start()
{
    if (!curCam && Ostrel::Camera::Main() != nullptr)
        SetCurrentCamera(Ostrel::Camera::Main());
}

void FxLinkingEffectMan::Play()
{
    for (const auto& fx : m_allLinkingEffects)
    {
        if (fx && fx->Enabled())
            fx->Play();
    }
}

// Skips disabled beams, as Play does. The FxLOD on the same object is stopped even when no beam
// was.
void FxLinkingEffectMan::Stop(bool isDestroy)
{
    for (const auto& fx : m_allLinkingEffects)
    {
        if (fx && fx->Enabled())
            fx->Stop(isDestroy);
    }
    if (FxLOD* lod = GetSceneObject()->GetComponent<FxLOD>())
        lod->Stop();
}

// Reaches disabled beams too, unlike Play and Stop, so one that is enabled later already has its
// ends.
void FxLinkingEffectMan::SetLinkingTransforms(Ostrel::Transform* oriTransform,
                                              Ostrel::Transform* targetTransform)
{
    m_oriTrans = oriTransform;
    m_targetTrans = targetTransform;
    for (const auto& fx : m_allLinkingEffects)
    {
        if (!fx)
            continue;
        fx->SetStartTransform(oriTransform);
        fx->SetEndTransform(targetTransform);
    }
}

void FxLinkingEffectMan::SetLinkingFadeSpeed(float fadeSpeed)
{
    for (const auto& fx : m_allLinkingEffects)
    {
        if (fx)
            fx->fadeSpeed = fadeSpeed;
    }
}

// Null leaves the list alone, while an empty vector empties it. Beams that drop out are not
// stopped here.
void FxLinkingEffectMan::SetAllLinkingEffects(const std::vector<FxLinkingEffect*>* fxLinkingEffects)
{
    if (fxLinkingEffects == nullptr)
        return;
    m_allLinkingEffects.assign(fxLinkingEffects->begin(), fxLinkingEffects->end());
}

void FxLinkingEffectMan::Update()
{
    if (!curCam)
    {
        Ostrel::Camera* main = Ostrel::Camera::Main();
        if (main == nullptr)
        {
            Stop(true);
            return;
        }
        SetCurrentCamera(main);
        FxLinkingEffect::SetCurrentCamera(main);
    }
    dt = Ostrel::Time::DeltaTime();
    // The camera is tested once per frame, so that every beam refreshes its
    // orientation when it moved.
    bool cameraMoved = false;
    if (curCamTrans)
    {
        const Ostrel::Vector3 position = curCamTrans->Position();
        // The limit is on the squared distance, so it means 0.1 units. preCamPos changes only when
        // the limit is passed, so slow motion adds up: at 0.06 per frame the second frame reaches
        // 0.12, squared 0.0144, and counts. Turning on the spot does not.
        if ((position - preCamPos).SqrMagnitude() > 0.01f)
        {
            preCamPos = position;
            cameraMoved = true;
        }
    }
    for (std::size_t i = 0; i < m_allLinkingEffects.size(); ++i)
    {
        FxLinkingEffect* fx = m_allLinkingEffects[i].Get();
        if (fx == nullptr || !fx->IsPlaying())
            continue;
        // One inactive end stops the whole group, not just this beam.
        if (!fx->IsStartTransformActive() || !fx->IsEndTransformActive())
        {
            Stop(true);
            return;
        }
        updateSegmentPosition = fx->UpdatePlayTime(dt);
        // UpdatePlayTime can end the beam, so its state is tested again before any more work.
        if (!fx->IsPlaying())
            continue;
        updateSegmentData = fx->IsFadingIn() || cameraMoved;
        // Kept out of the condition above because the call also re-poses the beam; joined with ||
        // it would be skipped whenever the camera moved or the beam was fading in.
        if (fx->IsOriginOrTargetMove())
            updateSegmentData = true;
        if (!updateSegmentPosition && !updateSegmentData)
        {
            fx->RenderSegmentData();
            continue;
        }
        fx->UpdateSegmentData();
        if (updateSegmentPosition)
            fx->UpdateSegmentPositions(true);
        fx->RenderSegmentData();
    }
}

void FxLinkingEffectMan::Configure(Ostrel::Component& component,
                                   const Ostrel::TemplateComponents::Properties& properties,
                                   const Ostrel::TemplateContext& context)
{
    auto& man = static_cast<FxLinkingEffectMan&>(component);
    // An unknown key throws, so a misspelt setting is not passed over. Clearing first makes the
    // setting replace the list instead of adding to it.
    for (const auto& [key, value] : properties)
    {
        if (key != "m_allLinkingEffects")
            throw std::invalid_argument("unknown FxLinkingEffectMan setting " + key);
        man.m_allLinkingEffects.clear();
        for (FxLinkingEffect* fx : context.ComponentsAt<FxLinkingEffect>(key, value))
            man.m_allLinkingEffects.emplace_back(fx);
    }
}

// Lua calls the methods by these strings, so changing one breaks the scripts that use it.
// SetAllLinkingEffects is not bound here.
KT_BIND_CLASS(FxLinkingEffectMan, Ostrel::Behaviour, "FxLinkingEffectMan", true,
              LuaBind::Method<&FxLinkingEffectMan::Play>("Play"),
              LuaBind::Method<&FxLinkingEffectMan::Stop>("Stop"),
              LuaBind::Method<&FxLinkingEffectMan::SetLinkingTransforms>("SetLinkingTransforms"),
              LuaBind::Method<&FxLinkingEffectMan::SetLinkingFadeSpeed>("SetLinkingFadeSpeed"),
              LuaBind::StaticMethod<&FxLinkingEffectMan::SetCurrentCamera>("SetCurrentCamera"));
