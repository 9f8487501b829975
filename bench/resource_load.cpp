// Resource manager costs: a cached hit (without id, and manual with its
// release) of a bundle three deep, the callback delivered, against calling
// the callback directly, with the heap allocations per hit after warm-up;
// and a cold load of 500 small bundles from a pack, against reading the
// same entries whole, with the cost per bundle; and the release routine
// giving back 500 held bundles over frames, against loading them. Ratios
// > 1: the manager is slower than its baseline.
#include "platform/engine/Engine.h"
#include "resources/AFileWrapper.h"
#include "resources/ResourceManager.h"
#include "util/TaskQueue.h"

#include "bench/support/BenchPack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Constant-initialised, so it is ready for allocations made while other globals, such as kTree,
// are constructed. Atomic because allocations may come from several threads at once.
std::atomic<long> s_allocations{0};

} // namespace

// Every allocation of the program is counted; malloc and free underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // The default array form of new forwards here, so arrays are counted too. Relaxed order is
    // enough, since the counter guards no other data.
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure below, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Must be replaced together with operator new: the memory comes from malloc, so it has to go back
// through free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form, which a compiler may call when it knows the size; free needs no size, so it is
// dropped.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{

using Clock = std::chrono::steady_clock;

// The chain is a, then b, then c: loading a pulls in b through its dep line, and b pulls in c.
const std::vector<std::pair<std::string, std::string>> kTree = {
    {"arts/a.rzbext", "name a\ndep b arts/b.rzbext\nprefab a\n"},
    {"arts/b.rzbext", "name b\ndep c arts/c.rzbext\nmaterial b standard\n"},
    {"arts/c.rzbext", "name c\ntexture c 8 8\n"},
};
const ResLoadOptions kRealTime{true, true, TaskQueuePriority::RealTime};

// Each iteration times one direct call of the callback and one hit through the manager, back to
// back, so both sides see the same machine conditions.
void BM_CachedHit(benchmark::State& state)
{
    // The argument picks the path: 0 loads without an id, 1 loads manually and releases at once.
    const bool manual = state.range(0) != 0;
    BenchPack pack(kTree);
    if (!pack.Ok())
    {
        state.SkipWithError("pack not made");
        return;
    }
    int delivered = 0;
    Ostrel::Object* seen = nullptr;
    // Captures the two locals by reference, so it must not be called after this function returns.
    const ResourceManager::LoadFinished onFinish = [&](int, Ostrel::Object* asset)
    {
        ++delivered;
        seen = asset;
    };
    // The first manual load keeps the tree held, so hits find its instance.
    const int holder = ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kRealTime, onFinish);
    // 64 hits of the same kind as the measured ones, so that containers reach their working size
    // before allocations are counted.
    for (int i = 0; i < 64; ++i)
    {
        // The load is the argument of the release, so it runs first and its id is given straight
        // back. Each pass leaves the count of manual holds where it was, with the holder's still
        // in place.
        if (manual)
            ResourceManager::AsyncReleaseResourceManually(
                ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kRealTime, onFinish));
        else
            ResourceManager::AsyncLoadResourceEx("arts/a.rzbext", false, kRealTime, onFinish);
    }
    Clock::duration baselineTime{};
    Clock::duration candidateTime{};
    long allocations = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        // The baseline passes the asset that the warm-up delivered, so the same callback body runs
        // on both sides and the difference is the manager's work.
        onFinish(0, seen);
        const auto t1 = Clock::now();
        // The two counter reads fall between t1 and t2, so they add a few instructions to the
        // hit's time.
        const long before = s_allocations.load(std::memory_order_relaxed);
        if (manual)
            ResourceManager::AsyncReleaseResourceManually(
                ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kRealTime, onFinish));
        else
            ResourceManager::AsyncLoadResourceEx("arts/a.rzbext", false, kRealTime, onFinish);
        // Summed over all iterations and divided below: 50 allocations in 100 hits report 0.5. The
        // counter covers the whole program, so work on other threads during the hit is included.
        allocations += s_allocations.load(std::memory_order_relaxed) - before;
        const auto t2 = Clock::now();
        baselineTime += t1 - t0;
        candidateTime += t2 - t1;
    }
    benchmark::DoNotOptimize(seen);
    if (seen == nullptr || delivered < state.iterations())
        state.SkipWithError("the hits were not delivered");
    // The holder's id is released while the pack still exists, since the pack is destroyed when
    // this function returns.
    ResourceManager::AsyncReleaseResourceManually(holder);
    const double n = static_cast<double>(state.iterations());
    const double baselineNs = std::chrono::duration<double, std::nano>(baselineTime).count() / n;
    const double candidateNs = std::chrono::duration<double, std::nano>(candidateTime).count() / n;
    state.counters["direct_ns"] = baselineNs;
    state.counters["hit_ns"] = candidateNs;
    state.counters["ratio"] = candidateNs / baselineNs;
    state.counters["allocs_per_hit"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_CachedHit)->Arg(0)->Arg(1)->ArgNames({"manual"});

