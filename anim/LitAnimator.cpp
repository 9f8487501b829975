// The light-weight animator component: parameters, evaluation, events,
// pause, resume and speed.
#include "anim/LitAnimator.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <stdexcept>

using Ostrel::EngineLog;

// Drives layered state machines from named parameters and relays their state changes to
// subscribers. A setter finds its parameter by name hash, writes the value and, through Changed,
// has the layers evaluated at once; LateUpdate evaluates them with the frame's time. OnEnable
// gives the machines their clip player, owner name and event handlers. Pause and Resume share
// oriStateSpeeds, matched by position with the cached list of clip states. The clip player is
// looked up again whenever the cached handle yields null.
Ostrel::Animation* LitAnimator::animation()
{
    if (Ostrel::Animation* cached = m_animation.Get())
        return cached;
    if (Ostrel::SceneObject* obj = GetSceneObject())
        m_animation = obj->GetComponentInChildren<Ostrel::Animation>();
    return m_animation.Get();
}

void LitAnimator::SetParameters(LitAnimatorParameters replacement)
{
    parameters = std::move(replacement);
    // Indices of the old array mean nothing in the new one.
    parameterNameHashToID.clear();
    m_parameterNameHashToIDBuilt = false;
}

// Builds the hash-to-index map on the first lookup and then answers from it. Code that changes the
// array in place has to reset the map and its flag, as SetParameters does, or later lookups use
// old positions.
LitAnimatorParameter* LitAnimator::GetParameter(std::int32_t nameHash)
{
    if (!m_parameterNameHashToIDBuilt)
    {
        for (std::size_t i = 0; i < parameters.size(); ++i)
        {
            if (parameters[i] == nullptr)
                continue;
            const std::int32_t hash = parameters[i]->nameHash();
            // emplace keeps the earlier entry: when entries 0 and 3 share a hash, lookups give
            // entry 0, and the error is logged during the build, not at each lookup.
            if (!parameterNameHashToID.emplace(hash, static_cast<int>(i)).second)
                EngineLog::LogError("参数重复 " + std::to_string(hash));
        }
        m_parameterNameHashToIDBuilt = true;
    }
    if (parameters.empty())
        return nullptr;
    const auto found = parameterNameHashToID.find(nameHash);
    if (found != parameterNameHashToID.end() && static_cast<std::size_t>(found->second) < parameters.size())
        return parameters[static_cast<std::size_t>(found->second)].get();
    EngineLog::LogWarning("Can't find parameter by nameHash: " + std::to_string(nameHash));
    return nullptr;
}

LitAnimatorParameter* LitAnimator::GetParameter(const std::string& name)
{
    LitAnimatorParameter* found = GetParameter(LitAnimatorStringHash(name));
    // The lookup by hash has already logged the bare number, unless the array is empty; this line
    // adds the readable name.
    if (found == nullptr)
        EngineLog::LogWarning("Can't find parameter by nameHash: " + name);
    return found;
}

// Does nothing while inactive or disabled: the new value stays in the parameter and is passed on
// with the next Update, for instance the one in OnEnable.
void LitAnimator::Changed()
{
    if (!IsActiveAndEnabled())
        return;
    for (const auto& layer : layers)
    {
        if (layer != nullptr)
            layer->stateMachine->ParameterChanged(parameters);
    }
}

void LitAnimator::SetBool(const std::string& name, bool value)
{
    SetBool(LitAnimatorStringHash(name), value);
}

void LitAnimator::SetBool(std::int32_t nameHash, bool value)
{
    if (LitAnimatorParameter* p = GetParameter(nameHash))
    {
        p->defaultBool = value;
        Changed();
    }
}

void LitAnimator::SetFloat(const std::string& name, float value)
{
    SetFloat(LitAnimatorStringHash(name), value);
}

void LitAnimator::SetFloat(std::int32_t nameHash, float value)
{
    if (LitAnimatorParameter* p = GetParameter(nameHash))
    {
        p->defaultFloat = value;
        Changed();
    }
}

