// The clip sound forwarder to Lua, its duplicate filter, and its Lua
// description.
#include "anim/AnimationSoundHandler.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Time.h"

#include <utility>

namespace OstrelAssist
{

namespace
{

// Releases the reference in the current state, or forgets it when that
// state is gone (its registry went with it).
void Release(std::shared_ptr<LuaRegistryRef>& ref)
{
    if (ref == nullptr)
        return;
    lua_State* L = wLua::Current();
    if (L != nullptr && ref->BelongsTo(L))
        ref->Unref(L);
    else
        ref->Abandon();
    ref.reset();
}

} // namespace

bool AnimationSoundHandler::IsDuplicate(const std::string& soundName, int frame) const
{
    return (soundName == m_lastSound_1_name && m_lastSound_1_frame + 1 >= frame) ||
           (soundName == m_lastSound_2_name && m_lastSound_2_frame + 1 >= frame);
}

void AnimationSoundHandler::OnAnimationSound(const std::string& soundName)
{
    if (!m_functionEnabled || IsDuplicate(soundName, Ostrel::Time::FrameCount()))
        return;
    lua_State* L = wLua::Current();
    if (L != nullptr && m_callback != nullptr && m_callback->hasNonNilRef() && m_callback->BelongsTo(L))
    {
        // Everything the call needs is pushed before it: the callback may
        // clear or replace the handler (releasing these references) or
        // destroy this component, and the record below is made only on a
        // component that still lives.
        const Ostrel::Handle<AnimationSoundHandler> self(this);
        m_callback->PushValue(L);
        // Taken in the same call as the callback, so of the same state.
        if (m_callbackParameter != nullptr && m_callbackParameter->hasRef())
            m_callbackParameter->PushValue(L);
        else
            LuaDLL::lua_pushnil(L);
        LuaStatic::AddValue(L, soundName);
        LuaStatic::AddSceneObject2Lua(L, GetSceneObject());
        LuaState::Call(L, 3, 0);
        if (self.Get() == nullptr)
            return;
    }
    RecordSound(soundName);
}

void AnimationSoundHandler::RecordSound(const std::string& soundName)
{
    // Swapping keeps both buffers, so a steady stream of sounds allocates
    // nothing.
    std::swap(m_lastSound_2_name, m_lastSound_1_name);
    m_lastSound_2_frame = m_lastSound_1_frame;
    m_lastSound_1_name.assign(soundName);
    m_lastSound_1_frame = Ostrel::Time::FrameCount();
}

void AnimationSoundHandler::SetHandler(std::shared_ptr<LuaRegistryRef> callback,
                                       std::shared_ptr<LuaRegistryRef> callbackParameter)
{
    ClearHandler();
    m_callback = std::move(callback);
    m_callbackParameter = std::move(callbackParameter);
}

void AnimationSoundHandler::ClearHandler()
{
    // Taken out first: a release never finds a half-cleared handler.
    std::shared_ptr<LuaRegistryRef> callback = std::move(m_callback);
    std::shared_ptr<LuaRegistryRef> parameter = std::move(m_callbackParameter);
    m_callback.reset();
    m_callbackParameter.reset();
    Release(callback);
    Release(parameter);
}

bool AnimationSoundHandler::ReceiveMessage(const std::string& method, const std::string& text)
{
    if (method != "OnAnimationSound")
        return false;
    OnAnimationSound(text);
    return true;
}

void AnimationSoundHandler::OnDestroy()
{
    ClearHandler();
}

} // namespace OstrelAssist

namespace
{

using OstrelAssist::AnimationSoundHandler;

// SetHandler(callback, callbackParameter): a function or nil, and any value.
int SetHandlerFromLua(lua_State* L)
{
    AnimationSoundHandler& handler = LuaStatic::CheckRequiredObj<AnimationSoundHandler>(L, 1);
    if (!LuaDLL::lua_isnoneornil(L, 2))
        LuaDLL::luaL_checktype(L, 2, LUA_TFUNCTION);
    LuaDLL::lua_settop(L, 3);
    LuaDLL::lua_pushvalue(L, 2);
    std::shared_ptr<LuaRegistryRef> callback = LuaRegistryRef::CreateRef(L);
    LuaDLL::lua_pushvalue(L, 3);
    std::shared_ptr<LuaRegistryRef> parameter = LuaRegistryRef::CreateRef(L);
    handler.SetHandler(std::move(callback), std::move(parameter));
    return 0;
}

} // namespace

KT_BIND_CLASS(AnimationSoundHandler, Ostrel::Behaviour, "OstrelAssist.AnimationSoundHandler", true,
              LuaBind::Method<&AnimationSoundHandler::OnAnimationSound>("OnAnimationSound"),
              LuaBind::Function("SetHandler", &LuaCFunction<&SetHandlerFromLua>),
              LuaBind::Method<&AnimationSoundHandler::ClearHandler>("ClearHandler"),
              LuaBind::Method<&AnimationSoundHandler::RecordSound>("RecordSound"),
              LuaBind::Field<&AnimationSoundHandler::m_functionEnabled>("functionEnabled"));
