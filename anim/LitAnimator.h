// LitAnimator: the light-weight animator component. It runs one state
// machine per layer (LitAnimatorMachine) over a shared parameter array and
// plays the clips on the legacy clip player found on its scene object or a
// child. The machines are evaluated in the late update of every frame, and
// at once when a parameter setter runs while the component is active and
// enabled. Disabling it while its object stays active pauses the clip
// states (their speeds saved and set to 0) when the player is playing;
// enabling it again restores them; a deactivation of the object clears the
// machines. Main thread only.
#pragma once

#include "anim/LitAnimatorEvent.h"
#include "anim/LitAnimatorMachine.h"
#include "anim/LitAnimatorTypes.h"
#include "platform/engine/Animation.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LitAnimator;

using LitAnimatorEventhandler = LitAnimatorEvent<LitAnimator*, LitAnimatorState*>;

class LitAnimator : public Ostrel::Behaviour
{
public:
    LitAnimator() = default;

    std::string sourceAnimatorPath;
    std::string sourceAvatorPath;
    Ostrel::Handle<Ostrel::Animation> m_animation;
    std::vector<std::shared_ptr<LitAnimatorLayer>> layers;
    LitAnimatorParameters parameters;
    std::unordered_map<std::int32_t, int> parameterNameHashToID;
    bool m_parameterNameHashToIDBuilt = false;
    bool paused = false;
    float m_speed = 1.0f;
    LitAnimatorEventhandler OnStateEnter;
    LitAnimatorEventhandler OnStateExit;
    std::vector<float> oriStateSpeeds;
    std::vector<Ostrel::Handle<Ostrel::AnimationState>> m_states;
    bool m_statesBuilt = false;

    // The cached clip player, or the first on the object or its children.
    Ostrel::Animation* animation();
    // Replacing the parameters drops the hash-to-index map.
    void SetParameters(LitAnimatorParameters replacement);
    void SetLayers(std::vector<std::shared_ptr<LitAnimatorLayer>> replacement)
    {
        layers = std::move(replacement);
    }

    void SetBool(const std::string& name, bool value);
    void SetBool(std::int32_t nameHash, bool value);
    void SetFloat(const std::string& name, float value);
    void SetFloat(std::int32_t nameHash, float value);
    void SetTrigger(const std::string& name);
    void SetTrigger(std::int32_t nameHash);
    void ResetTrigger(const std::string& name);
    void ResetTrigger(std::int32_t nameHash);
    LitAnimatorParameter* GetParameter(const std::string& name);
    LitAnimatorParameter* GetParameter(std::int32_t nameHash);
    std::shared_ptr<LitAnimatorState> GetStatebyName(const std::string& name) const;
    // std::out_of_range without layers or for a layer outside them.
    void Play(const std::string& stateName, int layer, float normalizedTime);
    bool HasState(int layer, std::int32_t stateNameHash) const;
    void AddEnterHandler(const void* key, LitAnimatorEventhandler::Function handler);
    void RemoveEnterHandler(const void* key);
    void AddExitHandler(const void* key, LitAnimatorEventhandler::Function handler);
    void RemoveExitHandler(const void* key);
    void Clear();

    float speed() const { return m_speed; }
    void SetSpeed(float value);
    // The clip player's states, cached on the first call with a player.
    const std::vector<Ostrel::Handle<Ostrel::AnimationState>>& GetAnimationState();

protected:
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void LateUpdate() override;

private:
    void Changed();
    void Pause();
    void Resume();
    void StateEnter(LitAnimatorState* state) { OnStateEnter.Raise(this, state); }
    void StateExit(LitAnimatorState* state) { OnStateExit.Raise(this, state); }
};
