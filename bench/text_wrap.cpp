// The text generator wrapper alternating two chat lines in DejaVu Sans: a
// cached-mode wrapper (each populate a hit of the shared cache) against a
// direct-mode wrapper doing the same (its own wrap and a layout each time),
// in one run (ratio: direct over cached, aim 10 or more); and the
// allocations per warm cached populate (aim 0).
#include "bench/support/BenchFont.h"
#include "platform/engine/Font.h"
#include "support/AllocationCounter.h"
#include "ui/TextGeneratorEx.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

std::string ChatLine(int variant)
{
    std::string line;
    for (int i = 0; line.size() < 1024; ++i)
    {
        line += i % 3 == 0 ? "<color=#ffcc00>" : i % 3 == 1 ? "<b>" : "<size=18>";
        line += "word" + std::to_string(i + variant) + " 你好，世界 and more";
        line += i % 3 == 0 ? "</color> " : i % 3 == 1 ? "</b> " : "</size> ";
    }
    return line;
}

void BM_CachedAgainstDirect(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Font* font = LoadBenchFont(state);
    if (font == nullptr)
        return;
    const std::string lines[2] = {ChatLine(0), ChatLine(1)};
    TextGenerationSettings settings;
    settings.font = font;
    settings.fontSize = 16;
    settings.generationExtents = {600.0f, 2000.0f};
    TextGeneratorEx cached(false, true);
    TextGeneratorEx direct(false, false);
    // Warm-up: glyphs measured, caches filled, buffers grown.
    for (int i = 0; i < 4; ++i)
    {
        cached.Populate(lines[i % 2], settings);
        direct.Populate(lines[i % 2], settings);
    }
    Clock::duration cachedTime{};
    Clock::duration directTime{};
    std::size_t allocations = 0;
    std::size_t populates = 0;
    for (auto _ : state)
    {
        const std::string& line = lines[populates % 2];
        const auto t0 = Clock::now();
        const std::size_t a0 = AllocationCounter::ThreadCount();
        benchmark::DoNotOptimize(cached.Populate(line, settings));
        allocations += AllocationCounter::ThreadCount() - a0;
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(direct.Populate(line, settings));
        const auto t2 = Clock::now();
        cachedTime += t1 - t0;
        directTime += t2 - t1;
        ++populates;
    }
    const double n = static_cast<double>(populates);
    const double cachedNs = std::chrono::duration<double, std::nano>(cachedTime).count() / n;
    const double directNs = std::chrono::duration<double, std::nano>(directTime).count() / n;
    state.counters["cached_ns"] = cachedNs;
    state.counters["direct_ns"] = directNs;
    state.counters["ratio"] = directNs / cachedNs;
    state.counters["allocs_per_cached_populate"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_CachedAgainstDirect)->Unit(benchmark::kMicrosecond);

} // namespace
