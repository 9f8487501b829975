// The extra hook events over stock Lua's call and return hooks.
#include "platform/native/LuaCodeHooks.h"

namespace
{

constexpr int kEnterLuaCode = 5;
constexpr int kLeaveLuaCode = 6;
constexpr int kExtraMask = (1 << kEnterLuaCode) | (1 << kLeaveLuaCode);
constexpr int kStandardMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT;

// The caller's hook and mask, kept in the registry of its Lua state.
struct HookRecord
{
    lua_Hook hook;
    int mask;
};

const char kRecordKey = 0;

HookRecord* FindRecord(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kRecordKey);
    auto* record = static_cast<HookRecord*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return record;
}

bool IsLuaFunction(const lua_Debug& ar)
{
    return ar.what != nullptr && ar.what[0] != 'C';
}

// Whether the function at level 1 (the caller of the running one) is Lua
// code; the host, a C function or no caller at all is not.
bool CallerIsLua(lua_State* L)
{
    lua_Debug caller;
    return lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "S", &caller) != 0 && IsLuaFunction(caller);
}

int StandardMaskOf(int event)
{
    switch (event)
    {
    case LUA_HOOKCALL:
    case LUA_HOOKTAILCALL:
        return LUA_MASKCALL;
    case LUA_HOOKRET:
        return LUA_MASKRET;
    case LUA_HOOKLINE:
        return LUA_MASKLINE;
    default:
        return LUA_MASKCOUNT;
    }
}

void EmulatingHook(lua_State* L, lua_Debug* ar)
{
    const HookRecord* record = FindRecord(L);
    if (record == nullptr)
        return;
    const int event = ar->event;
    if ((record->mask & kExtraMask) != 0 && (event == LUA_HOOKCALL || event == LUA_HOOKRET))
    {
        lua_getinfo(L, "S", ar);
        const bool self = IsLuaFunction(*ar);
        const bool caller = CallerIsLua(L);
        int extra = -1;
        if (self != caller)
        {
            const bool entersLua = (event == LUA_HOOKCALL) == self;
            extra = entersLua ? kEnterLuaCode : kLeaveLuaCode;
        }
        if (extra >= 0 && (record->mask & (1 << extra)) != 0)
        {
            lua_Debug synthetic{};
            synthetic.event = extra;
            record->hook(L, &synthetic);
        }
    }
    if ((record->mask & StandardMaskOf(event)) != 0)
        record->hook(L, ar);
}

} // namespace

extern "C" void wlua_sethook(lua_State* L, lua_Hook hook, int mask, int count)
{
    if (hook == nullptr || (mask & kExtraMask) == 0)
    {
        lua_pushnil(L);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kRecordKey);
        lua_sethook(L, hook, mask, count);
        return;
    }
    auto* record = static_cast<HookRecord*>(lua_newuserdata(L, sizeof(HookRecord)));
    *record = HookRecord{hook, mask};
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRecordKey);
    lua_sethook(L, &EmulatingHook, (mask & kStandardMask) | LUA_MASKCALL | LUA_MASKRET, count);
}
