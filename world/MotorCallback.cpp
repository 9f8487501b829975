// Calls and releases of the motors' Lua callbacks.
#include "world/MotorCallback.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"

namespace MotorCallback
{

void Call(int& ref, bool oneShot, Ostrel::SceneObject* object, int point)
{
    if (ref == NoRef)
        return;
    lua_State* L = wLua::Current();
    if (L == nullptr)
        return;
    const int held = ref;
    // The function goes onto the stack before its reference is released, which keeps it alive for
    // the call.
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, held);
    if (oneShot)
    {
        LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, held);
        // Cleared before the call, because the callback may start a new flight that stores a fresh
        // reference in this same variable.
        ref = NoRef;
    }
    LuaStatic::AddSceneObject2Lua(L, object);
    int args = 1;
    if (point > 0)
    {
        LuaDLL::lua_pushinteger(L, point);
        ++args;
    }
    LuaState::Call(L, args, 0);
}

void Release(int& ref)
{
    if (ref == NoRef)
        return;
    // Without a Lua state there is no registry to release from, so the number is only forgotten.
    if (lua_State* L = wLua::Current())
        LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
    ref = NoRef;
}

} // namespace MotorCallback
