// LitAnimatorMachine: one layer's state machine of the light-weight
// animator, evaluated on the legacy clip player: states, any-state
// transitions, the running transition, the enter and exit events, Play for
// scrubbing, the state-name hash set; and LitAnimatorLayer, which owns one.
// Data that would be read out of bounds (a destination outside the states,
// a null state, transition or condition) is logged as an error naming the
// scene object and skipped. Main thread only.
#pragma once

#include "anim/LitAnimatorEvent.h"
#include "anim/LitAnimatorState.h"
#include "anim/LitAnimatorTypes.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Ostrel
{
class Animation;
class AnimationClip;
} // namespace Ostrel

using StateEventHandle = LitAnimatorEvent<LitAnimatorState*>;

class LitAnimatorMachine
{
public:
    LitAnimatorMachine();

    std::vector<std::shared_ptr<LitAnimatorState>> states;
    std::vector<std::shared_ptr<LitAnimatorStateTransition>> anyStateTransitions;
    std::shared_ptr<LitAnimatorState> defaultState;
    std::shared_ptr<LitAnimatorState> lastState;
    std::shared_ptr<LitAnimatorState> m_currentState;
    std::shared_ptr<LitAnimatorStateTransition> currentTransition;
    float currentTransitionDuration = 0.0f;
    float currentTransitionTime = 0.0f;
    Ostrel::Handle<Ostrel::Animation> animation;
    const LitAnimatorParameters* m_parameters;
    LitFloatParameters m_floatParameters;
    StateEventHandle OnEnterState;
    StateEventHandle OnExitState;
    std::unordered_set<std::int32_t> stateNameHashs;
    bool m_stateNameHashsBuilt = false;
    // The scene object named in data errors.
    std::string m_ownerName;

    const std::shared_ptr<LitAnimatorState>& CurrentState() const { return m_currentState; }
    // Moves the old current state into lastState.
    void SetCurrentState(std::shared_ptr<LitAnimatorState> state);
    bool IsInTransition() const;
    bool isRunning() const { return m_currentState != nullptr; }

    // parameters stays the caller's and must outlive the call. Both throw
    // std::runtime_error ("mode not match type ...") for a condition whose
    // mode does not fit its parameter's type.
    void Update(const LitAnimatorParameters& parameters, float deltaTime);
    void ParameterChanged(const LitAnimatorParameters& parameters);
    void Enter();
    void Play(const std::string& stateName, float normalizedTime);
    bool HasState(std::int32_t stateNameHash);
    LitAnimatorState* FindState(const std::string& name) const;
    void Clear();
    std::vector<Ostrel::AnimationClip*> GetClips() const;
    void SetSpeed(Ostrel::Animation* clipPlayer, float speed);
    void TransitionFinish(LitAnimatorStateTransition* /*transition*/) {}

    // The transition to take now, or null.
    std::shared_ptr<LitAnimatorStateTransition> MatchedTransition();
    void ApplyTransition(const std::shared_ptr<LitAnimatorStateTransition>& transition, float delta);

private:
    // Steps 1 and 2 of an evaluation; false when the layer has no state.
    bool Prepare(const LitAnimatorParameters& parameters);
    bool PassesTransition(LitAnimatorStateTransition& transition, const LitAnimatorState& state);
    bool Holds(LitAnimatorCondition& condition) const;
    std::shared_ptr<LitAnimatorStateTransition> TransitionFromAny();
    std::shared_ptr<LitAnimatorStateTransition>
    FindMatchedTransition(const std::shared_ptr<LitAnimatorState>& state);
    LitAnimatorParameter* GetParameterByName(const std::string& name) const;
    void LogDataError(const std::string& what) const;
};

class LitAnimatorLayer
{
public:
    std::shared_ptr<LitAnimatorMachine> stateMachine = std::make_shared<LitAnimatorMachine>();
    std::string name;

    std::vector<Ostrel::AnimationClip*> GetClips() const { return stateMachine->GetClips(); }
};
