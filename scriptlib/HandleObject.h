// The engine object that a "GameUtil" function's handle argument names, as
// the type the function needs.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/ObjectRef.h"

#include <stdexcept>
#include <string>

// Null when the argument at index names no live object; a live object of
// another kind is an invalid cast, named after func and typeName.
template <class T> T* HandleObject(lua_State* L, int index, const char* func, const char* typeName)
{
    ObjectRef object;
    if (!LuaDLL::lua_isuserdata(L, index) ||
        !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, index), object) || object.IsNull())
        return nullptr;
    T* typed = dynamic_cast<T*>(object.GetEngineObject());
    if (typed == nullptr)
        throw std::invalid_argument(std::string(func) + ": InvalidCastException: the object is no " +
                                    typeName);
    return typed;
}
