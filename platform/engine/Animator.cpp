// The animator: initialisation from its controller, parameters, states and
// their time.
#include "platform/engine/Animator.h"

#include "platform/engine/AnimationPhase.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/FloatMath.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"
#include "platform/engine/StateMachineBehaviour.h"
#include "platform/engine/Vector3.h"

#include <cmath>
#include <cstddef>

namespace Ostrel
{

namespace
{

// Runs a controller's layers of states. Initialize copies the parameter defaults and sets up one
// runtime layer per definition layer; OnEnable calls it and joins AnimationPhase, which drives
// Update. Play only notes a request, and the next Update applies it, advances the current and next
// states, tells the state behaviours about changes and then fires clip events. Parameter values
// and runtime layers match the definition's lists by index, so lookups go through FindParameter
// and LayerDefinition, which check both sides.
const std::vector<AnimatorControllerParameter> kNoParameters;

// For layer "Base" and state "Idle" the hashed text is "Base.Idle".
std::int32_t FullPathHash(const AnimatorLayerDefinition& layer, const AnimatorStateDefinition& state)
{
    return NameHash(layer.name + "." + state.name);
}

} // namespace

std::int32_t Animator::StringToHash(std::string_view name)
{
    return NameHash(name);
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_controller.Get();
}

// Parameter values, layers and pending plays are dropped even when the same controller is set
// again. On an inactive animator the setup waits for OnEnable.
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    Deinitialize();
    m_controller = controller;
    m_controllerHold = AssetRef(controller);
    if (IsActiveAndEnabled())
        Initialize();
}

void Animator::OnEnable()
{
    Initialize();
    AnimationPhase::Join(*this, &AdvanceStep);
}

// When the whole object is deactivated the runtime data outlives this call, so states and
// parameters can still be read until OnObjectDeactivationDone discards them. For other reasons
// they go at once.
void Animator::OnDisable(DisableReason reason)
{
    AnimationPhase::Leave(*this);
    if (reason == DisableReason::ObjectDeactivated && m_initialized)
        m_resetAfterDeactivation = true;
    else
        Deinitialize();
}

void Animator::OnObjectDeactivationDone()
{
    // An animator that is active again by now keeps its data.
    if (m_resetAfterDeactivation && !IsActiveAndEnabled())
        Deinitialize();
}

void Animator::AdvanceStep(Behaviour& member, float deltaTime)
{
    static_cast<Animator&>(member).Update(deltaTime);
}

// Starts by clearing, because the loops below append and the lists must match the definition by
// index. Clearing also cancels a reset left over from a deactivation. Without a definition the
// animator stays uninitialised, and its queries return defaults.
void Animator::Initialize()
{
    Deinitialize();
    RuntimeAnimatorController* controller = m_controller.Get();
    AnimatorController* definition = controller != nullptr ? controller->Definition() : nullptr;
    if (definition == nullptr)
        return;
    m_definition = definition;
    // The last member is the damping velocity, which starts at rest.
    for (const AnimatorControllerParameter& p : definition->Parameters())
        m_values.push_back(ParameterValue{p.defaultFloat, p.defaultInt, p.defaultBool, 0.0f});
    for (const AnimatorLayerDefinition& l : definition->Layers())
    {
        Layer layer;
        layer.weight = l.defaultWeight;
        // The first state in the list is the one a layer starts in; -1 marks a layer without
        // states.
        layer.current.state = l.states.empty() ? -1 : 0;
        m_layers.push_back(layer);
    }
    m_initialized = true;
}

void Animator::Deinitialize()
{
    m_resetAfterDeactivation = false;
    m_initialized = false;
    m_definition = nullptr;
    m_values.clear();
    m_layers.clear();
}

const std::vector<AnimatorControllerParameter>& Animator::Parameters() const
{
    const AnimatorController* definition = m_definition.Get();
    // The result is a reference, so the empty case needs a list that outlives the call.
    return m_initialized && definition != nullptr ? definition->Parameters() : kNoParameters;
}

