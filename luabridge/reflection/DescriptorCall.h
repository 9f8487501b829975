// The first argument of a Lua function of a reflection descriptor or of a
// host array: the object of that class, else the error "nullobj call" with
// the Lua traceback. Used by LuaValueInfo, LuaMethodInfo,
// LuaConstructorInfo and HostArrayLua.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaStatic.h"

namespace LuaReflection
{

template <class T> T* CheckDescriptor(lua_State* L)
{
    T* descriptor = nullptr;
    if (LuaDLL::lua_type(L, 1) == LUA_TUSERDATA)
    {
        ObjectRef object;
        if (LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object))
            descriptor = dynamic_cast<T*>(object.GetHostObject().get());
    }
    if (descriptor == nullptr)
        throw LuaFixedError(TextOrEmpty(LuaStatic::GetTraceBack(L, MakeKTString("nullobj call"))));
    return descriptor;
}

} // namespace LuaReflection
