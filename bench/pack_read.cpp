// Reading every entry of a pack of a few thousand small files through the
// location query and a stream (AFileStream) against plain open/read/close of
// the same bytes from loose files; the combined benchmark reports the ratio
// of the two measured in one run. The files are made in a temporary folder.
//
// While the loop runs one window stays open on the pack, as during a
// loading burst, so the shared native handle is opened once.
#include "platform/native/PackWriter.h"
#include "resources/AFileStream.h"
#include "resources/AFileWrapper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Writes the same generated contents twice, once into a pack and once as loose files, then times
// reading all of them each way. The first benchmark to run builds the shared fixture through
// TheFiles, before its timed loop, and the fixture lives until the process exits. ReadLoose and
// ReadPacked walk two parallel path lists and return byte totals, which keep the reads observable
// and let the paired benchmark compare both sides.
constexpr int FileCount = 3000;

struct Files
{
    fs::path root;
    std::vector<std::string> logical;
    std::vector<std::string> loose;
    std::unique_ptr<AFileStream> keepAlive;

    Files()
    {
        // The process id keeps simultaneous runs apart; the removal clears what an earlier process
        // with the same id may have left.
        root = fs::temp_directory_path() / ("kt_bench_pack_" + std::to_string(getpid()));
        fs::remove_all(root);
        PackWriter writer;
        std::string error;
        fs::create_directories(root / "assets/package");
        if (!writer.Open(root / "assets/package/data.png", error))
            std::abort();
        for (int i = 0; i < FileCount; ++i)
        {
            const std::string path = "data/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".bin";
            // Sizes run from 200 to 1999 bytes, below the 4096-byte read buffers. For i = 100 the
            // path is data/d1/f100.bin and the content is 200 + 3700 % 1800 = 300 bytes of 'w'.
            std::string content(200 + (i * 37) % 1800, static_cast<char>('a' + i % 26));
            const fs::path file = root / "loose" / path;
            fs::create_directories(file.parent_path());
            // The temporary stream is destroyed at the end of this statement, so the file is
            // flushed and closed before it is ever read.
            std::ofstream(file, std::ios::binary) << content;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
            if (!writer.Add(path, std::span(bytes, content.size()), false, error))
                std::abort();
            logical.push_back(path);
            loose.push_back(file.string());
        }
        // The pack has to be finished before it is opened for reading below.
        if (!writer.Finish(error))
            std::abort();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
        // Layer 0 is rooted at the assets folder, so the package path below is relative to it.
        AFileWrapper::af_InitPackageLayer(0, (root / "assets").string(), false);
        if (!AFileWrapper::af_OpenFilePackage(0, "package/data.png", "data"))
            std::abort();
        keepAlive = AFileStream::Open(logical[0]);
    }
    ~Files()
    {
        // Members are destroyed only after this body, so without the explicit reset the stream
        // would still be open while the packages are closed.
        keepAlive.reset();
        AFileWrapper::exp_af_CloseAllFilePackages();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
        std::error_code ec;
        // The error_code overload is used because an exception leaving a destructor would end the
        // process.
        fs::remove_all(root, ec);
    }
};

const Files& TheFiles()
{
    static const Files s_files;
    return s_files;
}

std::size_t ReadLoose(const Files& files, std::vector<std::uint8_t>& buffer)
{
    std::size_t total = 0;
    for (const std::string& path : files.loose)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The buffer's size is the length of each request, so it must not be zero. A small file
        // takes two calls: one returns its bytes, the next returns 0.
        for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(got);
        close(fd);
    }
    return total;
}

std::size_t ReadPacked(const Files& files, std::vector<std::uint8_t>& buffer)
{
    std::size_t total = 0;
    for (const std::string& path : files.logical)
    {
        // The stream dies with each pass of the loop, so every entry pays for its own opening and
        // release.
        std::unique_ptr<AFileStream> stream = AFileStream::Open(path);
        for (std::int32_t got; (got = stream->Read(buffer)) > 0;)
            total += static_cast<std::size_t>(got);
    }
    return total;
}

void BM_LooseFilesRead(benchmark::State& state)
{
    const Files& files = TheFiles();
    std::vector<std::uint8_t> buffer(4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadLoose(files, buffer));
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_LooseFilesRead)->Unit(benchmark::kMillisecond);

void BM_PackEntriesRead(benchmark::State& state)
{
    const Files& files = TheFiles();
    std::vector<std::uint8_t> buffer(4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPacked(files, buffer));
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_PackEntriesRead)->Unit(benchmark::kMillisecond);

// Both in alternating passes of one run; "ratio" is pack time over loose
// time (below 1: the pack is cheaper).
void BM_PackVsLooseRead(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Files& files = TheFiles();
    std::vector<std::uint8_t> buffer(4096);
    Clock::duration looseTime{};
    Clock::duration packTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        // The middle timestamp ends the loose pass and starts the packed one, so no time falls
        // between them.
        const std::size_t loose = ReadLoose(files, buffer);
        const auto t1 = Clock::now();
        const std::size_t packed = ReadPacked(files, buffer);
        const auto t2 = Clock::now();
        // Only the byte totals are compared, not the contents.
        if (loose != packed)
            state.SkipWithError("the pack and the loose files differ");
        looseTime += t1 - t0;
        packTime += t2 - t1;
    }
    // Ten iterations, for example, make 30,000 file reads on each side.
    const double files_ = static_cast<double>(state.iterations()) * FileCount;
    state.counters["loose_us_per_file"] =
        std::chrono::duration<double, std::micro>(looseTime).count() / files_;
    state.counters["pack_us_per_file"] = std::chrono::duration<double, std::micro>(packTime).count() / files_;
    state.counters["ratio"] =
        std::chrono::duration<double>(packTime).count() / std::chrono::duration<double>(looseTime).count();
}
BENCHMARK(BM_PackVsLooseRead)->Unit(benchmark::kMillisecond);

} // namespace
