// Mesh.SetVerticesNoAlloc with a 1,000-vertex Lua table against the same
// table converted into a new host array on each call and assigned, both
// called from a Lua loop in one run; the ratio of their times (aim at most
// 1) and the host allocations per no-allocation call after warm-up (aim 0)
// are counters.
#include "bench/support/BenchBridgeState.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Mesh.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

constexpr int kCalls = 100;

const HostType* const kTypes[] = {&TypeOf<HostObject>(), &TypeOf<Ostrel::Object>(), &TypeOf<Ostrel::Mesh>()};

// The baseline: the table into a new host array each call, then assigned.
int SetVerticesNewArray(lua_State* L)
{
    Ostrel::Mesh& mesh = LuaStatic::CheckRequiredObj<Ostrel::Mesh>(L, 1);
    std::vector<Ostrel::Vector3> vertices(static_cast<std::size_t>(LuaDLL::lua_rawlen(L, 2)));
    for (std::size_t k = 0; k < vertices.size(); ++k)
    {
        LuaDLL::lua_rawgeti(L, 2, static_cast<std::int64_t>(k + 1));
        vertices[k] = LuaStatic::ReadVector3FromLua(L, LuaDLL::lua_gettop(L));
        LuaDLL::lua_pop(L, 1);
    }
    mesh.SetVertices(vertices);
    return 0;
}

// Runs the loop at registry reference loop with n calls; false when it fails.
bool RunLoop(lua_State* L, int loop, int n)
{
    LuaDLL::lua_getref(L, loop);
    LuaDLL::lua_pushinteger(L, n);
    return LuaDLL::lua_pcall(L, 1, 0, 0) == LUA_OK;
}

void BM_SetVerticesNoAlloc(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BenchBridgeState bridge(kTypes);
    lua_State* L = bridge.L;
    LuaStatic::AddSceneObject2Lua(L, Ostrel::Mesh::Create("ribbon"));
    LuaDLL::lua_setglobal(L, "mesh");
    LuaDLL::lua_pushcfunction(L, &LuaCFunction<&SetVerticesNewArray>);
    LuaDLL::lua_setglobal(L, "SetVerticesNewArray");
    const char* chunk = R"lua(
        local V3 = { __wlua_sp_type = "Vector3" }
        local vertices = {}
        for i = 1, 1000 do vertices[i] = setmetatable({ x = i, y = i * 0.5, z = -i }, V3) end
        local function loop(set)
            return function(n) for _ = 1, n do set(mesh, vertices) end end
        end
        return loop(mesh.SetVerticesNoAlloc), loop(SetVerticesNewArray)
    )lua";
    if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
    {
        state.SkipWithError(LuaDLL::lua_tolstring(L, -1, nullptr));
        return;
    }
    const int baseline = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    const int pooled = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    // Warm-up: the pool holds an array of the length, the mesh its storage.
    if (!RunLoop(L, pooled, 2) || !RunLoop(L, baseline, 2))
    {
        state.SkipWithError("a setter failed");
        return;
    }

    std::size_t allocations = 0;
    const Clock::time_point pooledStart = Clock::now();
    for (auto _ : state)
    {
        const std::size_t before = AllocationCounter::ThreadCount();
        if (!RunLoop(L, pooled, kCalls))
            state.SkipWithError("SetVerticesNoAlloc failed");
        allocations += AllocationCounter::ThreadCount() - before;
    }
    const double pooledTime = std::chrono::duration<double>(Clock::now() - pooledStart).count();

    const Clock::time_point baselineStart = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
    {
        if (!RunLoop(L, baseline, kCalls))
            state.SkipWithError("the new-array setter failed");
    }
    const double baselineTime = std::chrono::duration<double>(Clock::now() - baselineStart).count();
    state.counters["host_allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCalls);
    state.counters["ratio_to_new_array"] = pooledTime / baselineTime;
}

} // namespace

BENCHMARK(BM_SetVerticesNoAlloc)->Unit(benchmark::kMicrosecond);
