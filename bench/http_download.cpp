// Downloading a 256 MiB file from nginx on loopback with FileDownloader,
// against the curl command's "curl -o" of the same URL in the same run. The
// benchmark's time is the downloader's; the counters give curl's time, the
// ratio of the two and the process's peak resident memory (the downloader
// runs in it; curl and nginx are processes of their own).
#include "bench/support/BenchMemory.h"
#include "support/NginxServer.h"
#include "update/downloader/FileDownloader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

constexpr std::size_t kFileSize = 256u << 20;

// A line of /proc/self/status in MiB.
double StatusMiB(std::string_view key)
{
    return BenchMemory::StatusKiB(key) / 1024.0;
}

void BM_DownloadVsCurlCommand(benchmark::State& state)
{
    NginxServer nginx("bench");
    nginx.WriteFile("big.bin", kFileSize);
    const std::string url = nginx.Url("/big.bin");
    const std::filesystem::path ours = nginx.Root().parent_path() / "ours.bin";
    const std::filesystem::path theirs = nginx.Root().parent_path() / "curl.bin";
    double oursTotal = 0.0;
    double curlTotal = 0.0;
    const double rssBefore = StatusMiB("VmRSS");
    for (auto _ : state)
    {
        std::filesystem::remove(ours);
        const auto start = std::chrono::steady_clock::now();
        Downloader::FileDownloader downloader;
        std::int64_t total = 0;
        std::int64_t received = 0;
        std::string address;
        downloader.Download(url, ours.string(), total, received, address);
        const double oursSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (received != static_cast<std::int64_t>(kFileSize))
        {
            state.SkipWithError("short download");
            break;
        }

        std::filesystem::remove(theirs);
        const std::string command = "curl -s -o " + theirs.string() + " " + url;
        const auto curlStart = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("curl failed");
            break;
        }
        const double curlSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - curlStart).count();
        state.SetIterationTime(oursSeconds);
        oursTotal += oursSeconds;
        curlTotal += curlSeconds;
    }
    state.counters["curl_s"] = curlTotal / static_cast<double>(state.iterations());
    state.counters["ratio_vs_curl"] = curlTotal > 0.0 ? oursTotal / curlTotal : 0.0;
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["peak_rss_MiB"] = StatusMiB("VmHWM");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kFileSize));
}

BENCHMARK(BM_DownloadVsCurlCommand)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