void LitAnimator::SetTrigger(const std::string& name)
{
    SetTrigger(LitAnimatorStringHash(name));
}

void LitAnimator::SetTrigger(std::int32_t nameHash)
{
    if (LitAnimatorParameter* p = GetParameter(nameHash))
    {
        // A trigger is kept in defaultBool, the field that SetBool writes; the type is not checked
        // here, so SetTrigger on a bool parameter sets it to true.
        p->defaultBool = true;
        Changed();
    }
}

void LitAnimator::ResetTrigger(const std::string& name)
{
    ResetTrigger(LitAnimatorStringHash(name));
}

void LitAnimator::ResetTrigger(std::int32_t nameHash)
{
    LitAnimatorParameter* p = GetParameter(nameHash);
    // Lowering a trigger does not evaluate the machines, unlike the setters, and other parameter
    // types are left untouched.
    if (p != nullptr && p->type == LitAnimatorParameterType::Trigger)
        p->defaultBool = false;
}

std::shared_ptr<LitAnimatorState> LitAnimator::GetStatebyName(const std::string& name) const
{
    for (const auto& layer : layers)
    {
        if (layer == nullptr)
            continue;
        for (const auto& state : layer->stateMachine->states)
        {
            if (state != nullptr && state->name == name)
                return state;
        }
    }
    return nullptr;
}

void LitAnimator::Play(const std::string& stateName, int layer, float normalizedTime)
{
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size() ||
        layers[static_cast<std::size_t>(layer)] == nullptr)
        throw std::out_of_range("LitAnimator.Play: layer " + std::to_string(layer) + " out of range (" +
                                std::to_string(layers.size()) + " layers)");
    layers[static_cast<std::size_t>(layer)]->stateMachine->Play(stateName, normalizedTime);
}

bool LitAnimator::HasState(int layer, std::int32_t stateNameHash) const
{
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size() ||
        layers[static_cast<std::size_t>(layer)] == nullptr)
        return false;
    return layers[static_cast<std::size_t>(layer)]->stateMachine->HasState(stateNameHash);
}

void LitAnimator::AddEnterHandler(const void* key, LitAnimatorEventhandler::Function handler)
{
    OnStateEnter.Add(key, std::move(handler));
}

void LitAnimator::RemoveEnterHandler(const void* key)
{
    OnStateEnter.Remove(key);
}

void LitAnimator::AddExitHandler(const void* key, LitAnimatorEventhandler::Function handler)
{
    OnStateExit.Add(key, std::move(handler));
}

void LitAnimator::RemoveExitHandler(const void* key)
{
    OnStateExit.Remove(key);
}

void LitAnimator::Clear()
{
    sourceAnimatorPath.clear();
    sourceAvatorPath.clear();
    m_animation = nullptr;
    layers.clear();
    SetParameters({});
    OnStateEnter.Clear();
    OnStateExit.Clear();
    oriStateSpeeds.clear();
    m_states.clear();
    m_statesBuilt = false;
    paused = false;
    m_speed = 1.0f;
}

void LitAnimator::SetSpeed(float value)
{
    m_speed = value;
    if (layers.empty())
        return;
    Ostrel::Animation* clipPlayer = animation();
    for (const auto& layer : layers)
    {
        if (layer != nullptr)
            layer->stateMachine->SetSpeed(clipPlayer, m_speed);
    }
}

const std::vector<Ostrel::Handle<Ostrel::AnimationState>>& LitAnimator::GetAnimationState()
{
    // Static so that a reference can be returned when there is no player. The built flag is not
    // set in that case, and a later call tries again.
    static const std::vector<Ostrel::Handle<Ostrel::AnimationState>> s_none;
    Ostrel::Animation* clipPlayer = animation();
    if (clipPlayer == nullptr)
        return s_none;
    if (!m_statesBuilt)
    {
        m_states.clear();
        m_states.reserve(static_cast<std::size_t>(clipPlayer->GetClipCount()));
        for (int i = 0; i < clipPlayer->GetClipCount(); ++i)
        {
            // Null states are left out, so the list can be shorter than the clip count and
            // positions in it need not be clip numbers.
            if (Ostrel::AnimationState* state = clipPlayer->GetStateAt(i))
                m_states.emplace_back(state);
        }
        m_statesBuilt = true;
    }
    return m_states;
}

