// Lua descriptions of the clip player (with State(name), its state of that
// clip or nil), its states and the light-weight animator; a Lua function
// handed to the animator's handler operations becomes a handler keyed by its
// delegate.
#include "anim/AnimationBindings.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaDelegate.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"

using Ostrel::Animation;
using Ostrel::AnimationState;

namespace
{

// ---- Clip player ----

void StopAll(Animation& animation)
{
    // Stop also has a form that takes a clip name. This wrapper calls the one without arguments,
    // and both are bound under the Lua name "Stop".
    animation.Stop();
}
bool AnyPlaying(Animation& animation)
{
    // Backs the read-only property isPlaying, which asks about the player as a whole. The method
    // IsPlaying, with a capital I, asks about one clip.
    return animation.IsPlaying();
}

// Animation.State(animation, clipName): the state of that clip, or nil.
int StateBody(lua_State* L)
{
    // A raw Lua function: the player is argument 1 and the clip name argument 2. Returning 1 tells
    // Lua that the one value pushed last is the result.
    Animation& animation = LuaStatic::CheckRequiredObj<Animation>(L, 1);
    const KTString name = LuaDLL::luaL_checkstring(L, 2);
    LuaStatic::AddSceneObject2Lua(L, animation.GetState(*name));
    return 1;
}

// Enumerations cross to Lua as plain integers, and this pair and the blend mode pair below convert
// them. The setters cast any number they get, so a script must pass a valid enumerator value.
std::int32_t StateWrapMode(AnimationState& state)
{
    return static_cast<std::int32_t>(state.GetWrapMode());
}
void SetStateWrapMode(AnimationState& state, std::int32_t mode)
{
    state.SetWrapMode(static_cast<Ostrel::WrapMode>(mode));
}
std::int32_t StateBlendMode(AnimationState& state)
{
    return static_cast<std::int32_t>(state.BlendMode());
}
void SetStateBlendMode(AnimationState& state, std::int32_t mode)
{
    state.SetBlendMode(static_cast<Ostrel::AnimationBlendMode>(mode));
}
// ---- Light-weight animator ----

void SetBoolByName(LitAnimator& a, const std::string& name, bool value)
{
    a.SetBool(name, value);
}
// Each ByName and ByHash pair is bound under one Lua name, so the script's argument, a string or
// an integer, is what tells them apart.
void SetBoolByHash(LitAnimator& a, std::int32_t hash, bool value)
{
    a.SetBool(hash, value);
}
void SetFloatByName(LitAnimator& a, const std::string& name, float value)
{
    a.SetFloat(name, value);
}
void SetFloatByHash(LitAnimator& a, std::int32_t hash, float value)
{
    a.SetFloat(hash, value);
}
void SetTriggerByName(LitAnimator& a, const std::string& name)
{
    a.SetTrigger(name);
}
void SetTriggerByHash(LitAnimator& a, std::int32_t hash)
{
    a.SetTrigger(hash);
}
void ResetTriggerByName(LitAnimator& a, const std::string& name)
{
    a.ResetTrigger(name);
}
void ResetTriggerByHash(LitAnimator& a, std::int32_t hash)
{
    a.ResetTrigger(hash);
}
float Speed(LitAnimator& a)
{
    return a.speed();
}
void SetSpeed(LitAnimator& a, float value)
{
    a.SetSpeed(value);
}
Animation* ClipPlayer(LitAnimator& a)
{
    return a.animation();
}
// The field is public, but going through a getter with no setter lets scripts read it and not
// assign it.
bool Paused(LitAnimator& a)
{
    return a.paused;
}

// Refuses a missing delegate as well as one that holds no function. The error names argument 2
// because the animator is argument 1 of the Lua call. The same reference comes back, so the check
// can sit inside the call that uses it.
const std::shared_ptr<LuaDelegate>& CheckHandler(const std::shared_ptr<LuaDelegate>& handler)
{
    if (handler == nullptr || !handler->hasNonNilRef())
        throw LuaArgError(2, "function", LuaArgError::Kind::ExpectedType);
    return handler;
}

// Calls the Lua function with (animator, state) by the logged call; a
// function of a state closed meanwhile is not called.
LitAnimatorEventhandler::Function LuaHandler(const std::shared_ptr<LuaDelegate>& handler)
{
    // The closure copies the shared pointer, so the delegate lives at least as long as the stored
    // handler. That keeps its address, which serves as the handler's key, from being reused
    // meanwhile.
    return [handler](LitAnimator* animator, LitAnimatorState* state)
    {
        // The Lua state is looked up at each call, since it may have changed after registration.
        // All checks come before the first push, so an early return leaves the stack as it was.
        // Four slots cover the function and its two arguments with one to spare.
        lua_State* L = wLua::Current();
        if (L == nullptr || !handler->BelongsTo(L) || !LuaDLL::lua_checkstack(L, 4))
            return;
        // Lua's calling convention wants the function below its arguments, so it is pushed first.
        handler->PushValue(L);
        LuaStatic::AddValue(L, animator);
        // The raw pointer is turned into a shared one so that Lua can hold the state.
        // weak_from_this gives an empty result, not an exception, when no shared pointer owns the
        // state. Nil is then pushed, which keeps the argument count at two.
        if (std::shared_ptr<LitAnimatorState> held =
                state != nullptr ? state->weak_from_this().lock() : nullptr)
            LuaStatic::AddValue(L, held);
        else
            LuaDLL::lua_pushnil(L);
        // Two arguments and no results: the call takes everything pushed here off the stack.
        LuaState::Call(L, 2, 0);
    };
}

void AddEnterHandler(LitAnimator& a, const std::shared_ptr<LuaDelegate>& handler)
{
    // The key is the delegate's address. C++ does not fix which argument is evaluated first, but a
    // bad handler throws before AddEnterHandler is entered either way.
    a.AddEnterHandler(CheckHandler(handler).get(), LuaHandler(handler));
}
void RemoveEnterHandler(LitAnimator& a, const std::shared_ptr<LuaDelegate>& handler)
{
    // Removal goes by address alone, so it finds a handler only if the script's function arrives
    // as the same delegate object that was added.
    a.RemoveEnterHandler(CheckHandler(handler).get());
}
void AddExitHandler(LitAnimator& a, const std::shared_ptr<LuaDelegate>& handler)
{
    a.AddExitHandler(CheckHandler(handler).get(), LuaHandler(handler));
}
void RemoveExitHandler(LitAnimator& a, const std::shared_ptr<LuaDelegate>& handler)
{
    a.RemoveExitHandler(CheckHandler(handler).get());
}

} // namespace

