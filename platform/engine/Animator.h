// Animator: the engine's state-machine player. It plays the controller it is
// given (RuntimeAnimatorController: a controller or an override controller)
// once it is initialised: that happens when it is enabled on an active
// object with a controller (at once when a controller is set while it is),
// and it is undone when it is disabled or loses its controller. An
// initialised animator has the controller's parameters at their defaults
// and every layer in its default state at time 0.
//
// Parameters are found by name or by the name hash (StringToHash). A set or
// get of a parameter that is missing or of another type, or on an animator
// that is not initialised, logs a warning and does nothing (a get answers 0
// or false). Triggers stay set until ResetTrigger.
//
// States change only by Play or by a test's scripted transition
// (BeginTransition, EndTransition); Play takes effect at the animator's next
// evaluation: the animation phase of the frame (AnimationPhase), or
// Update(0) at once. Each evaluation advances the time of the current state
// (and of the next one during a transition) by
//   deltaTime * speed * state speed * speed multiplier / state length
// (no advance for a state of length 0). State-machine behaviours of the
// states hear when a state becomes current and when it stops being so, at
// the evaluation that changes it (or at EndTransition). Then the events of
// the clips the evaluation ran over fire (ClipEvents).
//
// Deactivating the scene object resets the values and states only once
// every behaviour of the object has had its OnDisable, so those can still
// read them. Main thread only.
#pragma once

#include "platform/engine/AnimatorClipInfo.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/AnimatorStateInfo.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ClipEvents.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel
{

class Animator : public Behaviour
{
public:
    Animator() = default;

    static std::int32_t StringToHash(std::string_view name);

    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    bool IsInitialized() const { return m_initialized; }

    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

    // The parameters of the controller played (empty when not initialised).
    const std::vector<AnimatorControllerParameter>& Parameters() const;
    int ParameterCount() const { return static_cast<int>(Parameters().size()); }

    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(std::int32_t id) const;
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(std::int32_t id, float value);
    // Moves the parameter toward value as a critically damped spring with
    // the smoothing time dampTime over the step deltaTime; the parameter
    // keeps its own velocity between calls.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime)
    {
        SetFloat(StringToHash(name), value, dampTime, deltaTime);
    }
    void SetFloat(std::int32_t id, float value, float dampTime, float deltaTime);
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(std::int32_t id) const;
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    void SetInteger(std::int32_t id, int value);
    // Bool parameters; GetBool also reads a trigger.
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(std::int32_t id) const;
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(std::int32_t id, bool value);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(std::int32_t id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(std::int32_t id);

    // The layers of the controller played (0 when not initialised).
    int LayerCount() const { return static_cast<int>(m_layers.size()); }
    // Empty for a layer index out of range.
    std::string GetLayerName(int layerIndex) const;
    float GetLayerWeight(int layerIndex) const;
    void SetLayerWeight(int layerIndex, float weight);

    // False when the layer index is out of range; otherwise whether a state
    // of the layer has stateId as its full-path or short-name hash.
    bool HasState(int layerIndex, std::int32_t stateId) const;
    // All zero for a layer index out of range or an animator that is not
    // initialised.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
    // The state a running transition leads to; all zero when none runs.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex) const;
    bool IsInTransition(int layerIndex) const;
    // The clip the current state of the layer plays (null for none).
    AnimationClip* GetCurrentClip(int layerIndex) const;
    // The clips the current (next) state of the layer plays: none or one,
    // at weight 1; empty for a layer out of range.
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layerIndex) const;
    std::vector<AnimatorClipInfo> GetNextAnimatorClipInfo(int layerIndex) const;

    // Default for normalizedTime: a different state starts at 0, the state
    // playing now goes on.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
    // Plays the state named stateName ("State" or "Layer.State") or with the
    // hash stateId (full path or short name) on layer layerIndex (-1: the
    // first layer that has it) from normalizedTime, at the next evaluation;
    // a running transition of that layer ends. A state that is not found
    // logs a warning and changes nothing.
    void Play(std::string_view stateName, int layerIndex = -1, float normalizedTime = kKeepTime);
    void Play(std::int32_t stateId, int layerIndex = -1, float normalizedTime = kKeepTime);

    // Evaluates at once: pending plays take effect, then the times advance
    // by deltaTime (scaled by speed).
    void Update(float deltaTime);
    // The frame's update of a behaviour stays reachable beside it.
    using Behaviour::Update;

    // For tests: a transition on the layer toward the state stateId begins
    // (from normalizedTime 0 of that state; false when not found), and
    // ends with the next state becoming the current one.
    bool BeginTransition(int layerIndex, std::int32_t stateId);
    void EndTransition(int layerIndex);

    // The controller and the speed.
    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnObjectDeactivationDone() override;

private:
    struct ParameterValue
    {
        float floatValue = 0.0f;
        int intValue = 0;
        bool boolValue = false;
        float velocity = 0.0f;
    };
    struct Playing
    {
        int state = -1;
        float normalizedTime = 0.0f;
    };
    struct Layer
    {
        float weight = 1.0f;
        Playing current;
        Playing next;
        bool pending = false;
        Playing pendingPlay;
        // The state whose behaviours last heard OnStateEnter (-1: none).
        int entered = -1;
    };

    void Initialize();
    void Deinitialize();
    const AnimatorLayerDefinition* LayerDefinition(int layerIndex) const;
    // Index of the state of the layer with that hash, or -1.
    int FindState(int layerIndex, std::int32_t stateId) const;
    // The parameter's index, or -1 after the warning (wanted is the type
    // asked for; a trigger read by GetBool passes).
    int FindParameter(std::int32_t id, AnimatorControllerParameterType wanted, bool forRead) const;
    AnimatorStateInfo InfoOf(int layerIndex, const Playing& playing) const;
    float StateLength(const AnimatorStateDefinition& state) const;
    float SpeedMultiplier(const AnimatorStateDefinition& state) const;
    // Adds the played clip's run to passes.
    void Advance(int layerIndex, Playing& playing, float deltaTime, std::vector<ClipPass>& passes);
    void PlayAt(int layerIndex, int state, float normalizedTime);
    static void AdvanceStep(Behaviour& member, float deltaTime);
    std::vector<AnimatorClipInfo> ClipInfoOf(int layerIndex, const Playing& playing) const;
    // Tells the behaviours of the states that stopped or started being
    // current since the last call.
    void NotifyStateChanges();

    Handle<RuntimeAnimatorController> m_controller;
    AssetRef m_controllerHold;
    float m_speed = 1.0f;
    bool m_initialized = false;
    // Deactivated: the reset waits for the other behaviours' OnDisable.
    bool m_resetAfterDeactivation = false;
    // While initialised: the definition played and the live values.
    Handle<AnimatorController> m_definition;
    std::vector<ParameterValue> m_values;
    std::vector<Layer> m_layers;
};

} // namespace Ostrel