// Returns an index valid for both the definition's parameters and m_values, or -1 after logging a
// warning. The first parameter with the hash decides: if its type does not fit, the search ends
// there.
int Animator::FindParameter(std::int32_t id, AnimatorControllerParameterType wanted, bool forRead) const
{
    if (!m_initialized || m_definition.Get() == nullptr)
    {
        EngineLog::LogWarning("Animator is not playing an AnimatorController");
        return -1;
    }
    const std::vector<AnimatorControllerParameter>& parameters = m_definition->Parameters();
    for (std::size_t i = 0; i < parameters.size() && i < m_values.size(); ++i)
    {
        if (parameters[i].NameHash() != id)
            continue;
        const AnimatorControllerParameterType type = parameters[i].type;
        // A trigger may be read as a bool, but SetBool cannot write one, since it passes forRead
        // as false.
        if (type == wanted || (forRead && wanted == AnimatorControllerParameterType::Bool &&
                               type == AnimatorControllerParameterType::Trigger))
            return static_cast<int>(i);
        EngineLog::LogWarning("Parameter type mismatch: '" + parameters[i].name + "'");
        return -1;
    }
    EngineLog::LogWarning("Parameter '" + std::to_string(id) + "' does not exist.");
    return -1;
}

float Animator::GetFloat(std::int32_t id) const
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Float, true);
    return i < 0 ? 0.0f : m_values[static_cast<std::size_t>(i)].floatValue;
}

void Animator::SetFloat(std::int32_t id, float value)
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Float, false);
    if (i >= 0)
        m_values[static_cast<std::size_t>(i)].floatValue = value;
}

// The velocity is stored with the parameter between calls, so a gradual approach needs one call
// per frame with that frame's delta time. SetFloat without damping leaves the velocity as it is.
void Animator::SetFloat(std::int32_t id, float value, float dampTime, float deltaTime)
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Float, false);
    if (i < 0)
        return;
    ParameterValue& v = m_values[static_cast<std::size_t>(i)];
    v.floatValue = FloatMath::SmoothDamp(v.floatValue, value, v.velocity, dampTime, deltaTime);
}

int Animator::GetInteger(std::int32_t id) const
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Int, true);
    return i < 0 ? 0 : m_values[static_cast<std::size_t>(i)].intValue;
}

void Animator::SetInteger(std::int32_t id, int value)
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Int, false);
    if (i >= 0)
        m_values[static_cast<std::size_t>(i)].intValue = value;
}

bool Animator::GetBool(std::int32_t id) const
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Bool, true);
    return i >= 0 && m_values[static_cast<std::size_t>(i)].boolValue;
}

void Animator::SetBool(std::int32_t id, bool value)
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Bool, false);
    if (i >= 0)
        m_values[static_cast<std::size_t>(i)].boolValue = value;
}

// The flag shares boolValue with bool parameters. Update does not clear it, so it stays set until
// ResetTrigger or a new initialisation.
void Animator::SetTrigger(std::int32_t id)
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Trigger, false);
    if (i >= 0)
        m_values[static_cast<std::size_t>(i)].boolValue = true;
}

void Animator::ResetTrigger(std::int32_t id)
{
    const int i = FindParameter(id, AnimatorControllerParameterType::Trigger, false);
    if (i >= 0)
        m_values[static_cast<std::size_t>(i)].boolValue = false;
}

// The common gate for layer access: a non-null result means that the animator is initialised and
// that the index is also valid for m_layers, so callers index m_layers without a further check.
const AnimatorLayerDefinition* Animator::LayerDefinition(int layerIndex) const
{
    const AnimatorController* definition = m_definition.Get();
    if (!m_initialized || definition == nullptr || layerIndex < 0 ||
        layerIndex >= static_cast<int>(m_layers.size()) ||
        layerIndex >= static_cast<int>(definition->Layers().size()))
        return nullptr;
    return &definition->Layers()[static_cast<std::size_t>(layerIndex)];
}

std::string Animator::GetLayerName(int layerIndex) const
{
    const AnimatorLayerDefinition* layer = LayerDefinition(layerIndex);
    return layer != nullptr ? layer->name : std::string();
}

float Animator::GetLayerWeight(int layerIndex) const
{
    return LayerDefinition(layerIndex) != nullptr ? m_layers[static_cast<std::size_t>(layerIndex)].weight
                                                  : 0.0f;
}

void Animator::SetLayerWeight(int layerIndex, float weight)
{
    if (LayerDefinition(layerIndex) != nullptr)
        m_layers[static_cast<std::size_t>(layerIndex)].weight = weight;
}

