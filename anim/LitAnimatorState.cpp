// The animator state's clock: normalised times read from its clip or tree,
// the exit-time test, and its Lua description.
#include "anim/LitAnimatorState.h"

#include "anim/AnimationBindings.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "platform/engine/Animation.h"

#include <cmath>

// Keeps a state's position as two samples of normalised time, this one and the previous, and
// answers from them whether an exit time was passed. Update shifts and refreshes the pair, Enter
// sets both to the same value, and IsCrossed compares them. The time comes from the blend tree
// when there is one, otherwise from the player's state for the clip. Lua gets wrappers that reject
// a missing player, which the C++ methods accept.
LitAnimatorState::LitAnimatorState(Ostrel::AnimationClip* clip_, std::string name_)
    : clip(clip_), name(std::move(name_))
{
}

LitAnimatorState::LitAnimatorState(std::shared_ptr<LitBlendTreeSerialization> tree, std::string name_)
    : name(std::move(name_))
{
    SetBlendTree(std::move(tree));
}

// Only the first element decides; a null there counts as no tree, and the clip is used instead.
bool LitAnimatorState::isBlendTree() const
{
    return !m_tree.empty() && m_tree[0] != nullptr;
}

LitBlendTreeSerialization* LitAnimatorState::blendTree() const
{
    return isBlendTree() ? m_tree[0].get() : nullptr;
}

void LitAnimatorState::SetBlendTree(std::shared_ptr<LitBlendTreeSerialization> tree)
{
    if (tree == nullptr)
        m_tree.clear();
    else if (m_tree.empty())
        m_tree.push_back(std::move(tree));
    else
        m_tree[0] = std::move(tree);
}

// A tree takes precedence over a clip. When false is returned, time is left untouched, and both
// callers rely on that.
bool LitAnimatorState::ReadNormalizedTime(Ostrel::Animation* animation, float& time) const
{
    if (LitBlendTreeSerialization* tree = blendTree())
    {
        if (animation == nullptr)
            return false;
        time = tree->GetNormalizedTime(*animation);
        return true;
    }
    const Ostrel::AnimationClip* c = clip.Get();
    if (c == nullptr || animation == nullptr)
        return false;
    const Ostrel::AnimationState* state = animation->GetState(c->Name());
    if (state == nullptr)
        return false;
    time = state->NormalizedTime();
    return true;
}

void LitAnimatorState::Update(Ostrel::Animation* animation)
{
    // Shifted before the read. If the read fails, both samples end up equal and IsCrossed reports
    // no crossing.
    lastNormalizeTime = normalizedTime;
    ReadNormalizedTime(animation, normalizedTime);
}

void LitAnimatorState::Enter(Ostrel::Animation* animation)
{
    float time = 0.0f;
    if (ReadNormalizedTime(animation, time))
    {
        // Equal samples keep an exit time from counting as crossed on entry, even if the clip
        // starts beyond it.
        normalizedTime = time;
        lastNormalizeTime = time;
    }
}

// Tests the interval from the previous sample, excluded, to the present one, included, so landing
// exactly on the threshold counts once. Time running backwards never matches.
bool LitAnimatorState::IsCrossed(float threshold) const
{
    const float t = normalizedTime;
    const float l = lastNormalizeTime;
    if (t == l)
        return false;
    // A full loop or more passes every point of the clip, so the threshold need not be looked at.
    if (t - l >= 1.0f)
        return true;
    // Moves the threshold into the loop of the previous sample: from 2.4 to 2.6 with threshold
    // 0.5, b is 2.5 and counts as crossed.
    const float b = std::floor(l) + threshold;
    return l < b && b <= t;
}

// Writes to the player only; the two stored samples follow when Update or Enter next reads them.
void LitAnimatorState::SetNormalizedTime(Ostrel::Animation* animation, float time)
{
    if (animation == nullptr)
        return;
    if (LitBlendTreeSerialization* tree = blendTree())
    {
        tree->SetNormalizedTime(*animation, time);
        return;
    }
    if (const Ostrel::AnimationClip* c = clip.Get())
    {
        if (Ostrel::AnimationState* state = animation->GetState(c->Name()))
            state->SetNormalizedTime(time);
    }
}

// A state with just a tree gives 0 too, so a transition leaving it without a fixed duration is
// over as soon as time advances.
float LitAnimatorState::length() const
{
    const Ostrel::AnimationClip* c = clip.Get();
    return c != nullptr ? c->Length() : 0.0f;
}

namespace
{

Ostrel::AnimationClip* StateClip(LitAnimatorState& state)
{
    return state.clip.Get();
}

// The clip player a Lua caller hands over: nil or a destroyed one is an
// argument error.
Ostrel::Animation* Player(Ostrel::Animation* animation)
{
    // The state itself is argument 1 of the Lua call, which makes the player argument 2.
    if (animation == nullptr)
        throw LuaArgError(2, "Ostrel.Animation", LuaArgError::Kind::ExpectedType);
    return animation;
}

void LuaUpdate(LitAnimatorState& state, Ostrel::Animation* animation)
{
    state.Update(Player(animation));
}

void LuaEnter(LitAnimatorState& state, Ostrel::Animation* animation)
{
    state.Enter(Player(animation));
}

void LuaSetNormalizedTime(LitAnimatorState& state, Ostrel::Animation* animation, float time)
{
    state.SetNormalizedTime(Player(animation), time);
}

} // namespace

// Update, Enter and SetNormalizedTime are bound through the wrappers above so that the player is
// checked first. IsCrossed needs no player and is bound directly. The name and both time samples
// are exposed as plain fields, so scripts can influence exit-time tests.
KT_BIND_CLASS(LitAnimatorState, HostObject, "LitAnimatorState", true,
              LuaBind::Extension<&LuaUpdate>("Update"), LuaBind::Extension<&LuaEnter>("Enter"),
              LuaBind::Method<&LitAnimatorState::IsCrossed>("IsCrossed"),
              LuaBind::Extension<&LuaSetNormalizedTime>("SetNormalizedTime"),
              LuaBind::Property<&LitAnimatorState::length, nullptr>("length"),
              LuaBind::Property<&LitAnimatorState::isBlendTree, nullptr>("isBlendTree"),
              LuaBind::Property<&StateClip, nullptr>("clip"), LuaBind::Field<&LitAnimatorState::name>("name"),
              LuaBind::Field<&LitAnimatorState::normalizedTime>("normalizedTime"),
              LuaBind::Field<&LitAnimatorState::lastNormalizeTime>("lastNormalizeTime"));

const HostType& LitAnimatorState::GetHostType() const
{
    return HostTypeOf<LitAnimatorState>::info;
}
