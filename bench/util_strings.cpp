// Cost of an interned-string hit against making a new std::string of the
// same bytes, the allocation that interning saves; the combined benchmark
// reports the ratio of the two measured in one run.
#include "util/NullableString.h"
#include "util/StringCacheByChars.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// Resource paths of a typical length, longer than the small-string buffer.
std::vector<std::string> MakePaths()
{
    std::vector<std::string> paths;
    for (int i = 0; i < 256; ++i)
        paths.push_back("assets/ui/prefabs/common/panel_" + std::to_string(i) + ".prefab.rzbext");
    for (const std::string& path : paths)
        StringCacheByChars::AddUniqueString(MakeKTString(path));
    return paths;
}

const std::vector<std::string>& Paths()
{
    static const std::vector<std::string> s_Paths = MakePaths();
    return s_Paths;
}

void BM_NewStdString(benchmark::State& state)
{
    const auto& paths = Paths();
    std::size_t i = 0;
    for (auto _ : state)
    {
        std::string made(paths[i++ & 255]);
        benchmark::DoNotOptimize(made.data());
    }
}
BENCHMARK(BM_NewStdString);

void BM_UniqueStringHit(benchmark::State& state)
{
    const auto& paths = Paths();
    std::size_t i = 0;
    for (auto _ : state)
    {
        KTString found = StringCacheByChars::GetUniqueStringFromChars(paths[i++ & 255]);
        benchmark::DoNotOptimize(found.get());
    }
}
BENCHMARK(BM_UniqueStringHit);

// Both in alternating batches of one run; "ratio" is hit time over new-string
// time (below 1: the hit is cheaper).
void BM_UniqueStringHitVsNewString(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto& paths = Paths();
    constexpr int Batch = 1024;
    Clock::duration hitTime{};
    Clock::duration newTime{};
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        for (int i = 0; i < Batch; ++i)
        {
            std::string made(paths[i & 255]);
            benchmark::DoNotOptimize(made.data());
        }
        auto t1 = Clock::now();
        for (int i = 0; i < Batch; ++i)
        {
            KTString found = StringCacheByChars::GetUniqueStringFromChars(paths[i & 255]);
            benchmark::DoNotOptimize(found.get());
        }
        auto t2 = Clock::now();
        newTime += t1 - t0;
        hitTime += t2 - t1;
    }
    double batches = static_cast<double>(state.iterations()) * Batch;
    state.counters["new_string_ns"] = std::chrono::duration<double, std::nano>(newTime).count() / batches;
    state.counters["hit_ns"] = std::chrono::duration<double, std::nano>(hitTime).count() / batches;
    state.counters["ratio"] =
        std::chrono::duration<double>(hitTime).count() / std::chrono::duration<double>(newTime).count();
}
BENCHMARK(BM_UniqueStringHitVsNewString);

} // namespace