void LitAnimator::Pause()
{
    const auto& states = GetAnimationState();
    // Makes room for one speed per state before the loop writes by position. A state that has gone
    // keeps its slot, so the others still line up in Resume.
    if (oriStateSpeeds.size() != states.size())
        oriStateSpeeds = std::vector<float>(states.size());
    if (animation() == nullptr)
        return;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        if (Ostrel::AnimationState* state = states[i].Get())
        {
            // Must be read before the speed is zeroed. A second Pause without a Resume between
            // would save 0 as the speed to restore.
            oriStateSpeeds[i] = state->Speed();
            state->SetSpeed(0.0f);
        }
    }
}

void LitAnimator::Resume()
{
    const auto& states = GetAnimationState();
    if (animation() == nullptr)
        return;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        Ostrel::AnimationState* state = states[i].Get();
        if (state == nullptr)
            continue;
        // Reached when the state list has more entries than there are saved speeds: with 3 speeds
        // and 4 states, state 3 is logged and keeps its current speed.
        if (i >= oriStateSpeeds.size())
        {
            EngineLog::LogError("animator data error: no saved speed for clip state " + std::to_string(i) +
                                " @ " + GetSceneObject()->Name());
            continue;
        }
        state->SetSpeed(oriStateSpeeds[i]);
    }
}

void LitAnimator::OnEnable()
{
    Ostrel::Animation* clipPlayer = animation();
    const std::string& owner = GetSceneObject()->Name();
    for (const auto& layer : layers)
    {
        if (layer == nullptr)
            continue;
        LitAnimatorMachine& machine = *layer->stateMachine;
        machine.animation = clipPlayer;
        machine.m_ownerName = owner;
        for (const auto& state : machine.states)
        {
            if (LitBlendTreeSerialization* tree = state != nullptr ? state->blendTree() : nullptr)
                tree->m_ownerName = owner;
        }
        // Removing first keeps one subscription per machine when the component is enabled again;
        // otherwise a state change would be raised twice. On the first enable there is nothing to
        // remove.
        machine.OnEnterState.Remove(this);
        machine.OnEnterState.Add(this, [this](LitAnimatorState* state) { StateEnter(state); });
        machine.OnExitState.Remove(this);
        machine.OnExitState.Add(this, [this](LitAnimatorState* state) { StateExit(state); });
    }
    if (paused)
    {
        Resume();
        paused = false;
        // The clips go on at their saved speeds, and the machines wait for the next LateUpdate
        // instead of being evaluated here.
        return;
    }
    const float delta = Ostrel::Time::DeltaTime();
    for (const auto& layer : layers)
    {
        if (layer != nullptr)
            layer->stateMachine->Update(parameters, delta);
    }
}

void LitAnimator::OnDisable(Ostrel::DisableReason reason)
{
    if (reason == Ostrel::DisableReason::ComponentDisabled)
    {
        Ostrel::Animation* clipPlayer = animation();
        // The flag is set just when the player was playing; otherwise the next enable evaluates
        // the machines rather than calling Resume.
        if (clipPlayer != nullptr && clipPlayer->IsPlaying())
        {
            Pause();
            paused = true;
        }
    }
    else if (reason == Ostrel::DisableReason::ObjectDeactivated)
    {
        if (animation() != nullptr)
        {
            for (const auto& layer : layers)
            {
                if (layer != nullptr)
                    layer->stateMachine->Clear();
            }
            // The machines have been cleared, so the next enable has to evaluate them, not restore
            // old speeds.
            paused = false;
        }
    }
}

void LitAnimator::LateUpdate()
{
    const float delta = Ostrel::Time::DeltaTime();
    for (const auto& layer : layers)
    {
        if (layer != nullptr)
            layer->stateMachine->Update(parameters, delta);
    }
}
