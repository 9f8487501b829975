// LRUCacheMap lookups and additions against a plain std::unordered_map doing
// the same work, measured side by side in each iteration and reported as a
// ratio (ratio > 1: the LRU map is slower).
#include "util/LRUCacheMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

struct PathKey
{
    std::string text;

    void AssignValue(const PathKey& value) { text = value.text; }
    PathKey Clone() const { return PathKey{text}; }
    bool operator==(const PathKey&) const = default;
};

} // namespace

template <> struct std::hash<PathKey>
{
    std::size_t operator()(const PathKey& key) const { return std::hash<std::string>{}(key.text); }
};

namespace
{

constexpr int kEntries = 1024;
constexpr int kBatch = 1024;

std::vector<std::string> MakePaths(int count)
{
    std::vector<std::string> paths;
    char buf[64];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(buf, sizeof buf, "assets/ui/panels/item_%05d.prefab", i);
        paths.emplace_back(buf);
    }
    return paths;
}

// Times baseline and candidate batches alternately and reports both per
// operation and their ratio.
template <class Baseline, class Candidate>
void RunPaired(benchmark::State& state, Baseline baseline, Candidate candidate)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration baselineTime{};
    Clock::duration candidateTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        baseline();
        const auto t1 = Clock::now();
        candidate();
        const auto t2 = Clock::now();
        baselineTime += t1 - t0;
        candidateTime += t2 - t1;
    }
    const double ops = static_cast<double>(state.iterations()) * kBatch;
    const double baselineNs = std::chrono::duration<double, std::nano>(baselineTime).count() / ops;
    const double candidateNs = std::chrono::duration<double, std::nano>(candidateTime).count() / ops;
    state.counters["unordered_map_ns"] = baselineNs;
    state.counters["lru_ns"] = candidateNs;
    state.counters["ratio"] = candidateNs / baselineNs;
}

// Hits in random order; the LRU map also makes each hit the most recent.
void BM_LookupHit(benchmark::State& state)
{
    const std::vector<std::string> paths = MakePaths(kEntries);
    std::unordered_map<std::string, int> plain;
    LRUCacheMap<PathKey, int> lru(kEntries);
    PathKey probe;
    for (int i = 0; i < kEntries; ++i)
    {
        plain.emplace(paths[i], i);
        probe.text = paths[i];
        lru.Add(probe, i, false, false);
    }
    std::vector<PathKey> probes;
    std::mt19937 rng(7);
    for (int i = 0; i < kBatch; ++i)
        probes.push_back(PathKey{paths[rng() % kEntries]});

    RunPaired(
        state,
        [&]
        {
            int sum = 0;
            for (const PathKey& p : probes)
                sum += plain.find(p.text)->second;
            benchmark::DoNotOptimize(sum);
        },
        [&]
        {
            int sum = 0;
            int value = 0;
            for (const PathKey& p : probes)
            {
                lru.TryGetValue(p, value);
                sum += value;
            }
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_LookupHit);

// Additions to a full map: the LRU map replaces its least recently used
// entry; the baseline keeps its size by erasing the oldest key it added.
void BM_AddToFullMap(benchmark::State& state)
{
    const std::vector<std::string> paths = MakePaths(2 * kEntries);
    std::unordered_map<std::string, int> plain;
    LRUCacheMap<PathKey, int> lru(kEntries);
    PathKey probe;
    for (int i = 0; i < kEntries; ++i)
    {
        plain.emplace(paths[i], i);
        probe.text = paths[i];
        lru.Add(probe, i, false, false);
    }
    std::size_t plainNext = kEntries;
    std::size_t lruNext = kEntries;
    const std::size_t ring = paths.size();

    RunPaired(
        state,
        [&]
        {
            for (int i = 0; i < kBatch; ++i, ++plainNext)
            {
                plain.erase(paths[(plainNext - kEntries) % ring]);
                plain.emplace(paths[plainNext % ring], i);
            }
        },
        [&]
        {
            for (int i = 0; i < kBatch; ++i, ++lruNext)
            {
                probe.text = paths[lruNext % ring];
                lru.Add(probe, i, false, false);
            }
        });
}
BENCHMARK(BM_AddToFullMap);

} // namespace
