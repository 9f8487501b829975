// Evaluation of one layer's state machine: transition search, transitions
// applied to the clip player, Enter, Play and the lookups.
#include "anim/LitAnimatorMachine.h"

#include "platform/engine/Animation.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/NameHash.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

using Ostrel::EngineLog;

namespace
{

// Chooses and starts state changes on a clip player from a caller's parameter list. Update and
// ParameterChanged both begin with Prepare, which stores the list, rebuilds the parameter array
// for blend trees and enters the default state when none is current. Update then refreshes the
// clocks of the blending states, since exit-time tests read them. MatchedTransition picks a
// candidate from those clocks and the conditions, and ApplyTransition starts the clips, swaps
// current and last state and resets the triggers used. The stored list pointer outlives the call,
// so the list must still exist wherever it is read later.
const LitAnimatorParameters& EmptyParameters()
{
    static const LitAnimatorParameters s_empty;
    return s_empty;
}

} // namespace

// Points at a shared empty list, so a lookup before the first Prepare loops over nothing instead
// of following a null pointer.
LitAnimatorMachine::LitAnimatorMachine() : m_parameters(&EmptyParameters()) {}

void LitAnimatorMachine::SetCurrentState(std::shared_ptr<LitAnimatorState> state)
{
    lastState = std::move(m_currentState);
    m_currentState = std::move(state);
}

bool LitAnimatorMachine::IsInTransition() const
{
    // The comparison includes equality, so a zero-length transition still counts as running at
    // time 0, until an Update adds time. A finished transition stays in currentTransition; the
    // times alone tell that it is over.
    return currentTransition != nullptr && currentTransitionDuration >= currentTransitionTime;
}

void LitAnimatorMachine::LogDataError(const std::string& what) const
{
    EngineLog::LogError("animator data error: " + what + " @ " + m_ownerName);
}

bool LitAnimatorMachine::Prepare(const LitAnimatorParameters& parameters)
{
    m_parameters = &parameters;
    // Rebuilt at each evaluation because it holds raw pointers into the caller's list. Parameters
    // of every type go in, not just floats. It must be filled before Enter, which computes tree
    // weights from it.
    m_floatParameters.clear();
    for (const auto& p : parameters)
    {
        if (p != nullptr)
            m_floatParameters.push_back(p.get());
    }
    if (m_currentState == nullptr)
        Enter();
    // A layer without a default state that was never played stays idle.
    return m_currentState != nullptr;
}

void LitAnimatorMachine::Update(const LitAnimatorParameters& parameters, float deltaTime)
{
    if (!Prepare(parameters))
        return;
    Ostrel::Animation* clipPlayer = animation.Get();
    // While blending, the source state's clock must advance too, because its transitions may be
    // searched with exit times of their own.
    if (IsInTransition())
    {
        if (lastState != nullptr)
            lastState->Update(clipPlayer);
        else
            EngineLog::LogError("last State == null");
    }
    m_currentState->Update(clipPlayer);
    if (IsInTransition())
    {
        currentTransitionTime += deltaTime;
        // With duration 0.25 and time 0.2, a delta of 0.1 gives 0.3 and ends the blend. The source
        // state is released here, before the search below, which then treats the layer as settled.
        if (currentTransitionDuration < currentTransitionTime)
            lastState = nullptr;
    }
    if (const auto transition = MatchedTransition())
        ApplyTransition(transition, deltaTime);
}

void LitAnimatorMachine::ParameterChanged(const LitAnimatorParameters& parameters)
{
    if (!Prepare(parameters))
        return;
    // No clock is read here, so exit-time tests see the same two times as the last Update left.
    // The zero delta starts the destination exactly at its offset.
    if (const auto transition = MatchedTransition())
        ApplyTransition(transition, 0.0f);
    // Read again after ApplyTransition, whose event handlers can change the current state or clear
    // it. Weights go to whichever tree is current now, so a blend parameter takes effect without
    // waiting for Update.
    if (LitBlendTreeSerialization* tree = m_currentState != nullptr ? m_currentState->blendTree() : nullptr)
    {
        tree->CalculateWeights(&m_floatParameters);
        if (Ostrel::Animation* clipPlayer = animation.Get())
            tree->ApplyWeight(*clipPlayer);
    }
}

