// KTUtilityForLua.RaycastRawVec from a Lua loop of 1,000 calls against the
// same 1,000 queries made from C++ (the space conversion and the cast), in
// one run, over 100 boxes; the ratio (aim 2) and the host allocations per
// Lua call (aim 0: the results are plain numbers) are counters.
#include "bench/support/BenchBridgeState.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaDLL.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"
#include "registration/UtilBindings.h"
#include "support/AllocationCounter.h"
#include "util/KTOstrelHelper.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

// A Lua closure and a C++ loop cast the same downward ray at a grid of boxes, kCalls times per
// pass. The benchmark loop times the Lua side and counts allocations; the C++ side then repeats as
// many passes under its own clock. Because both totals cover the same number of casts, they can be
// divided directly.
constexpr int kCalls = 1000;

const HostType* const kTypes[] = {&TypeOf<HostObject>(), &TypeOf<Ostrel::Object>(),
                                  &TypeOf<Ostrel::SceneObject>(), &TypeOf<KTUtilityForLua>()};

void BM_LuaRaycastRawVec(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BenchBridgeState bridge(kTypes);
    lua_State* L = bridge.L;
    for (int i = 0; i < 100; ++i)
    {
        // The boxes form a 10 by 10 grid with a spacing of 2. Box 22 lands at x = 2 * 2 = 4 and z
        // = 2 * 2 = 4, straight below the ray's origin (4, 10, 4).
        Ostrel::SceneObject::Create("Box")->AddComponent<Ostrel::BoxCollider>()->GetTransform()->SetPosition(
            {static_cast<float>(i % 10) * 2.0f, 0.0f, static_cast<float>(i / 10) * 2.0f});
    }
    // The vectors and the cast function are locals outside the returned function, so the measured
    // loop creates no tables and looks up no globals.
    const char* chunk = R"lua(
        local V3 = { __wlua_sp_type = "Vector3" }
        local origin = setmetatable({ x = 4, y = 10, z = 4 }, V3)
        local down = setmetatable({ x = 0, y = -1, z = 0 }, V3)
        local cast = package.loaded.KTUtilityForLua.RaycastRawVec
        return function(n)
            local hits = 0
            for i = 1, n do
                if cast(nil, origin, down, 100, -1) then hits = hits + 1 end
            end
            return hits
        end
    )lua";
    if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
    {
        state.SkipWithError(LuaDLL::lua_tolstring(L, -1, nullptr));
        return;
    }
    // luaL_ref pops the closure and keeps it alive in the registry; each pass fetches it again by
    // this reference.
    const int loop = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);

    std::size_t allocations = 0;
    const Clock::time_point luaStart = Clock::now();
    for (auto _ : state)
    {
        LuaDLL::lua_getref(L, loop);
        LuaDLL::lua_pushinteger(L, kCalls);
        // Read after the pushes, so the difference covers just the protected call and the check of
        // its result.
        const std::size_t before = AllocationCounter::ThreadCount();
        // The closure returns its number of hits, so a single miss (999 instead of 1000) marks the
        // run as failed.
        if (LuaDLL::lua_pcall(L, 1, 1, 0) != LUA_OK || LuaDLL::lua_tonumber(L, -1) != kCalls)
            state.SkipWithError("the Lua loop failed or missed");
        allocations += AllocationCounter::ThreadCount() - before;
        LuaDLL::lua_pop(L, 1);
    }
    const double luaTime = std::chrono::duration<double>(Clock::now() - luaStart).count();

    const Clock::time_point hostStart = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
    {
        int hits = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            Ostrel::RaycastHit hit;
            // Both conversions stay inside the loop because they are part of the cost of each
            // query being compared.
            const Ostrel::Vector3 origin = KTOstrelHelper::ConvertToGlobalPos(nullptr, {4, 10, 4});
            const Ostrel::Vector3 down = KTOstrelHelper::ConvertToGlobalDirection(nullptr, {0, -1, 0});
            hits += Ostrel::Physics::Raycast(origin, down, hit, 100.0f, -1) ? 1 : 0;
            benchmark::DoNotOptimize(hit);
        }
        benchmark::DoNotOptimize(hits);
    }
    const double hostTime = std::chrono::duration<double>(Clock::now() - hostStart).count();
    // An average over all casts: 500 allocations in 10 passes of 1000 calls give 0.05.
    state.counters["host_allocations_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCalls);
    state.counters["ratio_to_cpp"] = luaTime / hostTime;
}

} // namespace

BENCHMARK(BM_LuaRaycastRawVec)->Unit(benchmark::kMicrosecond);
