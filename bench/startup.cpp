// Start-up of the sample game, headless with a manual clock (frames run as
// fast as they can):
//   BM_StartToStartGame: from the creation of the entry component (the Lua
//     state made, every class registered, the script library installed)
//     through the whole start-up sequence to Lua StartGame, in the frames the
//     sequence needs. Each iteration also makes the bare start of the same
//     process, one Lua state with the object bridge's tables and every bound
//     class registered, then closed, which every start does before the
//     game's own sequence; the counters compare the two in the one run:
//     bare_start_ms and ratio_to_bare_start in wall time (aim: 2 at most),
//     cpu_ratio_to_bare_start in the process's CPU time. After each
//     start the client runs kRunningFrames frames; then client_heap_MiB is
//     the heap in use (malloc's count) beyond the bare process's before the
//     start, and client_rss_MiB the resident set's growth over the
//     process's first start and its frames.
//   BM_RestartToStartGame: one restart of the started game: the stop (Lua
//     ReleaseGame, the resets, the state closed), a new Lua state and the
//     start-up again without movies, to Lua StartGame.
// The figures are printed; nothing is asserted.
#include "host/EntryPoint.h"
#include "host/KTGame.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/native/PackageFileExports.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ServiceRecorder.h"
#include "resources/StreamingAssetHelper.h"
#include "util/StopGameCleaner.h"

#include "bench/support/BenchMemory.h"
#include "bench/support/BenchSampleGame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;

// The frames a started client runs before its memory is read.
constexpr int kRunningFrames = 60;

// Seconds of wall time and of the process's CPU time, summed over laps.
class Stopwatch
{
public:
    void Start()
    {
        m_wallStart = std::chrono::steady_clock::now();
        m_cpuStart = CpuNow();
    }
    void Stop()
    {
        m_wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
        m_cpu += CpuNow() - m_cpuStart;
    }
    double Wall() const { return m_wall; }
    double Cpu() const { return m_cpu; }

private:
    static double CpuNow()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    std::chrono::steady_clock::time_point m_wallStart;
    double m_cpuStart = 0.0;
    double m_wall = 0.0;
    double m_cpu = 0.0;
};

double HeapMiB()
{
    return static_cast<double>(DeviceServices::UsedHeapSize()) / (1024.0 * 1024.0);
}

// The sample game's scripts in a scratch assets folder of their own (the
// log file and the flag files are written there), its streaming assets from
// the source tree.
class SampleGame
{
public:
    SampleGame()
    {
        m_root = fs::temp_directory_path() / "kt_bench_startup";
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        fs::copy(BenchSampleGame::Folder() / "Lua", m_root / "Lua", fs::copy_options::recursive);
    }
    ~SampleGame() { fs::remove_all(m_root); }

    // Where the run writes its persistent data.
    fs::path PersistentFolder() const { return m_root / "Persistent"; }

    // A fresh engine and a started-up entry component; null when the game did
    // not start.
    EntryPoint* Start() const
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create("EntryPoint");
        object->SetActive(false);
        EntryPoint* entry = object->AddComponent<EntryPoint>();
        entry->m_DevMode = true;
        entry->m_RelativeAssetsPath = m_root.string();
        object->SetActive(true);
        return RunUntilStarted(entry) ? entry : nullptr;
    }

    static bool RunUntilStarted(EntryPoint* entry)
    {
        Ostrel::Engine& engine = Ostrel::Engine::Instance();
        for (int i = 0; i < 100; ++i)
        {
            engine.RunFrame();
            if (entry->IsInited() && !entry->StartupRoutine().IsRunning())
                return true;
        }
        return false;
    }

private:
    fs::path m_root;
};

void ResetEngine(const SampleGame& game)
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    BenchSampleGame::UseItsFolders(game.PersistentFolder());
}

// What the game stop leaves behind, for the next run.
void StopEverything()
{
    StopGameCleaner::ClearAll();
    Ostrel::Engine::Instance().Reset();
    if (wLua::L)
        wLua::L->ClearHLFuncs();
    wLua::L.reset();
    KTGame::ClearStaticState();
    StreamingAssetHelper::ClearDebugBaseDir();
    exp_af_RemoveAllPackageLayers();
    ServiceRecorder::Clear();
}

// One Lua state with the object bridge's tables and every bound class
// registered, closed again.
void BareStart()
{
    LuaState host;
    LuaProtectedCall(host.L(), 0, 0,
                     [](lua_State* L)
                     {
                         LuaStatic::MakeObjectReferenceTable(L);
                         return 0;
                     });
    host.RegisterHLFuncs();
    host.Close();
    host.ClearHLFuncs();
}

void BM_StartToStartGame(benchmark::State& state)
{
    const SampleGame game;
    ResetEngine(game);
    // The resident set grows only at the process's first start: the
    // benchmark's later runs reuse the pages it touched.
    static const double s_bareRssKiB = BenchMemory::StatusKiB("VmRSS");
    static double s_clientRssKiB = 0.0;
    Stopwatch start;
    Stopwatch bare;
    double clientHeapMiB = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetEngine(game);
        const double heapBefore = HeapMiB();
        state.ResumeTiming();
        start.Start();
        if (game.Start() == nullptr)
            state.SkipWithError("the sample game did not start");
        start.Stop();
        state.PauseTiming();
        for (int frame = 0; frame < kRunningFrames; ++frame)
            Ostrel::Engine::Instance().RunFrame();
        clientHeapMiB += HeapMiB() - heapBefore;
        if (s_clientRssKiB == 0.0)
            s_clientRssKiB = BenchMemory::StatusKiB("VmRSS") - s_bareRssKiB;
        StopEverything();
        bare.Start();
        BareStart();
        bare.Stop();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bare_start_ms"] = bare.Wall() / iterations * 1e3;
    state.counters["ratio_to_bare_start"] = start.Wall() / bare.Wall();
    state.counters["cpu_ratio_to_bare_start"] = start.Cpu() / bare.Cpu();
    state.counters["client_heap_MiB"] = clientHeapMiB / iterations;
    state.counters["client_rss_MiB"] = s_clientRssKiB / 1024.0;
}
BENCHMARK(BM_StartToStartGame)->Unit(benchmark::kMillisecond);

void BM_RestartToStartGame(benchmark::State& state)
{
    const SampleGame game;
    ResetEngine(game);
    EntryPoint* entry = game.Start();
    if (entry == nullptr)
        state.SkipWithError("the sample game did not start");
    for (auto _ : state)
    {
        if (entry == nullptr)
            break;
        entry->RestartGame();
        if (!SampleGame::RunUntilStarted(entry))
            state.SkipWithError("the sample game did not restart");
        state.PauseTiming();
        ServiceRecorder::Clear();
        state.ResumeTiming();
    }
    StopEverything();
}
BENCHMARK(BM_RestartToStartGame)->Unit(benchmark::kMillisecond);

} // namespace