// Tests one condition against the first parameter with the same name hash; an unknown parameter
// makes it false rather than an error. The condition is not const because its hash is cached on
// first use.
bool LitAnimatorMachine::Holds(LitAnimatorCondition& condition) const
{
    const std::int32_t hash = condition.ParameterHash();
    LitAnimatorParameter* parameter = nullptr;
    for (const auto& p : *m_parameters)
    {
        if (p != nullptr && p->nameHash() == hash)
        {
            parameter = p.get();
            break;
        }
    }
    if (parameter == nullptr)
        return false;
    const LitAnimatorConditionMode mode = condition.mode;
    switch (parameter->type)
    {
    // A trigger passes by its set flag alone; the condition's mode is not consulted.
    case LitAnimatorParameterType::Trigger:
        return parameter->defaultBool;
    case LitAnimatorParameterType::Bool:
        if (mode == LitAnimatorConditionMode::If)
            return parameter->defaultBool;
        if (mode == LitAnimatorConditionMode::IfNot)
            return !parameter->defaultBool;
        break;
    case LitAnimatorParameterType::Int:
        // Compared as float, so an int of 3 is greater than a threshold of 2.5. Ints beyond 2^24
        // may be rounded by the cast.
        if (mode == LitAnimatorConditionMode::Greater)
            return static_cast<float>(parameter->defaultInt) > condition.threshold;
        if (mode == LitAnimatorConditionMode::Less)
            return static_cast<float>(parameter->defaultInt) < condition.threshold;
        break;
    default:
        if (mode == LitAnimatorConditionMode::Greater)
            return parameter->defaultFloat > condition.threshold;
        if (mode == LitAnimatorConditionMode::Less)
            return parameter->defaultFloat < condition.threshold;
        break;
    }
    // Reached when a case above breaks out, for example If on a Float. Equals and NotEqual have no
    // branch for any type, so on a non-trigger parameter they end here as well.
    throw std::runtime_error("mode not match type " + std::string(EnumName(mode)) + "   " +
                             std::string(EnumName(parameter->type)));
}

// Conditions are joined by AND, after the exit time. A transition with neither passes at once, and
// a null condition is logged and counts as met.
bool LitAnimatorMachine::PassesTransition(LitAnimatorStateTransition& transition,
                                          const LitAnimatorState& state)
{
    if (transition.hasExitTime && !state.IsCrossed(transition.exitTime))
        return false;
    for (const auto& condition : transition.conditions)
    {
        if (condition == nullptr)
        {
            LogDataError("null condition");
            continue;
        }
        if (!Holds(*condition))
            return false;
    }
    return true;
}

// Tries the list in order, so earlier entries win. Exit times are measured on the current state's
// clock, as these transitions have no source state of their own.
std::shared_ptr<LitAnimatorStateTransition> LitAnimatorMachine::TransitionFromAny()
{
    if (m_currentState == nullptr)
        return nullptr;
    for (const auto& transition : anyStateTransitions)
    {
        if (transition == nullptr)
        {
            LogDataError("null any-state transition");
            continue;
        }
        if (PassesTransition(*transition, *m_currentState))
            return transition;
    }
    return nullptr;
}

// List order is priority here too. The state passed in supplies both the transitions and the
// clock, which lets the same search serve the current state and the one being faded out.
std::shared_ptr<LitAnimatorStateTransition>
LitAnimatorMachine::FindMatchedTransition(const std::shared_ptr<LitAnimatorState>& state)
{
    if (state == nullptr)
        return nullptr;
    for (const auto& transition : state->transitions)
    {
        if (transition == nullptr)
        {
            LogDataError("null transition of state " + state->name);
            continue;
        }
        if (PassesTransition(*transition, *state))
            return transition;
    }
    return nullptr;
}

// Any-state transitions are tried first, then the state's own. During a blend, the running
// transition's interruption source decides which states may still be searched.
std::shared_ptr<LitAnimatorStateTransition> LitAnimatorMachine::MatchedTransition()
{
    const auto any = TransitionFromAny();
    std::shared_ptr<LitAnimatorStateTransition> t;
    if (any != nullptr)
    {
        // Keeps a satisfied any-state transition from restarting itself in each evaluation. As
        // currentTransition survives the end of the blend, this holds until another transition is
        // applied or Clear runs.
        if (any != currentTransition || any->canTransitionToSelf)
            return any;
        // Here any equals currentTransition, so t is the running transition on both paths into the
        // switch.
        t = any;
    }
    else
    {
        if (currentTransition == nullptr)
            return FindMatchedTransition(m_currentState);
        t = currentTransition;
    }
    // Once the blend is over, interruption rules no longer matter and the current state is
    // searched normally.
    if (!IsInTransition())
        return FindMatchedTransition(m_currentState);
    switch (t->interruptionSource)
    {
    case LitAnimatorTransitionInterruptionSource::Destination:
        return FindMatchedTransition(m_currentState);
    case LitAnimatorTransitionInterruptionSource::SourceThenDestination:
        // The order matters only if both states have a passing transition: the source's is then
        // taken, and in the next case the destination's.
        if (auto found = FindMatchedTransition(lastState))
            return found;
        return FindMatchedTransition(m_currentState);
    case LitAnimatorTransitionInterruptionSource::DestinationThenSource:
        if (auto found = FindMatchedTransition(m_currentState))
            return found;
        return FindMatchedTransition(lastState);
    default:
        // None, and Source, which searches nothing either.
        return nullptr;
    }
}

