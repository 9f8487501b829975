// Cost of the host's logged call into Lua: three empty Lua global functions
// called through LuaState::Call, against plain lua_getglobal + lua_pcall
// with the same kind of traceback message handler, in the same run.
//   BM_PlainPcall: the plain idiom of a host call with a handler (push the
//     handler, push the global, lua_pcall, pop the handler). The ratio
//     BM_HostLoggedCall / BM_PlainPcall is the host's overhead (aim: 1.2).
//   BM_PlainPcallResidentHandler: the handler pushed once and left on the
//     stack, the lower bound of any call with a handler.
#include "luabridge/LuaState.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr const char* kGlobals[] = {"EarlyTickGame", "TickGame", "LateTickGame"};

// The handler of a plain protected call: the error with a traceback.
int TracebackHandler(lua_State* L)
{
    luaL_traceback(L, L, LuaDLL::lua_tolstring(L, 1, nullptr), 1);
    return 1;
}

void DefineGlobals(LuaState& host)
{
    host.DoString("function EarlyTickGame() end function TickGame() end function LateTickGame() end", false);
}

void BM_HostLoggedCall(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(host.Call(0));
        }
    }
}
BENCHMARK(BM_HostLoggedCall);

void BM_PlainPcall(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_pushcfunction(L, TracebackHandler);
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 0, 0, -2));
            LuaDLL::lua_pop(L, 1);
        }
    }
}
BENCHMARK(BM_PlainPcall);

void BM_PlainPcallResidentHandler(benchmark::State& state)
{
    LuaState host;
    DefineGlobals(host);
    lua_State* L = host.L();
    LuaDLL::lua_pushcfunction(L, TracebackHandler);
    const int handler = LuaDLL::lua_gettop(L);
    for (auto _ : state)
    {
        for (const char* name : kGlobals)
        {
            LuaDLL::lua_getglobal(L, name);
            benchmark::DoNotOptimize(LuaDLL::lua_pcall(L, 0, 0, handler));
        }
    }
}
BENCHMARK(BM_PlainPcallResidentHandler);

} // namespace

BENCHMARK_MAIN();
