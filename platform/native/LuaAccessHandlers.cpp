// The member-access handlers of the class objects: hl_index, hl_newindex,
// hlmt_index and hlmt_newindex make C closures over a class table and its
// class object (see LuaExtras.h for what each handler does).
//
// Each closure keeps what it has resolved per key, so that a repeated access
// costs one raw look-up in a small table instead of a walk of the class-table
// chain and the building of the accessor's name:
//   index closures:    key -> the member's value, kGetterMark (the getter is
//                      in the second table), or kNoneMark (neither);
//   newindex closures: key -> the setter, or kNoneMark.
// Every change the bridge makes to a class table (registration, links) calls
// wlua_ClassTablesChanged, which moves the generation on; a closure that sees
// a new generation drops what it holds and resolves again.
//
// Only string keys are cached; a cache that reaches kMaxCachedKeys entries
// starts over, so that scripts indexing with ever new strings cannot grow it
// without bound. The handlers create no C++ object, so the Lua errors they
// raise (or that members and accessors raise) unwind through them safely.
#include "platform/native/LuaExtras.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

namespace
{

std::atomic<std::uint64_t> g_generation{1};

char kGetterMark;
char kNoneMark;

constexpr int kMaxCachedKeys = 4096;

// The bookkeeping of a closure's caches, a userdata upvalue.
struct CacheState
{
    std::uint64_t generation = 0; // 0: not filled yet
    int keys = 0;
};
static_assert(std::is_trivially_destructible_v<CacheState>, "a userdata without __gc");

// Upvalues of every closure.
constexpr int kClassTable = 1;
constexpr int kClassObject = 2;
constexpr int kState = 3;
constexpr int kResolved = 4;
constexpr int kGetters = 5; // index closures only

int Up(int n)
{
    return lua_upvalueindex(n);
}

// Starts the caches afresh and returns the bookkeeping.
CacheState& ResetCaches(lua_State* L, CacheState& state, std::uint64_t generation, bool withGetters)
{
    lua_newtable(L);
    lua_replace(L, Up(kResolved));
    if (withGetters)
    {
        lua_newtable(L);
        lua_replace(L, Up(kGetters));
    }
    state.generation = generation;
    state.keys = 0;
    return state;
}

// Drops the caches when the class tables changed since they were filled, or
// when they hold too many keys; returns the bookkeeping.
inline CacheState& CheckCaches(lua_State* L, bool withGetters)
{
    CacheState& state = *static_cast<CacheState*>(lua_touserdata(L, Up(kState)));
    const std::uint64_t generation = g_generation.load(std::memory_order_relaxed);
    if (state.generation == generation && state.keys < kMaxCachedKeys) [[likely]]
        return state;
    return ResetCaches(L, state, generation, withGetters);
}

// Stores the value on top under the key at 2 in the cache table of upvalue n;
// the value stays on the stack.
void Remember(lua_State* L, int n)
{
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, Up(n));
}

// Pushes the class table's value of prefix .. key (key at 2); metamethods
// apply, as the chain of base classes runs through them.
void PushAccessor(lua_State* L, const char* prefix)
{
    lua_pushstring(L, prefix);
    lua_pushvalue(L, 2);
    lua_concat(L, 2);
    lua_gettable(L, Up(kClassTable));
}

