// The legacy clip player and its clip states.
#include "platform/engine/Animation.h"

#include "platform/engine/AnimationPhase.h"
#include "platform/engine/ClipEvents.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"

namespace Ostrel
{

// Plays clips as named states that each carry their own time, weight and fade, while the player
// picks states by name and starts, fades or stops them. OnEnable joins the player to
// AnimationPhase, whose step calls Sample. Sample advances the states in the order they were added
// and then hands the stretches of time they covered to ClipEvents. Play, Stop and the start of a
// fade change the states at once, but a fade progresses only in Sample.
AnimationState::AnimationState(AnimationClip* clip, std::string name)
    : OwnedObject(std::move(name)), m_clip(clip),
      m_wrapMode(clip != nullptr ? clip->GetWrapMode() : WrapMode::Default)
{
}

float AnimationState::Length() const
{
    const AnimationClip* clip = m_clip.Get();
    return clip != nullptr ? clip->Length() : 0.0f;
}

// Whole loops stay in the number: time 5 in a clip of 2 s gives 2.5. Without a positive length
// there is nothing to divide by, so the separately stored value is returned.
float AnimationState::NormalizedTime() const
{
    const float length = Length();
    return length > 0.0f ? m_time / length : m_zeroLengthNormalizedTime;
}

void AnimationState::SetNormalizedTime(float normalizedTime)
{
    const float length = Length();
    if (length > 0.0f)
        m_time = normalizedTime * length;
    else
        m_zeroLengthNormalizedTime = normalizedTime;
}

void AnimationState::SetWeight(float weight)
{
    m_weight = weight;
    m_fading = false;
}

// The rate is fixed from the weight at this moment, so a new fade starts wherever an earlier one
// had got to: from 0.25 to 1 over 0.5 s it is 1.5 per second.
void AnimationState::StartFade(float target, float length, bool stopAtEnd)
{
    if (length <= 0.0f)
    {
        m_weight = target;
        m_fading = false;
        if (stopAtEnd && target <= 0.0f)
            StopNow();
        return;
    }
    m_fading = true;
    m_stopAtFadeEnd = stopAtEnd;
    m_fadeTarget = target;
    m_fadeRate = (target - m_weight) / length;
}

void AnimationState::StopNow()
{
    m_enabled = false;
    m_fading = false;
    m_time = 0.0f;
    m_weight = 0.0f;
}

// The fade is stepped before the time, so a state whose fade-out ends in this step stops without
// its time moving on.
float AnimationState::Advance(float deltaTime)
{
    if (!m_enabled)
        return m_time;
    if (m_fading)
    {
        m_weight += m_fadeRate * deltaTime;
        // The sign of the rate tells from which side the target is approached. A rate of 0 means
        // the weight is already there, which ends the fade in this step.
        if ((m_fadeRate >= 0.0f && m_weight >= m_fadeTarget) ||
            (m_fadeRate < 0.0f && m_weight <= m_fadeTarget))
        {
            m_weight = m_fadeTarget;
            m_fading = false;
            if (m_stopAtFadeEnd && m_fadeTarget <= 0.0f)
            {
                const float reached = m_time;
                StopNow();
                return reached;
            }
        }
    }
    m_time += deltaTime * m_speed;
    // Kept apart from m_time, which the wrap mode may clamp or set back to 0 below.
    const float reached = m_time;
    const float length = Length();
    // A state without length has no end to reach, so it plays until something stops it.
    if (length <= 0.0f || m_time < length)
        return reached;
    switch (m_wrapMode)
    {
    case WrapMode::Loop:
    case WrapMode::PingPong:
        break;
    case WrapMode::ClampForever:
        m_time = length;
        break;
    default:
        StopNow();
        break;
    }
    return reached;
}

Animation::~Animation() = default;

void Animation::AddClip(AnimationClip* clip, std::string name)
{
    if (name.empty() && clip != nullptr)
        name = clip->Name();
    auto state = std::make_unique<AnimationState>(clip, name);
    for (auto& existing : m_states)
    {
        if (existing->Name() == name)
        {
            // The old state is destroyed here, so a pointer obtained for it from GetState is no
            // longer valid. The new one takes over its place in the order.
            existing = std::move(state);
            return;
        }
    }
    m_states.push_back(std::move(state));
}

AnimationState* Animation::GetState(const std::string& name) const
{
    for (const auto& state : m_states)
    {
        if (state->Name() == name)
            return state.get();
    }
    return nullptr;
}

AnimationState* Animation::GetStateAt(int index) const
{
    if (index < 0 || index >= GetClipCount())
        return nullptr;
    return m_states[static_cast<std::size_t>(index)].get();
}

bool Animation::Play(const std::string& name)
{
    AnimationState* target = GetState(name);
    if (target == nullptr)
        return false;
    for (const auto& state : m_states)
    {
        if (state.get() != target && state->m_layer == target->m_layer)
            state->StopNow();
    }
    target->m_enabled = true;
    // This also cancels a fade-out under way, which would otherwise stop the state later.
    target->SetWeight(1.0f);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength)
{
    if (fadeLength <= 0.0f)
    {
        Play(name);
        return;
    }
    AnimationState* target = GetState(name);
    if (target == nullptr)
        return;
    for (const auto& state : m_states)
    {
        if (state.get() != target && state->m_layer == target->m_layer && state->m_enabled)
            state->StartFade(0.0f, fadeLength, true);
    }
    target->m_enabled = true;
    // A target still fading out turns round from its present weight, and the false clears its stop
    // at the end of the fade.
    target->StartFade(1.0f, fadeLength, false);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* target = GetState(name);
    if (target == nullptr)
        return;
    target->m_enabled = true;
    target->StartFade(targetWeight, fadeLength, false);
}

void Animation::Stop(const std::string& name)
{
    if (AnimationState* state = GetState(name))
        state->StopNow();
}

void Animation::Stop()
{
    for (const auto& state : m_states)
        state->StopNow();
}

bool Animation::IsPlaying(const std::string& name) const
{
    const AnimationState* state = GetState(name);
    return state != nullptr && state->m_enabled;
}

bool Animation::IsPlaying() const
{
    for (const auto& state : m_states)
    {
        if (state->m_enabled)
            return true;
    }
    return false;
}

void Animation::SyncLayer(int layer)
{
    ++m_syncLayerCount;
    float weightSum = 0.0f;
    float timeSum = 0.0f;
    for (const auto& state : m_states)
    {
        if (state->m_enabled && state->m_layer == layer)
        {
            weightSum += state->m_weight;
            timeSum += state->m_weight * state->NormalizedTime();
        }
    }
    if (weightSum <= 0.0f)
        return;
    // Weights 1 and 3 at normalised times 0.2 and 0.6 give (0.2 + 1.8) / 4 = 0.5 for both.
    const float normalizedTime = timeSum / weightSum;
    for (const auto& state : m_states)
    {
        if (state->m_enabled && state->m_layer == layer)
            state->SetNormalizedTime(normalizedTime);
    }
}

void Animation::Sample(float deltaTime)
{
    // Events after the step: their receivers may change the states.
    ScratchList<ClipPass> passes;
    for (const auto& state : m_states)
    {
        // Read before Advance, which may stop the state and rewind it, so that a state ending in
        // this step still reports its last stretch.
        const bool playing = state->m_enabled;
        const float from = state->m_time;
        const float reached = state->Advance(deltaTime);
        if (playing && state->m_clip.Get() != nullptr)
            passes->push_back(ClipPass{state->m_clip, from, reached});
    }
    if (SceneObject* target = GetSceneObject(); target != nullptr && !passes->empty())
        ClipEvents::FireAll(*target, *passes);
}

void Animation::OnEnable()
{
    AnimationPhase::Join(*this, [](Behaviour& member, float deltaTime)
                         { static_cast<Animation&>(member).Sample(deltaTime); });
}

// The states keep their time and weight, so those playing carry on from there when the player is
// enabled again.
void Animation::OnDisable(DisableReason /*reason*/)
{
    AnimationPhase::Leave(*this);
}

} // namespace Ostrel
