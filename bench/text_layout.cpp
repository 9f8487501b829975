// Populating a text generator with a chat line of rich text in DejaVu Sans,
// alternating two lines so each populate lays out anew, against a plain pass
// that converts the same line to UTF-16 and sums the font's advances, in one
// run (ratio > 1: the layout is slower); and the allocations per warm
// populate (aim 0).
#include "bench/support/BenchFont.h"
#include "platform/base/Utf16Codec.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TextGenerator.h"
#include "support/AllocationCounter.h"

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
        line += i % 4 == 0 ? "<color=#ffcc00>" : i % 4 == 1 ? "<b>" : i % 4 == 2 ? "<size=18>" : "<i>";
        line += "word" + std::to_string(i + variant) + " and more";
        line += i % 4 == 0 ? "</color> " : i % 4 == 1 ? "</b> " : i % 4 == 2 ? "</size> " : "</i> ";
    }
    return line;
}

void BM_WarmPopulate(benchmark::State& state)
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
    TextGenerator generator;
    std::u16string units;
    // Warm-up: the glyphs are measured and rasterised, the buffers grown.
    for (int i = 0; i < 4; ++i)
        generator.Populate(lines[i % 2], settings);
    Clock::duration plainTime{};
    Clock::duration layoutTime{};
    std::size_t allocations = 0;
    std::size_t populates = 0;
    for (auto _ : state)
    {
        const std::string& line = lines[populates % 2];
        const auto t0 = Clock::now();
        Utf16Codec::FromUtf8(line, units);
        int width = 0;
        for (const char16_t unit : units)
            width += font->GetGlyph(unit, 16, FontStyle::Normal).advance;
        benchmark::DoNotOptimize(width);
        const auto t1 = Clock::now();
        const std::size_t a0 = AllocationCounter::ThreadCount();
        benchmark::DoNotOptimize(generator.Populate(line, settings));
        allocations += AllocationCounter::ThreadCount() - a0;
        const auto t2 = Clock::now();
        plainTime += t1 - t0;
        layoutTime += t2 - t1;
        ++populates;
    }
    const double n = static_cast<double>(populates);
    const double plainNs = std::chrono::duration<double, std::nano>(plainTime).count() / n;
    const double layoutNs = std::chrono::duration<double, std::nano>(layoutTime).count() / n;
    state.counters["plain_ns"] = plainNs;
    state.counters["populate_ns"] = layoutNs;
    state.counters["ratio"] = layoutNs / plainNs;
    state.counters["allocs_per_populate"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_WarmPopulate)->Unit(benchmark::kMicrosecond);

} // namespace