// Reads all 500 entries whole, then loads the same 500 through the manager, in the same path
// order.
void BM_ColdLoad500(benchmark::State& state)
{
    constexpr int kBundles = 500;
    std::vector<std::pair<std::string, std::string>> bundles;
    std::vector<std::string> paths;
    for (int i = 0; i < kBundles; ++i)
    {
        // The path is stored first, then reused through back(), so the list that drives the loads
        // and the pack's entries cannot differ.
        paths.push_back("arts/small" + std::to_string(i) + ".rzbext");
        bundles.push_back({paths.back(), "name small" + std::to_string(i) + "\nprefab p\n"});
    }
    BenchPack pack(bundles);
    if (!pack.Ok())
    {
        state.SkipWithError("pack not made");
        return;
    }
    Clock::duration baselineTime{};
    Clock::duration candidateTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(AFileWrapper::af_ReadFileAllBytes(path));
        const auto t1 = Clock::now();
        bool finished = false;
        for (const std::string& path : paths)
        {
            if (ResourceManager::LoadResource(path, finished) == nullptr)
                state.SkipWithError("a bundle did not load");
        }
        const auto t2 = Clock::now();
        // Comes after t2, so unloading is not timed. Without it the next iteration would find the
        // bundles loaded and measure hits instead of cold loads.
        ResourceManager::UnloadAllResources();
        baselineTime += t1 - t0;
        candidateTime += t2 - t1;
    }
    // Times are divided by iterations times 500, so 10 iterations give the mean over 5,000
    // bundles.
    const double n = static_cast<double>(state.iterations()) * kBundles;
    const double baselineUs = std::chrono::duration<double, std::micro>(baselineTime).count() / n;
    const double candidateUs = std::chrono::duration<double, std::micro>(candidateTime).count() / n;
    state.counters["read_us_per_bundle"] = baselineUs;
    state.counters["load_us_per_bundle"] = candidateUs;
    state.counters["ratio"] = candidateUs / baselineUs;
}
BENCHMARK(BM_ColdLoad500)->Unit(benchmark::kMillisecond);

// The release routine giving back 500 manually held bundles over frames
// with a budget of 5 ms a frame, against loading them: the cost per released
// bundle, the frames it took and the longest frame against the budget.
void BM_ReleaseRoutine500(benchmark::State& state)
{
    constexpr int kBundles = 500;
    constexpr float kBudget = 0.005f;
    std::vector<std::pair<std::string, std::string>> bundles;
    std::vector<std::string> paths;
    for (int i = 0; i < kBundles; ++i)
    {
        paths.push_back("arts/held" + std::to_string(i) + ".rzbext");
        bundles.push_back({paths.back(), "name held" + std::to_string(i) + "\nprefab p\ntexture t 8 8\n"});
    }
    BenchPack pack(bundles);
    if (!pack.Ok())
    {
        state.SkipWithError("pack not made");
        return;
    }
    // The budget is in seconds and is set before anything is queued for release, so it applies
    // from the first measured frame.
    TaskQueue::Instance().SetTaskTimeLimit(kBudget);
    Clock::duration loadTime{};
    Clock::duration releaseTime{};
    Clock::duration longestFrame{};
    long frames = 0;
    // One id per path, overwritten in each iteration, so that every manual load can be matched by
    // its release.
    std::vector<int> ids(paths.size());
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        bool finished = false;
        for (std::size_t i = 0; i < paths.size(); ++i)
        {
            Ostrel::Object* asset = nullptr;
            ids[i] = ResourceManager::LoadResourceManually(paths[i], asset, finished);
            if (asset == nullptr)
                state.SkipWithError("a bundle did not load");
        }
        const auto t1 = Clock::now();
        // These calls put the ids in the release queue; the frames below drain it. Queuing lies
        // after t1, so it counts as release time.
        for (const int id : ids)
            ResourceManager::AsyncReleaseResourceManually(id);
        // Ends when the queue is empty, so it depends on RunFrame making progress on each pass.
        while (!ResourceManager::ManuallyReleaseQueue().empty())
        {
            const auto f0 = Clock::now();
            Ostrel::Engine::Instance().RunFrame();
            // Times the whole engine frame, not just the release work, and keeps the maximum over
            // all iterations.
            longestFrame = std::max(longestFrame, Clock::now() - f0);
            ++frames;
        }
        const auto t2 = Clock::now();
        loadTime += t1 - t0;
        releaseTime += t2 - t1;
        // An empty cache shows that the releases deleted the bundles, and it also makes the next
        // iteration's loads start cold.
        if (!ResourceManager::AllAssetCaches().empty())
            state.SkipWithError("entries were not deleted");
    }
    const double n = static_cast<double>(state.iterations()) * kBundles;
    const double loadUs = std::chrono::duration<double, std::micro>(loadTime).count() / n;
    const double releaseUs = std::chrono::duration<double, std::micro>(releaseTime).count() / n;
    state.counters["load_us_per_bundle"] = loadUs;
    state.counters["release_us_per_bundle"] = releaseUs;
    state.counters["ratio"] = releaseUs / loadUs;
    // A mean per iteration: 350 frames over 10 iterations report 35.
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    // Both values are in seconds, so 1 means the longest frame just used the budget; a frame of 6
    // ms against 5 ms gives 1.2.
    state.counters["longest_frame_per_budget"] =
        std::chrono::duration<double>(longestFrame).count() / static_cast<double>(kBudget);
}
BENCHMARK(BM_ReleaseRoutine500)->Unit(benchmark::kMillisecond);

} // namespace
