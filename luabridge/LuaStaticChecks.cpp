// The argument checks of LuaStatic and their error texts: "{0} expected,
// got {1}" with the expected type's full name and the LuaTypes name of the
// Lua value or the full name of the wrong host type.
#include "luabridge/LuaStatic.h"

#include "luabridge/LuaException.h"
#include "util/ArgumentErrors.h"

#include <string>

namespace
{

// The LuaTypes member name of a Lua type.
const char* LuaTypesName(int luaType)
{
    // Names an argument's type for the message, so a number passed where type T is wanted reads "T
    // expected, got LUA_TNUMBER".
    switch (luaType)
    {
    case LUA_TNONE:
        return "LUA_TNONE";
    case LUA_TNIL:
        return "LUA_TNIL";
    case LUA_TBOOLEAN:
        return "LUA_TBOOLEAN";
    case LUA_TLIGHTUSERDATA:
        return "LUA_TLIGHTUSERDATA";
    case LUA_TNUMBER:
        return "LUA_TNUMBER";
    case LUA_TSTRING:
        return "LUA_TSTRING";
    case LUA_TTABLE:
        return "LUA_TTABLE";
    case LUA_TFUNCTION:
        return "LUA_TFUNCTION";
    case LUA_TUSERDATA:
        return "LUA_TUSERDATA";
    case LUA_TTHREAD:
        return "LUA_TTHREAD";
    // A value outside the listed types shares the name of an absent argument, so the result is
    // never null and can be turned into a string_view.
    default:
        return "LUA_TNONE";
    }
}

// The text is built in full before the raise, so got need only stay valid for this call.
// [[noreturn]] holds only as long as luaL_argerror does not return.
[[noreturn]] void ThrowExpected(lua_State* L, int index, const HostType& expected, std::string_view got)
{
    std::string text(expected.FullName());
    text += " expected, got ";
    text += got;
    LuaDLL::luaL_argerror(L, index, text);
}

} // namespace

void LuaStatic::ThrowWrongLuaType(lua_State* L, int index, const HostType& expected, int luaType)
{
    ThrowExpected(L, index, expected, LuaTypesName(luaType));
}

void LuaStatic::ThrowWrongHostType(lua_State* L, int index, const HostType& expected, const HostType* actual)
{
    // A null actual means there is no host type to name, and the message then ends in "got null".
    ThrowExpected(L, index, expected, actual != nullptr ? actual->FullName() : std::string_view("null"));
}

void LuaStatic::ThrowInvalidUserdata(lua_State* L, int index, const HostType& expected)
{
    ThrowExpected(L, index, expected, "invalid userdata");
}

void LuaStatic::ThrowNilValue(lua_State* L, int index, const HostType& expected)
{
    ThrowExpected(L, index, expected, "nil");
}

void LuaStatic::ThrowNullObject(int index, const HostType& expected)
{
    // Thrown directly, without a Lua state or ThrowExpected; index 2 gives the parameter name
    // "#2".
    throw ArgumentNullException("#" + std::to_string(index),
                                std::string(expected.FullName()) + ": the object is null or destroyed");
}

void LuaStatic::CheckFunction(lua_State* L, int index)
{
    LuaDLL::luaL_checktype(L, index, LUA_TFUNCTION);
}

KTString LuaStatic::CheckNullableString(lua_State* L, int index)
{
    // Nil has to be tested first, because luaL_checkstring raises an argument error on it. An
    // absent argument is not nil and still reaches that check.
    if (LuaDLL::lua_isnil(L, index))
        return nullptr;
    return LuaDLL::luaL_checkstring(L, index);
}

void LuaStatic::ThrowWithTraceback(lua_State* L, const std::string& text)
{
    const KTString withTraceback = GetTraceBack(L, MakeKTString(text));
    // Without a traceback the plain text is thrown, so the message itself is not lost.
    throw LuaFixedError(withTraceback != nullptr ? *withTraceback : text);
}
