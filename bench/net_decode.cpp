// Decoding a received stream of 100,000 small frames, fed in socket-sized
// reads, with every protocol and body stream returned to its pool (as the
// scripts return them) against the same decoding with each protocol simply
// dropped; reports the time per frame of both, their ratio, and the
// allocations per frame after warm-up (aim: none with the pools).
#include "net/vexo/CommonData.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/Stream.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace VEXO;

constexpr int kFrames = 100000;
constexpr std::size_t kReadSize = 4096;

std::vector<std::uint8_t> MakeStream()
{
    Common::OctetsStream all;
    for (int i = 0; i < kFrames; ++i)
    {
        auto body = std::make_shared<Common::OctetsStream>();
        body->marshal_int(i);
        body->marshal_short(static_cast<std::int16_t>(i));
        for (int b = 0; b < 10 + i % 16; ++b)
            body->marshal_byte(static_cast<std::uint8_t>(b));
        CommonData(34, body).Encode(all);
    }
    return all.getBytes();
}

// Decodes the whole stream; returns the number of protocols.
template <bool ReturnToPool> int DecodeAll(const std::vector<std::uint8_t>& bytes, IO::Stream& ism)
{
    int count = 0;
    ism.clear();
    ism.Reset();
    for (std::size_t at = 0; at < bytes.size(); at += kReadSize)
    {
        ism.push_bytes(
            std::span<const std::uint8_t>(bytes).subspan(at, std::min(kReadSize, bytes.size() - at)));
        while (auto p = IO::Protocol::Decode(ism))
        {
            ++count;
            if constexpr (ReturnToPool)
            {
                auto data = std::static_pointer_cast<CommonData>(p);
                IO::Stream::AddToCache(std::static_pointer_cast<IO::Stream>(data->GetData()));
                data->ClearData();
                IO::Protocol::AddCommonDataToCache(std::move(data));
            }
        }
    }
    return count;
}

void BM_DecodeSmallFrames(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<std::uint8_t> bytes = MakeStream();
    IO::Stream ism(nullptr, 64 * 1024);
    // Warm-up: the pools and the decode stream reach their working sizes.
    DecodeAll<true>(bytes, ism);
    Clock::duration droppedTime{};
    Clock::duration pooledTime{};
    std::size_t droppedAllocations = 0;
    std::size_t pooledAllocations = 0;
    for (auto _ : state)
    {
        const std::size_t a0 = AllocationCounter::ThreadCount();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(DecodeAll<false>(bytes, ism));
        const auto t1 = Clock::now();
        const std::size_t a1 = AllocationCounter::ThreadCount();
        benchmark::DoNotOptimize(DecodeAll<true>(bytes, ism));
        const auto t2 = Clock::now();
        const std::size_t a2 = AllocationCounter::ThreadCount();
        droppedTime += t1 - t0;
        pooledTime += t2 - t1;
        droppedAllocations += a1 - a0;
        pooledAllocations += a2 - a1;
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    const double droppedNs = std::chrono::duration<double, std::nano>(droppedTime).count() / frames;
    const double pooledNs = std::chrono::duration<double, std::nano>(pooledTime).count() / frames;
    state.counters["dropped_ns_per_frame"] = droppedNs;
    state.counters["pooled_ns_per_frame"] = pooledNs;
    state.counters["ratio"] = pooledNs / droppedNs;
    state.counters["dropped_allocs_per_frame"] = static_cast<double>(droppedAllocations) / frames;
    state.counters["pooled_allocs_per_frame"] = static_cast<double>(pooledAllocations) / frames;
}
BENCHMARK(BM_DecodeSmallFrames)->Unit(benchmark::kMillisecond);

} // namespace