void LitAnimatorMachine::ApplyTransition(const std::shared_ptr<LitAnimatorStateTransition>& transition,
                                         float delta)
{
    const std::int32_t id = transition->destinationStateID;
    // Checked before anything changes. On failure no event is raised, the state stays and triggers
    // stay set, so the error is logged again while the transition keeps matching.
    if (id < 0 || static_cast<std::size_t>(id) >= states.size() ||
        states[static_cast<std::size_t>(id)] == nullptr)
    {
        LogDataError("transition destination " + std::to_string(id) + " is not a state");
        return;
    }
    // Shared copies keep both states alive while handlers run and SetCurrentState drops its older
    // reference.
    const std::shared_ptr<LitAnimatorState> destination = states[static_cast<std::size_t>(id)];
    const std::shared_ptr<LitAnimatorState> current = m_currentState;
    // Raised before the swap, so handlers still find the old state as the current one.
    OnExitState.Raise(current.get());

    Ostrel::Animation* clipPlayer = animation.Get();
    if (clipPlayer != nullptr)
    {
        if (LitBlendTreeSerialization* tree = destination->blendTree())
        {
            // Trees start at 0 and do not use the offset. Weights are computed before the fade so
            // that it starts from the present parameter values.
            tree->SetNormalizedTime(*clipPlayer, 0.0f);
            tree->CalculateWeights(&m_floatParameters);
            tree->CrossFade(*clipPlayer, transition->duration);
        }
        else if (const Ostrel::AnimationClip* clip = destination->clip.Get())
        {
            if (Ostrel::AnimationState* state = clipPlayer->GetState(clip->Name()))
            {
                const float length = state->Length();
                // The test is true for a length of 0 or less and avoids the division. Otherwise
                // the frame's delta is added as a share of the clip: offset 0.25, delta 0.1 and
                // length 2 start at 0.25 + 0.05 = 0.3.
                state->SetNormalizedTime(length < std::numeric_limits<float>::denorm_min()
                                             ? 1.0f
                                             : transition->offset + delta / length);
            }
            if (transition->duration != 0.0f)
                clipPlayer->CrossFade(clip->Name(), transition->duration);
            else
                clipPlayer->Play(clip->Name());
        }
        else if (current != nullptr)
        {
            // The destination has neither tree nor clip, so nothing would fade the old motion out;
            // it is stopped here, a tree over the duration, a clip at once.
            if (LitBlendTreeSerialization* tree = current->blendTree())
                tree->Stop(*clipPlayer, transition->duration);
            else if (const Ostrel::AnimationClip* currentClip = current->clip.Get())
                clipPlayer->Stop(currentClip->Name());
        }
    }

    currentTransition = transition;
    currentTransitionTime = 0.0f;
    // Without a fixed duration the value is a fraction of the source clip: 0.25 of a 2 second clip
    // gives 0.5 seconds. A source without a clip has length 0, which makes the duration 0.
    currentTransitionDuration = transition->hasFixedDuration
                                    ? transition->duration
                                    : transition->duration * (current != nullptr ? current->length() : 0.0f);
    SetCurrentState(destination);
    // Must follow the start of the clips above, since it reads the destination's clock back from
    // the player.
    destination->Enter(clipPlayer);

    // Triggers are used up only by a transition that was really taken. The reset writes to the
    // caller's parameter object, so whoever shares it sees the trigger cleared.
    for (const auto& condition : transition->conditions)
    {
        if (condition == nullptr || condition->mode != LitAnimatorConditionMode::If)
            continue;
        LitAnimatorParameter* parameter = GetParameterByName(condition->parameter);
        if (parameter != nullptr && parameter->type == LitAnimatorParameterType::Trigger)
            parameter->defaultBool = false;
    }
    // Raised last, so a handler that evaluates again meets the new state and triggers already
    // reset.
    OnEnterState.Raise(destination.get());
}

