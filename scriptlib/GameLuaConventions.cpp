// The shared conventions of the "GameUtil" functions.
#include "scriptlib/GameLuaConventions.h"

#include "host/EntryPoint.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "util/ArgumentErrors.h"

#include <stdexcept>

namespace GameLuaConventions
{

// Reads arguments, keeps callbacks and starts routines on behalf of the script functions. The
// strict readers raise one of the two parameter errors, the lenient ones turn a wrong type into
// empty text, and the requiring ones throw for a missing value. A callback is stored as a registry
// reference by KeepValue and spent by a single PushOnceCallback.
void ThrowParamError(std::string_view func, int n, std::string_view type)
{
    throw LuaFixedError(std::string(func) + ": param " + std::to_string(n) + " must be " + std::string(type));
}

void ThrowNumberedParamError(std::string_view func, int n, std::string_view type)
{
    throw LuaFixedError(std::string(func) + ": #" + std::to_string(n) + " param must be " +
                        std::string(type));
}

std::string CheckStringParam(lua_State* L, std::string_view func, int n)
{
    if (!LuaDLL::lua_isstring(L, n))
        ThrowParamError(func, n, "string");
    return *LuaDLL::lua_tostring(L, n);
}

std::string CheckBytesParam(lua_State* L, std::string_view func, int n)
{
    if (!LuaDLL::lua_isstring(L, n))
        ThrowNumberedParamError(func, n, "string");
    return ToBytes(L, n);
}

std::string ToText(lua_State* L, int n)
{
    // Numbers pass lua_isstring too, so 12 reads as "12".
    const KTString text = LuaDLL::lua_isstring(L, n) ? LuaDLL::lua_tostring(L, n) : nullptr;
    return text != nullptr ? *text : std::string();
}

std::string ToBytes(lua_State* L, int n)
{
    if (!LuaDLL::lua_isstring(L, n))
        return {};
    std::size_t length = 0;
    const char* bytes = LuaDLL::lua_tolstring(L, n, &length);
    // The explicit length keeps zero bytes inside the data, and the copy stays valid after Lua
    // frees its own string.
    return std::string(bytes, length);
}

std::string RequireText(lua_State* L, int n, const char* paramName)
{
    // Tested before ToText, which would turn nil into the same empty text as a genuine "".
    if (!LuaDLL::lua_isstring(L, n))
        throw ArgumentNullException(paramName);
    return ToText(L, n);
}

std::string RequireBytes(lua_State* L, int n, const char* paramName)
{
    const std::shared_ptr<const LuaDLL::Bytes> bytes = LuaStatic::ReadBytesFromLua(L, n);
    if (bytes == nullptr)
        throw ArgumentNullException(paramName);
    return std::string(bytes->begin(), bytes->end());
}

void PushBytes(lua_State* L, std::string_view bytes)
{
    ::lua_pushlstring(L, bytes.data(), bytes.size());
}

int KeepValue(lua_State* L, int index)
{
    // luaL_ref pops what it stores, so it is given a copy and the argument stays in its slot.
    LuaDLL::lua_pushvalue(L, index);
    return LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
}

lua_State* LiveState()
{
    return wLua::Current();
}

bool PushOnceCallback(lua_State*& L, int ref)
{
    // Overwrites the caller's L, which must be used for the call that follows.
    L = LiveState();
    if (L == nullptr)
        return false;
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // Freed only once the value is on the stack, which now keeps it alive. Lua may hand the same
    // number out again, so a ref must not be used twice. LUA_REFNIL is harmless here: it pushes
    // nil, frees nothing and ends in false.
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
    if (LuaDLL::lua_isfunction(L, -1))
        return true;
    LuaDLL::lua_pop(L, 1);
    return false;
}

void WarnWithTraceback(lua_State* L, const std::string& text)
{
    const KTString withTrace = LuaStatic::GetTraceBack(L, MakeKTString(text));
    // Falls back to the bare text when no traceback comes back, so the warning is still logged.
    Ostrel::EngineLog::LogWarning(withTrace != nullptr ? *withTrace : text);
}

EntryPoint& RequireEntry()
{
    EntryPoint* entry = EntryPoint::Instance();
    if (entry == nullptr)
        throw std::logic_error("there is no entry component");
    return *entry;
}

void StartEntryRoutine(Ostrel::Routine routine)
{
    if (EntryPoint* entry = EntryPoint::Instance())
        entry->StartRoutine(std::move(routine));
}

} // namespace GameLuaConventions