// The casts choose one overload of Stop and IsPlaying, as a bare member pointer would be
// ambiguous. get_Item and State both end in GetState, the first through the generic binding and
// the second through StateBody.
KT_BIND_CLASS(
    Animation, Ostrel::Behaviour, "Ostrel.Animation", true, LuaBind::Method<&Animation::Play>("Play"),
    LuaBind::Method<&Animation::CrossFade>("CrossFade"), LuaBind::Method<&Animation::Blend>("Blend"),
    LuaBind::Method<static_cast<void (Animation::*)(const std::string&)>(&Animation::Stop)>("Stop"),
    LuaBind::Extension<&StopAll>("Stop"),
    LuaBind::Method<static_cast<bool (Animation::*)(const std::string&) const>(&Animation::IsPlaying)>(
        "IsPlaying"),
    LuaBind::Property<&AnyPlaying, nullptr>("isPlaying"), LuaBind::Method<&Animation::SyncLayer>("SyncLayer"),
    LuaBind::Method<&Animation::GetClipCount>("GetClipCount"),
    LuaBind::Method<&Animation::GetState>("get_Item"), LuaBind::Function("State", &LuaCFunction<&StateBody>));

// A null setter makes a property read-only, as with length and clip. The two modes go through the
// integer wrappers above.
KT_BIND_CLASS(
    AnimationState, Ostrel::Object, "Ostrel.AnimationState", true,
    LuaBind::Property<&AnimationState::Speed, &AnimationState::SetSpeed>("speed"),
    LuaBind::Property<&AnimationState::NormalizedTime, &AnimationState::SetNormalizedTime>("normalizedTime"),
    LuaBind::Property<&AnimationState::Time, &AnimationState::SetTime>("time"),
    LuaBind::Property<&AnimationState::Weight, &AnimationState::SetWeight>("weight"),
    LuaBind::Property<&AnimationState::Length, nullptr>("length"),
    LuaBind::Property<&AnimationState::Enabled, &AnimationState::SetEnabled>("enabled"),
    LuaBind::Property<&AnimationState::Layer, &AnimationState::SetLayer>("layer"),
    LuaBind::Property<&StateWrapMode, &SetStateWrapMode>("wrapMode"),
    LuaBind::Property<&StateBlendMode, &SetStateBlendMode>("blendMode"),
    LuaBind::Property<&AnimationState::Clip, nullptr>("clip"));

// Overloads appear as repeated Lua names, so a new form of SetBool or SetTrigger needs its own
// entry here. The clip player and the paused flag have no setter.
KT_BIND_CLASS(
    LitAnimator, Ostrel::Behaviour, "LitAnimator", true, LuaBind::Extension<&SetBoolByName>("SetBool"),
    LuaBind::Extension<&SetBoolByHash>("SetBool"), LuaBind::Extension<&SetFloatByName>("SetFloat"),
    LuaBind::Extension<&SetFloatByHash>("SetFloat"), LuaBind::Extension<&SetTriggerByName>("SetTrigger"),
    LuaBind::Extension<&SetTriggerByHash>("SetTrigger"),
    LuaBind::Extension<&ResetTriggerByName>("ResetTrigger"),
    LuaBind::Extension<&ResetTriggerByHash>("ResetTrigger"),
    LuaBind::Method<&LitAnimator::GetStatebyName>("GetStatebyName"),
    LuaBind::Method<&LitAnimator::Play>("Play"), LuaBind::Method<&LitAnimator::HasState>("HasState"),
    LuaBind::Extension<&AddEnterHandler>("AddEnterHandler"),
    LuaBind::Extension<&RemoveEnterHandler>("RemoveEnterHandler"),
    LuaBind::Extension<&AddExitHandler>("AddExitHandler"),
    LuaBind::Extension<&RemoveExitHandler>("RemoveExitHandler"),
    LuaBind::Method<&LitAnimator::Clear>("Clear"), LuaBind::Property<&Speed, &SetSpeed>("speed"),
    LuaBind::Property<&ClipPlayer, nullptr>("animation"), LuaBind::Property<&Paused, nullptr>("paused"));