// Accepts the hash of the bare state name or of the layer and state name joined by a dot. The
// first state that fits either wins, so a name used twice in a layer finds the earlier one.
int Animator::FindState(int layerIndex, std::int32_t stateId) const
{
    const AnimatorLayerDefinition* layer = LayerDefinition(layerIndex);
    if (layer == nullptr)
        return -1;
    for (std::size_t i = 0; i < layer->states.size(); ++i)
    {
        const AnimatorStateDefinition& state = layer->states[i];
        if (NameHash(state.name) == stateId || FullPathHash(*layer, state) == stateId)
            return static_cast<int>(i);
    }
    return -1;
}

bool Animator::HasState(int layerIndex, std::int32_t stateId) const
{
    return FindState(layerIndex, stateId) >= 0;
}

// The length of the clip the controller gives for the state goes first; the length stored in the
// state serves only when there is no clip.
float Animator::StateLength(const AnimatorStateDefinition& state) const
{
    const RuntimeAnimatorController* controller = m_controller.Get();
    const AnimationClip* clip = controller != nullptr ? controller->ClipOf(state) : nullptr;
    return clip != nullptr ? clip->Length() : state.length;
}

// Looked up on each call, so a changed parameter acts from the next step. A missing parameter, or
// one that is not a float, counts as 1 without a warning, unlike in FindParameter.
float Animator::SpeedMultiplier(const AnimatorStateDefinition& state) const
{
    if (state.speedParameter.empty())
        return 1.0f;
    const std::int32_t hash = NameHash(state.speedParameter);
    const std::vector<AnimatorControllerParameter>& parameters = Parameters();
    for (std::size_t i = 0; i < parameters.size() && i < m_values.size(); ++i)
    {
        if (parameters[i].type == AnimatorControllerParameterType::Float && parameters[i].NameHash() == hash)
            return m_values[i].floatValue;
    }
    return 1.0f;
}

AnimatorStateInfo Animator::InfoOf(int layerIndex, const Playing& playing) const
{
    AnimatorStateInfo info;
    const AnimatorLayerDefinition* layer = LayerDefinition(layerIndex);
    if (layer == nullptr || playing.state < 0 || playing.state >= static_cast<int>(layer->states.size()))
        return info;
    const AnimatorStateDefinition& state = layer->states[static_cast<std::size_t>(playing.state)];
    info.fullPathHash = FullPathHash(*layer, state);
    info.shortNameHash = NameHash(state.name);
    info.tagHash = NameHash(state.tag);
    // Not wrapped: 2.25 means a quarter of the way through the third pass.
    info.normalizedTime = playing.normalizedTime;
    info.length = StateLength(state);
    info.loop = state.loop;
    // The animator's own m_speed is in neither of the two speed values, though Advance multiplies
    // by it as well.
    info.speed = state.speed;
    info.speedMultiplier = SpeedMultiplier(state);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const
{
    return LayerDefinition(layerIndex) != nullptr
               ? InfoOf(layerIndex, m_layers[static_cast<std::size_t>(layerIndex)].current)
               : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layerIndex) const
{
    // Outside a transition next holds no valid state, and InfoOf then returns its default info.
    return LayerDefinition(layerIndex) != nullptr
               ? InfoOf(layerIndex, m_layers[static_cast<std::size_t>(layerIndex)].next)
               : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layerIndex) const
{
    return LayerDefinition(layerIndex) != nullptr &&
           m_layers[static_cast<std::size_t>(layerIndex)].next.state >= 0;
}

AnimationClip* Animator::GetCurrentClip(int layerIndex) const
{
    const AnimatorLayerDefinition* layer = LayerDefinition(layerIndex);
    const RuntimeAnimatorController* controller = m_controller.Get();
    if (layer == nullptr || controller == nullptr)
        return nullptr;
    const int state = m_layers[static_cast<std::size_t>(layerIndex)].current.state;
    if (state < 0 || state >= static_cast<int>(layer->states.size()))
        return nullptr;
    return controller->ClipOf(layer->states[static_cast<std::size_t>(state)]);
}

// Holds at most one entry, since a state has one clip here. The weight is 1 even during a
// transition, and a state without a clip gives an empty list.
std::vector<AnimatorClipInfo> Animator::ClipInfoOf(int layerIndex, const Playing& playing) const
{
    std::vector<AnimatorClipInfo> infos;
    const AnimatorLayerDefinition* layer = LayerDefinition(layerIndex);
    const RuntimeAnimatorController* controller = m_controller.Get();
    if (layer == nullptr || controller == nullptr || playing.state < 0 ||
        playing.state >= static_cast<int>(layer->states.size()))
        return infos;
    if (AnimationClip* clip = controller->ClipOf(layer->states[static_cast<std::size_t>(playing.state)]))
        infos.push_back(AnimatorClipInfo{clip, 1.0f});
    return infos;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layerIndex) const
{
    return LayerDefinition(layerIndex) != nullptr
               ? ClipInfoOf(layerIndex, m_layers[static_cast<std::size_t>(layerIndex)].current)
               : std::vector<AnimatorClipInfo>{};
}

std::vector<AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int layerIndex) const
{
    return LayerDefinition(layerIndex) != nullptr
               ? ClipInfoOf(layerIndex, m_layers[static_cast<std::size_t>(layerIndex)].next)
               : std::vector<AnimatorClipInfo>{};
}

