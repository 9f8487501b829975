// Start-up of the sample game, headless with a manual clock (frames run as
// fast as they can):
//   BM_StartToStartGame: from the creation of the entry component (the Lua
//     state made, every class registered) through the whole start-up
//     sequence to Lua StartGame, in the frames the sequence needs.
//   BM_RestartToStartGame: one restart of the started game: the stop (Lua
//     ReleaseGame, the resets, the state closed), a new Lua state and the
//     start-up again without movies, to Lua StartGame.
//   BM_LuaStateOnly: the plain baseline, one Lua state made and closed with
//     the object bridge's tables and the bound classes registered.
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
#include "platform/services/ServiceRecorder.h"
#include "resources/StreamingAssetHelper.h"
#include "util/StopGameCleaner.h"

#include "bench/support/BenchSampleGame.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{

namespace fs = std::filesystem;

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

void BM_StartToStartGame(benchmark::State& state)
{
    const SampleGame game;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetEngine(game);
        state.ResumeTiming();
        if (game.Start() == nullptr)
            state.SkipWithError("the sample game did not start");
        state.PauseTiming();
        StopEverything();
        state.ResumeTiming();
    }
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

void BM_LuaStateOnly(benchmark::State& state)
{
    for (auto _ : state)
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
}
BENCHMARK(BM_LuaStateOnly)->Unit(benchmark::kMillisecond);

} // namespace