// Starts the default state without a blend and leaves the transition fields alone. With no default
// state nothing changes, and Prepare then reports the layer as idle.
void LitAnimatorMachine::Enter()
{
    if (defaultState == nullptr)
        return;
    SetCurrentState(defaultState);
    if (Ostrel::Animation* clipPlayer = animation.Get())
    {
        if (LitBlendTreeSerialization* tree = defaultState->blendTree())
        {
            tree->CalculateWeights(&m_floatParameters);
            tree->CrossFade(*clipPlayer, 0.0f);
        }
        else if (const Ostrel::AnimationClip* clip = defaultState->clip.Get())
            clipPlayer->Play(clip->Name());
    }
    OnEnterState.Raise(m_currentState.get());
}

// Sets the position for scrubbing: no enter or exit event, no cross-fade and no change to the
// running transition. An unknown name is logged and leaves the current state in place.
void LitAnimatorMachine::Play(const std::string& stateName, float normalizedTime)
{
    std::shared_ptr<LitAnimatorState> state;
    for (const auto& s : states)
    {
        if (s != nullptr && s->name == stateName)
        {
            state = s;
            break;
        }
    }
    if (state == nullptr)
    {
        EngineLog::Log("Can't find " + stateName);
        return;
    }
    // Swapping a state with itself would overwrite lastState with the current state.
    if (state != m_currentState)
        SetCurrentState(state);
    state->SetNormalizedTime(animation.Get(), normalizedTime);
}

bool LitAnimatorMachine::HasState(std::int32_t stateNameHash)
{
    // Built once, on the first call; states added or renamed later are not picked up unless the
    // flag is reset.
    if (!m_stateNameHashsBuilt)
    {
        for (const auto& s : states)
        {
            if (s != nullptr)
                stateNameHashs.insert(Ostrel::NameHash(s->name));
        }
        m_stateNameHashsBuilt = true;
    }
    return stateNameHashs.contains(stateNameHash);
}

LitAnimatorState* LitAnimatorMachine::FindState(const std::string& name) const
{
    for (const auto& s : states)
    {
        if (s != nullptr && s->name == name)
            return s.get();
    }
    return nullptr;
}

void LitAnimatorMachine::Clear()
{
    if (Ostrel::Animation* clipPlayer = animation.Get(); clipPlayer != nullptr && clipPlayer->IsPlaying())
        clipPlayer->Stop();
    currentTransition = nullptr;
    currentTransitionDuration = 0.0f;
    currentTransitionTime = 0.0f;
    // The old state moves to lastState and no exit event is raised. With no current state, the
    // next Prepare enters the default state again.
    SetCurrentState(nullptr);
}

std::vector<Ostrel::AnimationClip*> LitAnimatorMachine::GetClips() const
{
    std::vector<Ostrel::AnimationClip*> clips;
    const auto add = [&clips](Ostrel::AnimationClip* clip)
    {
        // Clips shared by several states or trees are listed once, in order of first appearance.
        if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end())
            clips.push_back(clip);
    };
    for (const auto& s : states)
    {
        if (s == nullptr)
            continue;
        add(s->clip.Get());
        if (const LitBlendTreeSerialization* tree = s->blendTree())
        {
            for (Ostrel::AnimationClip* clip : tree->GetClips())
                add(clip);
        }
    }
    return clips;
}

void LitAnimatorMachine::SetSpeed(Ostrel::Animation* clipPlayer, float speed)
{
    if (clipPlayer == nullptr)
        return;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        LitAnimatorState* s = states[i].get();
        if (s != nullptr && s->isBlendTree())
            s->blendTree()->SetSpeed(*clipPlayer, speed);
        else if (const Ostrel::AnimationClip* clip = s != nullptr ? s->clip.Get() : nullptr)
        {
            // Speed belongs to the player's state for the clip. A clip the player does not know is
            // passed over silently, unlike a missing state or clip, which is warned about below.
            if (Ostrel::AnimationState* state = clipPlayer->GetState(clip->Name()))
                state->SetSpeed(speed);
        }
        else
            EngineLog::LogWarning("state/clip null @state " + std::to_string(i) + "  ");
    }
}

// Searches the list stored by the last Prepare; among equal names the first wins.
LitAnimatorParameter* LitAnimatorMachine::GetParameterByName(const std::string& name) const
{
    for (const auto& p : *m_parameters)
    {
        if (p != nullptr && p->name == name)
            return p.get();
    }
    return nullptr;
}