void Animator::Play(std::string_view stateName, int layerIndex, float normalizedTime)
{
    Play(NameHash(stateName), layerIndex, normalizedTime);
}

// A negative layer index searches the layers in order and plays in the first one that has the
// state. Nothing changes when the state is not found.
void Animator::Play(std::int32_t stateId, int layerIndex, float normalizedTime)
{
    if (!m_initialized)
    {
        EngineLog::LogWarning("Animator is not playing an AnimatorController");
        return;
    }
    int layer = layerIndex;
    int state = -1;
    if (layerIndex < 0)
    {
        for (layer = 0; layer < LayerCount() && state < 0; ++layer)
            state = FindState(layer, stateId);
        // The loop counts once more after a hit before its test ends it: a state found in layer 1
        // leaves layer at 2, and this brings it back to 1.
        --layer;
    }
    else
    {
        state = FindState(layerIndex, stateId);
    }
    if (state < 0)
    {
        EngineLog::LogWarning("Animator.GotoState: State could not be found");
        return;
    }
    PlayAt(layer, state, normalizedTime);
}

// Only a request: until the next Update the queries still report the old state, and a later call
// for the same layer replaces this one. The caller must pass a valid layer and state index.
void Animator::PlayAt(int layerIndex, int state, float normalizedTime)
{
    Layer& layer = m_layers[static_cast<std::size_t>(layerIndex)];
    layer.pending = true;
    layer.pendingPlay.state = state;
    layer.pendingPlay.normalizedTime = normalizedTime;
}

// Moves one playing state on and records the stretch covered, in seconds, for the clip events. A
// missing state or one without a positive length is left untouched.
void Animator::Advance(int layerIndex, Playing& playing, float deltaTime, std::vector<ClipPass>& passes)
{
    const AnimatorLayerDefinition* layer = LayerDefinition(layerIndex);
    if (layer == nullptr || playing.state < 0 || playing.state >= static_cast<int>(layer->states.size()))
        return;
    const AnimatorStateDefinition& state = layer->states[static_cast<std::size_t>(playing.state)];
    const float length = StateLength(state);
    if (length <= 0.0f)
        return;
    const float from = playing.normalizedTime;
    // With a step of 0.5 s, a state speed of 2, the other factors 1 and a length of 4 s, the time
    // grows by 0.25. From 0.5 it reaches 0.75, which is recorded as 2 s to 3 s. It is not clamped
    // at 1.
    playing.normalizedTime += deltaTime * m_speed * state.speed * SpeedMultiplier(state) / length;
    const RuntimeAnimatorController* controller = m_controller.Get();
    if (AnimationClip* clip = controller != nullptr ? controller->ClipOf(state) : nullptr)
        passes.push_back(
            ClipPass{Handle<AnimationClip>(clip), from * length, playing.normalizedTime * length});
}