// obj.k or Cls.k: the class table's k, else the value of its accessor
// get_k called with the object (instance) or without arguments (class).
// Every value it pushes goes on top and the one it returns is the top one,
// so it reads only the object at 1 and the key at 2 and needs no settop: a
// missing key reads as nil, extra arguments stay below.
// The cache holds string keys only, so a hit needs no check of the key's type.
int Index(lua_State* L, bool instance)
{
    CacheState& state = CheckCaches(L, true);
    lua_pushvalue(L, 2);
    const int cached = lua_rawget(L, Up(kResolved));
    if (cached != LUA_TNIL && cached != LUA_TLIGHTUSERDATA) [[likely]]
        return 1; // the hit of a member: the common case
    if (cached == LUA_TNIL)
    {
        lua_pop(L, 1);
        if (lua_type(L, 2) != LUA_TSTRING)
        {
            lua_pushvalue(L, 2);
            lua_gettable(L, Up(kClassTable));
            return 1;
        }
        ++state.keys;
        lua_pushvalue(L, 2);
        if (lua_gettable(L, Up(kClassTable)) != LUA_TNIL)
        {
            Remember(L, kResolved);
            return 1;
        }
        lua_pop(L, 1);
        PushAccessor(L, "get_");
        if (lua_isnil(L, -1))
        {
            lua_pushlightuserdata(L, &kNoneMark);
            Remember(L, kResolved);
            lua_pop(L, 1);
            return 1; // the nil
        }
        Remember(L, kGetters);
        lua_pushlightuserdata(L, &kGetterMark);
        Remember(L, kResolved);
        lua_pop(L, 1);
    }
    else
    {
        void* const mark = lua_touserdata(L, -1);
        if (mark == &kNoneMark)
        {
            lua_pushnil(L);
            return 1;
        }
        if (mark != &kGetterMark)
            return 1; // a member that is a light userdata
        lua_pop(L, 1);
        lua_pushvalue(L, 2);
        lua_rawget(L, Up(kGetters));
    }
    // The getter is on top; one result, as (get(obj)) gives.
    if (instance)
        lua_pushvalue(L, 1);
    lua_call(L, instance ? 1 : 0, 1);
    return 1;
}

// Raises "cannot set 'k' on NAME" at the position of the assignment.
[[noreturn]] void RaiseCannotSet(lua_State* L)
{
    luaL_where(L, 1);
    lua_pushliteral(L, "cannot set '");
    luaL_tolstring(L, 2, nullptr);
    lua_pushliteral(L, "' on ");
    lua_pushliteral(L, "name");
    lua_rawget(L, Up(kClassObject));
    luaL_tolstring(L, -1, nullptr);
    lua_remove(L, -2);
    lua_concat(L, 5);
    lua_error(L);
    __builtin_unreachable();
}

// obj.k = v or Cls.k = v: the accessor set_k called with the object and v
// (instance) or with v alone (class).
int NewIndex(lua_State* L, bool instance)
{
    lua_settop(L, 3);
    if (lua_type(L, 2) != LUA_TSTRING)
        RaiseCannotSet(L);
    CacheState& state = CheckCaches(L, false);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, Up(kResolved)) == LUA_TNIL)
    {
        lua_pop(L, 1);
        ++state.keys;
        PushAccessor(L, "set_");
        if (!lua_toboolean(L, -1))
        {
            lua_pop(L, 1);
            lua_pushlightuserdata(L, &kNoneMark);
        }
        Remember(L, kResolved);
    }
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == &kNoneMark)
        RaiseCannotSet(L);
    if (instance)
        lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, instance ? 2 : 1, 0);
    return 0;
}

int InstanceIndex(lua_State* L)
{
    return Index(L, true);
}
int ClassIndex(lua_State* L)
{
    return Index(L, false);
}
int InstanceNewIndex(lua_State* L)
{
    return NewIndex(L, true);
}
int ClassNewIndex(lua_State* L)
{
    return NewIndex(L, false);
}

// hl_*(classTable, classObject): pushes the handler closed over both and
// empty caches.
template <lua_CFunction Handler, bool WithGetters> int MakeHandler(lua_State* L)
{
    lua_settop(L, 2);
    new (lua_newuserdata(L, sizeof(CacheState))) CacheState(); // trivially destructible
    lua_newtable(L);
    if (WithGetters)
        lua_newtable(L);
    lua_pushcclosure(L, Handler, WithGetters ? kGetters : kResolved);
    return 1;
}

} // namespace

extern "C" void wlua_ClassTablesChanged(void)
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

void InstallAccessHandlers(lua_State* L)
{
    lua_register(L, "hl_index", (MakeHandler<InstanceIndex, true>));
    lua_register(L, "hl_newindex", (MakeHandler<InstanceNewIndex, false>));
    lua_register(L, "hlmt_index", (MakeHandler<ClassIndex, true>));
    lua_register(L, "hlmt_newindex", (MakeHandler<ClassNewIndex, false>));
}
