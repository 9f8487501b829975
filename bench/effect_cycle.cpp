// The effect manager's pooled play: 10,000 request-play-stop cycles of a
// cached effect of 10 scene objects against instantiating and destroying
// the same template 10,000 times, in one run; the ratio (aim 1/3: the pooled
// cycle three times faster) and the allocations per cycle after warm-up
// (aim 0) are counters.
#include "platform/engine/Assets.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "support/AllocationCounter.h"
#include "world/FxCache.h"
#include "world/FxCacheMan.h"
#include "world/FxOne.h"

#include "bench/support/BenchPack.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

constexpr int kCycles = 10000;
constexpr const char* kPath = "arts/fx10.rzbext";

// The root node plus Part1 to Part9 make the ten objects, which is why the loop starts at 1. Only
// the root carries the FxLOD.
std::string TenObjectEffect()
{
    std::string description = "name fx10\nprefab fx10\nnode . FxLOD{costLevels=1,2,3} MeshRenderer{}\n";
    for (int i = 1; i < 10; ++i)
        description += "node Part" + std::to_string(i) + " MeshRenderer{}\n";
    return description;
}

// The path as the manager takes it, made once: a caller's string is not
// the pool's cost.
bool Cycle(FxCacheMan& manager, const std::string& path)
{
    // A null request or an empty mFx makes the cycle false, so a run that played nothing cannot
    // pass as a fast one. mFx is read between Play and Stop, while the effect is in use.
    FxOne* fxone = manager.RequestFx(path, 0);
    if (fxone == nullptr)
        return false;
    fxone->Play(-1.0f);
    const bool attached = static_cast<bool>(fxone->mFx);
    fxone->Stop();
    return attached;
}

void BM_EffectCycle(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BenchPack pack({{kPath, TenObjectEffect()}});
    if (!pack.Ok())
    {
        state.SkipWithError("pack not made");
        return;
    }
    FxCacheMan& manager = *FxCacheMan::Instance();
    FxOne* first = manager.RequestFx(kPath, 0);
    FxCache* cache = first->Cache();
    // The load needs frames to finish, so frames are run by hand with a 1 ms sleep between them.
    // The bound of 2000 frames ends the wait after some two seconds at the least, instead of
    // hanging.
    for (int frame = 0; frame < 2000 && cache->Loading(); ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Ostrel::Engine::Instance().RunFrame();
    }
    first->Stop();
    const Ostrel::ObjectTemplate* fxTemplate = cache->Asset();
    if (fxTemplate == nullptr)
    {
        state.SkipWithError("the effect did not load");
        return;
    }
    const std::string path = kPath;
    for (int i = 0; i < 100; ++i)
        Cycle(manager, path);

    double pooledTime = 0.0;
    double instantiateTime = 0.0;
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        bool ok = true;
        // The counter starts before t0 and is read after t1, so it covers the pooled loop only and
        // the instantiations below add nothing to it.
        const AllocationCounter counter;
        const Clock::time_point t0 = Clock::now();
        // Cycle stands left of the && so that it still runs after a failure. With ok first, one
        // failed cycle would skip the rest and the time would be divided by cycles never made.
        for (int i = 0; i < kCycles; ++i)
            ok = Cycle(manager, path) && ok;
        const Clock::time_point t1 = Clock::now();
        allocations += counter.Count();
        for (int i = 0; i < kCycles; ++i)
        {
            Ostrel::SceneObject* obj = Ostrel::Instantiate(fxTemplate);
            ok = obj != nullptr && ok;
            // No frame runs inside this loop, so the object is destroyed on the spot and that cost
            // falls between t1 and t2.
            Ostrel::Object::DestroyImmediate(obj);
        }
        const Clock::time_point t2 = Clock::now();
        if (!ok)
            state.SkipWithError("a cycle failed");
        pooledTime += std::chrono::duration<double>(t1 - t0).count();
        instantiateTime += std::chrono::duration<double>(t2 - t1).count();
    }
    const double cycles = static_cast<double>(state.iterations()) * kCycles;
    state.counters["pooled_us_per_cycle"] = pooledTime / cycles * 1e6;
    state.counters["instantiate_us_per_cycle"] = instantiateTime / cycles * 1e6;
    // Both loops make kCycles rounds per iteration, so the totals divide directly: 0.02 s against
    // 0.06 s gives 0.33.
    state.counters["ratio_to_instantiate"] = pooledTime / instantiateTime;
    state.counters["allocations_per_cycle"] = static_cast<double>(allocations) / cycles;
    // The manager's static state goes while the pack, a local of this function, still exists.
    FxCacheMan::ClearStaticState();
}

} // namespace

// One iteration already holds 10,000 cycles of each kind, so the library is kept from repeating
// it.
BENCHMARK(BM_EffectCycle)->Iterations(1)->Unit(benchmark::kMillisecond);
