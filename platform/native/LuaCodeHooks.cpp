// The extra hook events over stock Lua's call and return hooks.
#include "platform/native/LuaCodeHooks.h"

#include <atomic>
#include <cstdint>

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

// Every installation counts up, so a cached lookup of an older one is never
// used again (a new state at a freed address installs anew).
std::atomic<std::uint64_t> s_installations{0};

// The last record looked up on this thread.
struct CachedRecord
{
    lua_State* L = nullptr;
    std::uint64_t installation = 0;
    HookRecord* record = nullptr;
};
thread_local CachedRecord t_cached;

HookRecord* FindRecord(lua_State* L)
{
    const std::uint64_t installation = s_installations.load(std::memory_order_acquire);
    if (t_cached.L == L && t_cached.installation == installation)
        return t_cached.record;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kRecordKey);
    auto* record = static_cast<HookRecord*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    t_cached = CachedRecord{L, installation, record};
    return record;
}

// Whether the function that ar describes is Lua code: its pushed function
// is no C function (cheaper than the "S" record, which copies the source
// name).
bool IsLuaFunction(lua_State* L, lua_Debug& ar)
{
    if (lua_getinfo(L, "f", &ar) == 0)
        return false;
    const bool lua = lua_iscfunction(L, -1) == 0;
    lua_pop(L, 1);
    return lua;
}

// Whether the function at level 1 (the caller of the running one) is Lua
// code; the host, a C function or no caller at all is not.
bool CallerIsLua(lua_State* L)
{
    lua_Debug caller;
    return lua_getstack(L, 1, &caller) != 0 && IsLuaFunction(L, caller);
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
        const bool self = IsLuaFunction(L, *ar);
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
        s_installations.fetch_add(1, std::memory_order_acq_rel);
        lua_sethook(L, hook, mask, count);
        return;
    }
    auto* record = static_cast<HookRecord*>(lua_newuserdata(L, sizeof(HookRecord)));
    *record = HookRecord{hook, mask};
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kRecordKey);
    s_installations.fetch_add(1, std::memory_order_acq_rel);
    lua_sethook(L, &EmulatingHook, (mask & kStandardMask) | LUA_MASKCALL | LUA_MASKRET, count);
}
