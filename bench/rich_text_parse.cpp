// Parsing a 1 KiB chat line with 20 rich-text tags into spans against a
// plain scan of the same text for "<" and ">", the least any tag parser must
// do; both in alternating batches of one run. Reports the time per text of
// both, their ratio (aim: at most 5), and the allocations per warm parse
// (aim: none, with the parser's pools and the caller's list warm).
#include "support/AllocationCounter.h"
#include "ui/RichTextHelper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// 20 tags: four bold, three colour, two size and one italic pair, with
// escapes and a lone "<" among ordinary chat words, padded to 1 KiB.
std::string MakeChatLine()
{
    std::string line;
    const char* pieces[] = {
        "[Guild] <b>Aldric</b>: anyone up for the <color=#ff8800>Ember Keep</color> run tonight? ",
        "We need a healer and <b>two</b> more damage dealers, gear score 4200 or better\\n ",
        "<size=24>LFG</size> <i>bring potions</i>, the second boss hits hard <3 ",
        "Loot rules: <color=#00ff00>need before greed</color>, <b>no ninja looting</b>. ",
        "Meet at the north gate, <size=20>20:30</size> server time. \\\"Be on time\\\" ",
        "Reward chest drops <color=#a335ee>[Shard of Dusk]</color> and gold. ",
        "<b>Whisper me</b> to join; voice chat optional but helpful for the last phase. ",
    };
    for (const char* piece : pieces)
        line += piece;
    while (line.size() < 1024)
        line += "more words of chat ";
    line.resize(1024);
    return line;
}

int ScanForControlChars(const std::string& text)
{
    int count = 0;
    for (char c : text)
        count += (c == '<') + (c == '>');
    return count;
}

void BM_ParseChatLineVsScan(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Batch = 256;
    const std::string line = MakeChatLine();
    std::vector<RichTextSpanInfo> spans;
    // Warm-up: the pools and the span list reach their working sizes.
    RichTextHelper::ParseRichText(line, false, false, spans);
    Clock::duration scanTime{};
    Clock::duration parseTime{};
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < Batch; ++i)
        {
            benchmark::DoNotOptimize(line.data());
            benchmark::DoNotOptimize(ScanForControlChars(line));
        }
        const auto t1 = Clock::now();
        const std::size_t a0 = AllocationCounter::ThreadCount();
        for (int i = 0; i < Batch; ++i)
        {
            spans.clear();
            benchmark::DoNotOptimize(line.data());
            RichTextHelper::ParseRichText(line, false, false, spans);
            benchmark::DoNotOptimize(spans.data());
        }
        allocations += AllocationCounter::ThreadCount() - a0;
        const auto t2 = Clock::now();
        scanTime += t1 - t0;
        parseTime += t2 - t1;
    }
    const double texts = static_cast<double>(state.iterations()) * Batch;
    const double scanNs = std::chrono::duration<double, std::nano>(scanTime).count() / texts;
    const double parseNs = std::chrono::duration<double, std::nano>(parseTime).count() / texts;
    state.counters["scan_ns_per_text"] = scanNs;
    state.counters["parse_ns_per_text"] = parseNs;
    state.counters["ratio"] = parseNs / scanNs;
    state.counters["allocs_per_parse"] = static_cast<double>(allocations) / texts;
    state.counters["spans"] = static_cast<double>(spans.size());
}
BENCHMARK(BM_ParseChatLineVsScan)->Unit(benchmark::kMicrosecond);

} // namespace
