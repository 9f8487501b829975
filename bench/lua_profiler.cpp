// Cost of the Lua code sampler: one script frame (a Lua tick that does some
// arithmetic and calls a C function 50 times, called by the host through a
// protected call) with the sampler recording, against the same frame with no
// hook, in the same run. The ratio BM_FrameSampled / BM_FrameUnsampled is
// the sampler's overhead per frame.
#include "host/LuaCodeSampler.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr const char* kScript = R"(
function TickGame()
    local sum = 0
    for i = 1, 50 do
        sum = sum + i * 2
        cfn(sum)
    end
    return sum
end
)";

int EmptyCFunction(lua_State* /*L*/)
{
    return 0;
}

void RunFrames(benchmark::State& state, bool sampled)
{
    wLua::L = std::make_unique<LuaState>();
    lua_State* L = wLua::L->L();
    LuaDLL::lua_pushcfunction(L, &EmptyCFunction);
    LuaDLL::lua_setglobal(L, "cfn");
    LuaDLL::luaL_dostring(L, kScript);
    if (sampled)
        LuaCodeSampler::StartRecord();
    for (auto _ : state)
    {
        LuaDLL::lua_getglobal(L, "TickGame");
        if (LuaDLL::lua_pcall(L, 0, 1, 0) != LUA_OK)
            state.SkipWithError("TickGame failed");
        LuaDLL::lua_pop(L, 1);
    }
    LuaCodeSampler::StopRecord();
    wLua::L.reset();
}

void BM_FrameUnsampled(benchmark::State& state)
{
    RunFrames(state, false);
}

void BM_FrameSampled(benchmark::State& state)
{
    RunFrames(state, true);
}

} // namespace

BENCHMARK(BM_FrameUnsampled);
BENCHMARK(BM_FrameSampled);
