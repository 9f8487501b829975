// Cost of a Lua callback raised by an engine event: one Lua function added
// to a float event through a component's callback store and raised with
// Invoke (host listener, argument push, dispatch, protected call with
// traceback), against the same function called from C with the same
// argument through the same protected call, in the same run. The ratio
// BM_EventDispatchToLua / BM_DirectCallFromC is the store's overhead.
#include "luabridge/LuaOstrelEventHandlerImpl.h"
#include "luabridge/LuaState.h"
#include "platform/engine/PersistentEvent.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr const char* kCallback = "count = 0 function callback(value) count = count + value end";

void BM_EventDispatchToLua(benchmark::State& state)
{
    wLua::L = std::make_unique<LuaState>();
    lua_State* L = wLua::Current();
    wLua::L->DoString(kCallback, false);
    {
        Ostrel::Events::PersistentEvent<float> event;
        LuaOstrelEventHandlerImpl store;
        LuaDLL::lua_getglobal(L, "callback");
        store.AddHandler(L, ObjectRef(&event));
        for (auto _ : state)
            event.Invoke(0.5f);
    }
    wLua::L.reset();
}
BENCHMARK(BM_EventDispatchToLua);

void BM_DirectCallFromC(benchmark::State& state)
{
    wLua::L = std::make_unique<LuaState>();
    lua_State* L = wLua::Current();
    wLua::L->DoString(kCallback, false);
    LuaDLL::lua_getglobal(L, "callback");
    const int ref = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        LuaDLL::lua_pushnumber(L, 0.5f);
        benchmark::DoNotOptimize(LuaDLL::pcallWithTraceback(L, 1, 0));
    }
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
    wLua::L.reset();
}
BENCHMARK(BM_DirectCallFromC);

} // namespace
