// The file digest against md5sum: MD5 of one 64 MiB file, by
// MD5Helper::CalcFileMD5 and by the md5sum command, in the same run. The
// benchmark's time is the helper's; the counters give md5sum's time per
// digest and the ratio helper / md5sum (at most about 1 is the aim; the
// command's process start is in its time). Both digests must agree.
#include "resources/MD5Helper.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

std::string MakeFile()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kt_bench_md5_" + std::to_string(getpid()) + ".bin"))
            .string();
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 64; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

std::string Md5sum(const std::string& path)
{
    FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run md5sum");
    std::array<char, 33> digest{};
    const std::size_t got = std::fread(digest.data(), 1, 32, pipe);
    pclose(pipe);
    if (got != 32)
        throw std::runtime_error("md5sum gave no digest");
    return std::string(digest.data(), 32);
}

void BM_FileMd5AgainstMd5sum(benchmark::State& state)
{
    const std::string path = MakeFile();
    if (MD5Helper::CalcFileMD5(path) != Md5sum(path))
    {
        state.SkipWithError("the digests differ");
        std::filesystem::remove(path);
        return;
    }
    Clock::duration helper{};
    Clock::duration command{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(MD5Helper::CalcFileMD5(path));
        const auto t1 = Clock::now();
        state.PauseTiming();
        benchmark::DoNotOptimize(Md5sum(path));
        const auto t2 = Clock::now();
        state.ResumeTiming();
        helper += t1 - t0;
        command += t2 - t1;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["md5sum_ms"] = std::chrono::duration<double, std::milli>(command).count() / iterations;
    state.counters["ratio"] = std::chrono::duration<double>(helper) / std::chrono::duration<double>(command);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
    std::filesystem::remove(path);
}

BENCHMARK(BM_FileMd5AgainstMd5sum)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
