// 64 download jobs started from Lua at once (FileDownloaderForLua), each of
// its own 1 MiB file from nginx on loopback, against "curl --parallel" of the
// same 64 URLs in the same run. The benchmark's time runs from the starts to
// the last finish call on the main thread; the counters give curl's time and
// the ratio of the two.
#include "luabridge/LuaDLL.h"
#include "platform/engine/Engine.h"
#include "support/BenchBridgeState.h"
#include "support/NginxServer.h"
#include "update/FileDownloaderForLua.h"
#include "util/MainThreadTask.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{

// Nginx serves kJobs files, and their URLs go both into a Lua table and into one curl command
// line. Each iteration starts all jobs from a Lua chunk, then runs engine frames until the Lua
// global finished reaches kJobs, and afterwards lets curl fetch the same files as a child process.
// Run and Finished share the Lua state through its globals, and both leave the stack empty, so
// nothing can be kept on it between calls. Output folders are emptied before each clock starts.
constexpr int kJobs = 64;
constexpr std::size_t kFileSize = 1u << 20;

std::string FileName(int i)
{
    std::string name = "f";
    name += std::to_string(i);
    name += ".bin";
    return name;
}

// "ok", or the chunk's error text.
std::string Run(lua_State* L, const std::string& chunk)
{
    std::string result = "ok";
    // The error text is on top of the stack and has to be copied before lua_settop clears it.
    if (LuaDLL::luaL_dostring(L, chunk) != LUA_OK)
        result = *LuaDLL::lua_tostring(L, -1);
    LuaDLL::lua_settop(L, 0);
    return result;
}

int Finished(lua_State* L)
{
    LuaDLL::lua_getglobal(L, "finished");
    const int count = static_cast<int>(LuaDLL::lua_tointeger(L, -1));
    LuaDLL::lua_settop(L, 0);
    return count;
}

void BM_LuaDownloadJobsVsCurlParallel(benchmark::State& state)
{
    NginxServer nginx("bench_lua_jobs");
    for (int i = 0; i < kJobs; ++i)
        nginx.WriteFile("files/" + FileName(i), kFileSize);
    const std::filesystem::path ours = nginx.Root().parent_path() / "ours";
    const std::filesystem::path theirs = nginx.Root().parent_path() / "curl";

    static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<FileDownloaderForLua>()};
    BenchBridgeState bridge(types);
    lua_State* L = bridge.L;
    MainThreadTask::Init();
    // The table constructor stays open here; the set-up chunk appends the closing brace. Lua
    // accepts the comma left after the last URL.
    std::string urls = "urls = {";
    // curl's own limit of 50 transfers at a time stays below the test
    // server's 64 connections.
    std::string curlCommand = "curl -sS --no-progress-meter --fail --parallel";
    for (int i = 0; i < kJobs; ++i)
    {
        const std::string url = nginx.Url("/files/" + FileName(i));
        urls += "'" + url + "',";
        curlCommand += " -o " + (theirs / FileName(i)).string() + " " + url;
    }
    // done counts a failed job in finished as well, so the wait below ends even when downloads
    // fail, and failures tells the two cases apart.
    if (Run(L, urls + "} failures = 0 function done(ok) finished = finished + 1 "
                      "if not ok then failures = failures + 1 end end") != "ok")
    {
        state.SkipWithError("script set-up failed");
        return;
    }

    double oursTotal = 0.0;
    double curlTotal = 0.0;
    for (auto _ : state)
    {
        std::filesystem::remove_all(ours);
        std::filesystem::create_directories(ours);
        const auto start = std::chrono::steady_clock::now();
        // finished goes back to 0 in the same chunk, ahead of the first Start, so no finish call
        // of this round is lost.
        const std::string started = Run(L, "finished = 0 for i, url in ipairs(urls) do "
                                           "FileDownloaderForLua.Start(url, '" +
                                               ours.string() + "/f' .. (i - 1) .. '.bin', done) end");
        if (started != "ok")
        {
            state.SkipWithError(started.c_str());
            break;
        }
        // The wait relies on one done call per job. Frames have to keep running because the finish
        // calls arrive on this thread.
        while (Finished(L) < kJobs)
        {
            Ostrel::Engine::Instance().RunFrame();
            std::this_thread::yield();
        }
        // The time is taken before the failure check, which therefore stays out of the
        // measurement.
        const double oursSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (Run(L, "assert(failures == 0)") != "ok")
        {
            state.SkipWithError("a job failed");
            break;
        }

        std::filesystem::remove_all(theirs);
        std::filesystem::create_directories(theirs);
        const auto curlStart = std::chrono::steady_clock::now();
        // std::system returns once curl has exited, so curl's time includes starting the process.
        // With --fail an HTTP error shows up in the exit status.
        const int curlStatus = std::system(curlCommand.c_str());
        if (curlStatus != 0)
        {
            std::fprintf(stderr, "%s\n-> %d\n", curlCommand.c_str(), curlStatus);
            state.SkipWithError("curl failed");
            break;
        }
        const double curlSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - curlStart).count();
        // Manual time reports the jobs alone; curl's share of the iteration reaches only the
        // counters.
        state.SetIterationTime(oursSeconds);
        oursTotal += oursSeconds;
        curlTotal += curlSeconds;
    }
    state.counters["curl_s"] = curlTotal / static_cast<double>(state.iterations());
    // Below 1 the Lua jobs were faster: 2 s in total against curl's 2.5 s gives 0.8.
    state.counters["ratio_vs_curl"] = curlTotal > 0.0 ? oursTotal / curlTotal : 0.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kJobs *
                            static_cast<std::int64_t>(kFileSize));
    MainThreadTask::ClearStaticState();
}

BENCHMARK(BM_LuaDownloadJobsVsCurlParallel)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
