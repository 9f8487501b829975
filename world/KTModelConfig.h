// KTModelConfig: the settings component of a model's object template: whether
// it is a player's or the host's model, its movement speeds, the initial
// shadow switch, the animator it drives (found on the same scene object at
// first use), the destruction warning and the name-to-transform map of its
// bones (filled by the script library's model calls). SetupAnimationSpeed
// picks the animator's "speed" parameter from a movement speed.
//
// Template settings (RegisterModelTemplateComponents):
//   "KTModelConfig"  IsPlayerModel, IsHostModel, InitialShadowEnabled,
//                    WarnDestroy, walkSpeed, runSpeed, sprintSpeed,
//                    bTuneAnimtionSpeed (any of the last four gives the
//                    model its MoveSpeedConfig)
//   "ModelParam"     PreScale, SimpleShadowExtraScaleX,
//                    SimpleShadowExtraScaleZ, InvisibleModel, SwimHeight,
//                    NoRaceScaleMount
// Main thread only.
#pragma once

#include "anim/MoveSpeedConfig.h"
#include "luabridge/HostType.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class KTModelConfig : public Ostrel::Behaviour
{
public:
    static constexpr float c_small = 0.001f;

    using TransformMapType = std::map<std::string, Ostrel::Handle<Ostrel::Transform>>;

    bool IsPlayerModel = false;
    bool IsHostModel = false;
    std::optional<::MoveSpeedConfig> MoveSpeedConfig;
    bool InitialShadowEnabled = false;

    // The animator of the own scene object, looked up once.
    Ostrel::Animator* Animator();

    // Writes the animator's float "speed": 0 for a speed below c_small in
    // size, -1 for a negative one, else 1 (walking), 2 (running) or 3
    // (sprinting) by the model's speeds at its world scale; nothing without
    // an initialised animator, nor (but 0) without speeds.
    void SetupAnimationSpeed(float moveSpeed);

    bool WarnDestroy() const { return m_warnDestroy; }
    void SetWarnDestroy(bool warn) { m_warnDestroy = warn; }
    // Appended to the destruction warning when not empty.
    std::string m_destroyTrace;

    // Null until the script library fills it.
    std::unique_ptr<TransformMapType>& TransformMap() { return m_transformMap; }

protected:
    void OnDestroy() override;

private:
    Ostrel::Handle<Ostrel::Animator> m_Animator;
    bool m_animatorLooked = false;
    bool m_warnDestroy = false;
    std::unique_ptr<TransformMapType> m_transformMap;
};

// Makes "KTModelConfig" and "ModelParam" known to object templates; again is
// harmless.
void RegisterModelTemplateComponents();

KT_HOST_TYPE(KTModelConfig);
