// MPPC decompression against zlib inflate of the same original bytes, on
// incompressible (random) and on repetitive data, measured in alternating
// passes of one run. The compressed stream is fed in 16 KiB pieces, as a
// socket's receive buffer hands it over; zlib inflates its whole stream in
// one call. Reported: output MB/s of each and "ratio", MPPC's speed over
// zlib's (at least 1 is the aim).
#include "net/vexo/CompressARCFourSecurity.h"
#include "net/vexo/Decompress.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

using VEXO::Common::Security::CompressARCFourSecurity;
using VEXO::Common::Security::Decompress;
using VEXO::Common::Security::Octets;
using Bytes = std::vector<std::uint8_t>;

// One original buffer is compressed once with MPPC and once with zlib, and only decompression is
// timed. Before timing, both decoders must give back the original size, otherwise the program
// aborts. Each iteration then decodes the two streams one after the other and adds each duration
// to its own total, from which the rates are worked out.
constexpr std::size_t kOriginalSize = 1 << 20;
constexpr std::size_t kPiece = 16 * 1024;

// The fixed seed yields the same bytes on each call, so runs can be compared.
Bytes Original(bool repetitive)
{
    std::mt19937 rng(42);
    Bytes bytes;
    if (!repetitive)
    {
        bytes.resize(kOriginalSize);
        for (auto& b : bytes)
        {
            b = static_cast<std::uint8_t>(rng());
        }
        return bytes;
    }
    const std::string words[] = {"move 1200 340 ", "turn 90 ", "attack 17 ", "skill 2051 lv3 ",
                                 "hp=100/100 "};
    while (bytes.size() < kOriginalSize)
    {
        const std::string& w = words[rng() % 5];
        bytes.insert(bytes.end(), w.begin(), w.end());
        // About one word in 16 is followed by a random byte, which breaks up the otherwise regular
        // text.
        if (rng() % 16 == 0)
        {
            bytes.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    // The last word and stray byte can overshoot the target, so the excess is cut off.
    bytes.resize(kOriginalSize);
    return bytes;
}

Bytes MppcStream(const Bytes& original)
{
    CompressARCFourSecurity::Compress compress;
    Octets o{original};
    // Final works in place: o holds the original before the call and the compressed stream after
    // it.
    compress.Final(o);
    return Bytes(o.buffer()->data(), o.buffer()->data() + o.size());
}

Bytes ZlibStream(const Bytes& original)
{
    // compressBound gives the worst-case size for the buffer; compress2 replaces it with the real
    // one, and the resize below drops the unused tail.
    uLongf size = compressBound(original.size());
    Bytes out(size);
    if (compress2(out.data(), &size, original.data(), original.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
    {
        std::abort();
    }
    out.resize(size);
    return out;
}

std::size_t MppcDecode(const Bytes& stream, Octets& buffer)
{
    // One decoder takes all pieces of a stream in order, since a cut can fall inside a code; a new
    // stream needs a new decoder.
    Decompress decompress;
    std::size_t total = 0;
    for (std::size_t at = 0; at < stream.size(); at += kPiece)
    {
        // The last piece may be shorter: 40000 bytes are fed as 16384, 16384 and 7232.
        const std::size_t n = std::min(kPiece, stream.size() - at);
        buffer.resize(static_cast<int>(n));
        std::memcpy(buffer.buffer()->data(), stream.data() + at, n);
        total += static_cast<std::size_t>(decompress.Update(buffer).size());
    }
    return total;
}

std::size_t ZlibInflate(const Bytes& stream, Bytes& out)
{
    // size goes in as the capacity of out and comes back as the bytes written, so out must already
    // have room for the whole original.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK)
    {
        std::abort();
    }
    return size;
}

void BM_MppcAgainstZlibInflate(benchmark::State& state)
{
    const bool repetitive = state.range(0) != 0;
    const Bytes original = Original(repetitive);
    const Bytes mppc = MppcStream(original);
    const Bytes zlib = ZlibStream(original);
    Octets buffer;
    Bytes inflated(original.size());
    // Every data byte arrives; the last end code waits for more input.
    if (MppcDecode(mppc, buffer) != original.size() || ZlibInflate(zlib, inflated) != original.size())
    {
        std::abort();
    }

    using Clock = std::chrono::steady_clock;
    // Separate totals are needed because the benchmark's own time covers both decoders together.
    Clock::duration mppcTime{};
    Clock::duration zlibTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(MppcDecode(mppc, buffer));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ZlibInflate(zlib, inflated));
        const auto t2 = Clock::now();
        mppcTime += t1 - t0;
        zlibTime += t2 - t1;
    }
    // Counted in original bytes and decimal megabytes: 100 iterations of 1048576 bytes are 104.86
    // MB, whatever the compressed sizes.
    const double megabytes =
        static_cast<double>(state.iterations()) * static_cast<double>(original.size()) / 1e6;
    const double mppcRate = megabytes / std::chrono::duration<double>(mppcTime).count();
    const double zlibRate = megabytes / std::chrono::duration<double>(zlibTime).count();
    state.counters["mppc_MBps"] = mppcRate;
    state.counters["zlib_MBps"] = zlibRate;
    state.counters["ratio"] = mppcRate / zlibRate;
    state.counters["mppc_size"] = static_cast<double>(mppc.size());
    state.counters["zlib_size"] = static_cast<double>(zlib.size());
    state.SetLabel(repetitive ? "repetitive" : "incompressible");
}
// Argument 0 selects the random data and 1 the repetitive data.
BENCHMARK(BM_MppcAgainstZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
