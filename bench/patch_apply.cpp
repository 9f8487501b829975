// Applying a resource update against copying its bytes: an update of 200
// changed packs of 64 KiB each, applied by the native patcher from a local
// update pack (copy to the cache, size and MD5 check, install by temporary
// name and rename, the version record), and the same 200 files copied by
// the cp command, in the same run. The counters give each one's time per
// update and the ratio patcher / cp (the patcher reads every pack twice for
// its checks and syncs each one to the disk, which cp does not).
#include "platform/native/NativeMd5.h"
#include "platform/native/PatcherEngine.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPacks = 200;
constexpr std::size_t kPackSize = 64 * 1024;

// A local update pack from version 1 to 2 that changes 200 packs.
fs::path MakeUpdatePack()
{
    const fs::path root = fs::temp_directory_path() / ("kt_bench_patch_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "pack/2/package");
    std::ostringstream list;
    list << "ktpatch 1\nversion 1\nversion 2\n";
    std::string bytes(kPackSize, '\0');
    for (int i = 0; i < kPacks; ++i)
    {
        for (std::size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>(((j + 1) * 2654435761u * static_cast<unsigned>(i + 1)) >> 13);
        const std::string name = "package/p" + std::to_string(i) + ".png";
        std::ofstream(root / "pack/2" / name, std::ios::binary) << bytes;
        std::int64_t size = 0;
        list << "file " << name << " " << kPackSize << " "
             << *NativeFileMd5((root / "pack/2" / name).string(), size) << "\n";
    }
    std::ofstream(root / "pack/version.txt") << list.str();
    return root;
}

void BM_ApplyUpdateAgainstCp(benchmark::State& state)
{
    const fs::path root = MakeUpdatePack();
    PatcherNativeConfig config;
    config.resBaseVersion = 1;
    config.resourcePath = (root / "assets").string();
    config.cachePath = (root / "assets/cache").string();
    PatcherEngine::Instance().Init(config);

    Clock::duration patcher{};
    Clock::duration command{};
    const std::string cp =
        "cp -r '" + (root / "pack/2/package").string() + "' '" + (root / "copy").string() + "'";
    for (auto _ : state)
    {
        fs::remove_all(root / "assets");
        fs::remove_all(root / "copy");
        fs::create_directories(root / "copy");
        const auto begin = Clock::now();
        if (PatcherEngine::Instance().LocalUpdate((root / "pack").string(), 0.0, 1.0) != PatcherOK)
            throw std::runtime_error("the update failed");
        const auto middle = Clock::now();
        if (std::system(cp.c_str()) != 0)
            throw std::runtime_error("cp failed");
        const auto end = Clock::now();
        patcher += middle - begin;
        command += end - middle;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["patcher_ms"] = std::chrono::duration<double, std::milli>(patcher).count() / iterations;
    state.counters["cp_ms"] = std::chrono::duration<double, std::milli>(command).count() / iterations;
    state.counters["ratio"] = std::chrono::duration<double>(patcher) / std::chrono::duration<double>(command);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPacks *
                            static_cast<std::int64_t>(kPackSize));
    PatcherEngine::Instance().Release();
    fs::remove_all(root);
}

BENCHMARK(BM_ApplyUpdateAgainstCp)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
