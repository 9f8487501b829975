// Parsing 100,000 frames of the game-assistant pipe (keys, buttons, mouse
// moves and wheel, one in a hundred with a text parameter), fed in
// device-sized reads through the receive buffer and drained after every
// read as the main thread drains them, against a plain length-prefix split
// of the same bytes in the same reads; reports the time per frame of both,
// their ratio (aim: at most 2), and the allocations per frame (aim: only the
// text frames').
#include "platform/engine/EngineLog.h"
#include "support/AllocationCounter.h"
#include "ui/RwGameAssistantRawInput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace RWGameAssistant;

constexpr int kFrames = 100000;
constexpr std::size_t kReadSize = 4096;

std::vector<std::uint8_t> MakeStream()
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < kFrames; ++i)
    {
        std::string text;
        switch (i % 5)
        {
        case 0:
            text = "KEYDOWN:" + std::to_string(i % 120);
            break;
        case 1:
            text = "KEYUP:" + std::to_string(i % 120);
            break;
        case 2:
            text = "MOUSEMOVE:" + std::to_string(i % 1920) + "|" + std::to_string(i % 1080);
            break;
        case 3:
            text = "MOUSEWHEEL:0|0|-120";
            break;
        default:
            text = i % 100 == 4 ? "Chat:hello " + std::to_string(i) : "LBUTTONDOWN:" + std::to_string(i % 3);
            break;
        }
        const auto n = static_cast<std::uint32_t>(text.size());
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                   static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

// The assistant's receiver: returns the number of messages.
std::size_t ParseAll(const std::vector<std::uint8_t>& bytes, RwGameAssistantRawInput& input,
                     std::vector<ReceivedMessage>& drained)
{
    std::size_t count = 0;
    input.ResetReceiveBuffer();
    for (std::size_t at = 0; at < bytes.size();)
    {
        const std::span<std::uint8_t> space = input.FreeReceiveSpace();
        const std::size_t n = std::min({kReadSize, space.size(), bytes.size() - at});
        std::memcpy(space.data(), bytes.data() + at, n);
        at += n;
        input.AcceptReceivedBytes(n);
        input.GetMessages(drained);
        count += drained.size();
    }
    return count;
}

// The baseline: the same reads into a buffer of the same size, split at the
// length prefixes; returns the number of frames and sums their bytes.
std::size_t SplitAll(const std::vector<std::uint8_t>& bytes, std::array<std::uint8_t, 20480>& buffer,
                     std::size_t& textBytes)
{
    std::size_t count = 0;
    std::size_t used = 0;
    for (std::size_t at = 0; at < bytes.size();)
    {
        const std::size_t n = std::min({kReadSize, buffer.size() - used, bytes.size() - at});
        std::memcpy(buffer.data() + used, bytes.data() + at, n);
        at += n;
        used += n;
        std::size_t start = 0;
        while (used - start >= 4)
        {
            std::uint32_t length = 0;
            std::memcpy(&length, buffer.data() + start, 4);
            if (used - start - 4 < length)
                break;
            textBytes += length;
            ++count;
            start += 4 + length;
        }
        std::memmove(buffer.data(), buffer.data() + start, used - start);
        used -= start;
    }
    return count;
}

void BM_ParseFrames(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::EngineLog::SetEchoToStderr(false);
    const std::vector<std::uint8_t> bytes = MakeStream();
    RwGameAssistantRawInput input;
    input.RegisterNewMessageType("Chat", MessageParamFormat::String);
    std::vector<ReceivedMessage> drained;
    auto buffer = std::make_unique<std::array<std::uint8_t, 20480>>();
    std::size_t textBytes = 0;
    // Warm-up: the queues reach their working sizes.
    if (ParseAll(bytes, input, drained) != kFrames || SplitAll(bytes, *buffer, textBytes) != kFrames)
    {
        state.SkipWithError("frames lost");
        return;
    }
    Clock::duration splitTime{};
    Clock::duration parseTime{};
    std::size_t parseAllocations = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(SplitAll(bytes, *buffer, textBytes));
        const auto t1 = Clock::now();
        const std::size_t a1 = AllocationCounter::ThreadCount();
        benchmark::DoNotOptimize(ParseAll(bytes, input, drained));
        const std::size_t a2 = AllocationCounter::ThreadCount();
        const auto t2 = Clock::now();
        splitTime += t1 - t0;
        parseTime += t2 - t1;
        parseAllocations += a2 - a1;
    }
    benchmark::DoNotOptimize(textBytes);
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    const double splitNs = std::chrono::duration<double, std::nano>(splitTime).count() / frames;
    const double parseNs = std::chrono::duration<double, std::nano>(parseTime).count() / frames;
    state.counters["split_ns_per_frame"] = splitNs;
    state.counters["parse_ns_per_frame"] = parseNs;
    state.counters["ratio"] = parseNs / splitNs;
    state.counters["allocs_per_frame"] = static_cast<double>(parseAllocations) / frames;
    state.counters["text_frames_share"] = 0.01;
}
BENCHMARK(BM_ParseFrames)->Unit(benchmark::kMillisecond);

} // namespace