void Animator::Update(float deltaTime)
{
    if (!m_initialized)
        return;
    ScratchList<ClipPass> passes;
    for (int i = 0; i < LayerCount(); ++i)
    {
        Layer& layer = m_layers[static_cast<std::size_t>(i)];
        // Applied before advancing, so a requested state already moves by this frame's step.
        if (layer.pending)
        {
            const Playing play = layer.pendingPlay;
            layer.pending = false;
            // A play ends any transition under way on its layer.
            layer.next = Playing{};
            // With kKeepTime a state that is already current runs on undisturbed, while a
            // different one starts at 0.
            if (play.normalizedTime != kKeepTime)
                layer.current = play;
            else if (layer.current.state != play.state)
                layer.current = Playing{play.state, 0.0f};
        }
        Advance(i, layer.current, deltaTime, *passes);
        Advance(i, layer.next, deltaTime, *passes);
    }
    // State callbacks may destroy this animator, so its members must not be used afterwards unless
    // the handle still resolves. The recorded passes are local and do not depend on the layers
    // still being there.
    const Handle<Animator> self(this);
    NotifyStateChanges();
    if (self && !passes->empty())
        ClipEvents::FireAll(*GetSceneObject(), *passes);
}

// Compares the state last reported for each layer with the current one and calls the exit
// behaviours of the old and then the enter behaviours of the new. Playing the current state again
// is no change and calls nothing.
void Animator::NotifyStateChanges()
{
    struct Change
    {
        // Shared ownership keeps the behaviour alive if an earlier callback replaces the
        // controller.
        std::shared_ptr<StateMachineBehaviour> behaviour;
        AnimatorStateInfo info;
        int layer;
        bool enter;
    };
    // Collected first: the callbacks may play, disable or destroy.
    ScratchList<Change> changes;
    for (int i = 0; i < LayerCount(); ++i)
    {
        Layer& layer = m_layers[static_cast<std::size_t>(i)];
        if (layer.entered == layer.current.state)
            continue;
        const AnimatorLayerDefinition* definition = LayerDefinition(i);
        const auto addAll = [&](int state, const Playing& playing, bool enter)
        {
            if (definition == nullptr || state < 0 || state >= static_cast<int>(definition->states.size()))
                return;
            const AnimatorStateInfo info = InfoOf(i, playing);
            for (const std::shared_ptr<StateMachineBehaviour>& b :
                 definition->states[static_cast<std::size_t>(state)].behaviours)
                changes->push_back(Change{b, info, i, enter});
        };
        // The left state's time has already been overwritten, so its exit info carries a
        // normalised time of 0.
        addAll(layer.entered, Playing{layer.entered, 0.0f}, false);
        addAll(layer.current.state, layer.current, true);
        // Set before any callback runs, so that a callback ending a transition, which enters this
        // method again, does not report the same change twice.
        layer.entered = layer.current.state;
    }
    const Handle<Animator> self(this);
    for (const Change& c : *changes)
    {
        // Checked before each callback, because the one before it may have destroyed the animator
        // or begun to.
        if (!self || IsBeingDestroyed())
            return;
        StateMachineBehaviour* b = c.behaviour.get();
        if (b == nullptr)
            continue;
        if (c.enter)
            Lifecycle::Invoke([&] { b->OnStateEnter(*this, c.info, c.layer); });
        else
            Lifecycle::Invoke([&] { b->OnStateExit(*this, c.info, c.layer); });
    }
}

// The current state keeps playing and both advance from now on; the behaviours of the new state
// hear of it only when EndTransition makes it current. A transition already under way is replaced.
// A play still pending on the layer will drop this one in the next Update.
bool Animator::BeginTransition(int layerIndex, std::int32_t stateId)
{
    const int state = FindState(layerIndex, stateId);
    if (state < 0)
        return false;
    m_layers[static_cast<std::size_t>(layerIndex)].next = Playing{state, 0.0f};
    return true;
}

// Update never completes a transition by itself, so the caller decides when it ends. The new state
// keeps the time it reached while it was next, and the exit and enter callbacks run before this
// returns.
void Animator::EndTransition(int layerIndex)
{
    if (!IsInTransition(layerIndex))
        return;
    Layer& layer = m_layers[static_cast<std::size_t>(layerIndex)];
    layer.current = layer.next;
    layer.next = Playing{};
    NotifyStateChanges();
}

// Only the controller and the speed carry over. Parameter values and state times do not: the copy
// builds its own from the defaults when it is enabled.
std::unique_ptr<Component> Animator::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<Animator>();
    copy->m_controller = m_controller;
    copy->m_controllerHold = m_controllerHold;
    copy->m_speed = m_speed;
    return copy;
}

} // namespace Ostrel
