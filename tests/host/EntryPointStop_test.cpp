// Stop and restart of the game in one process: the stop's order (Lua
// ReleaseGame, the resets while the Lua state exists, the state closed and
// its records cleared), the restart without movies and its completion, the
// release of bundles still being created, and many restarts in a row that
// leave the sizes of the static records as they were.
#include "EntryPointFixture.h"

#include "host/EntryPointTimers.h"
#include "host/KTTimerList.h"
#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Scene.h"
#include "platform/native/NativeFile.h"
#include "platform/services/NativeRuntimeExports.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"

#include <gmock/gmock.h>

#include <map>
#include <memory>

using ::testing::ElementsAre;

namespace
{

// What the test's own resets saw, in the order they ran.
std::vector<std::string>& ResetLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}

// Registered once per process, in this order.
void RegisterTestResets()
{
    static const bool s_registered = []
    {
        for (const char* name : {"A", "B", "C"})
            StopGameCleaner::Register([name]
                                      { ResetLog().push_back(std::string(name) + (wLua::L ? "+lua" : "")); });
        return true;
    }();
    (void)s_registered;
}

class EntryPointStopTest : public EntryPointFixture
{
protected:
    // Prints its stop and start, and keeps a timer whose references the
    // stop releases.
    static constexpr const char* kRestartingGame = R"(
function ReleaseGame() print("ReleaseGame") end
function StartGame() print("StartGame") GameUtil.AddGlobalTimer(5, false, function() end) end
)";

    void SetUp() override
    {
        EntryPointFixture::SetUp();
        RegisterTestResets();
        ResetLog().clear();
    }

    // Frames until the routine that brings the game up has ended with the
    // game started (at most limit).
    int RunUntilStarted(EntryPoint* entry, int limit = 40)
    {
        int frames = 0;
        do
        {
            RunFrames(1);
            ++frames;
        } while (!(entry->IsInited() && !entry->StartupRoutine().IsRunning()) && frames < limit);
        return frames;
    }
};

TEST_F(EntryPointStopTest, StopResetsInReverseOrderWhileTheStateExistsThenClosesIt)
{
    EntryPoint* entry = StartGame(std::string(kPrintingGame) + kRestartingGame);
    // An inactive handler component with one Lua callback on an event.
    Ostrel::SceneObject* holder = Ostrel::SceneObject::Create("Handler");
    holder->SetActive(false);
    auto* handler = holder->AddComponent<LuaOstrelEventHandler>();
    CustomOstrelEvent<> event;
    LuaDLL::lua_getglobal(wLua::Current(), "ReleaseGame");
    handler->GetLuaOstrelEventHandlerImpl().AddHandler(wLua::Current(), ObjectRef(&event));
    ASSERT_EQ(event.ListenerCount(), 1);
    EXPECT_EQ(KTTimerList::TotalCount(), 1);
    ServiceRecorder::Clear();

    entry->StopGame();
    EXPECT_TRUE(entry->IsInited()) << "the stop waits one frame first";
    RunFrames(1);

    EXPECT_EQ(event.ListenerCount(), 0) << "the stop removed the inactive component's Lua handlers";
    EXPECT_THAT(Trace(), ::testing::IsSupersetOf({"ReleaseGame", "lua_close"}));
    EXPECT_THAT(ResetLog(), ElementsAre("C+lua", "B+lua", "A+lua"));
    EXPECT_EQ(KTTimerList::TotalCount(), 0) << "the timers' references went while the state existed";
    EXPECT_EQ(wLua::L, nullptr);
    EXPECT_EQ(NativeRuntimeLuaState(), nullptr);
    EXPECT_EQ(LuaStatic::GetObjCount(), 0);
    EXPECT_FALSE(entry->IsInited());
    EXPECT_EQ(ServiceRecorder::Calls("ANativeRuntime").back().name, "exp_clear_luastate");

    // The frame loop goes on without Lua.
    m_logs.clear();
    RunFrames(2);
    EXPECT_THAT(Trace(), ::testing::Not(::testing::Contains("TickGame")));

    // A fresh start after the stop.
    entry->StartGame();
    EXPECT_LT(RunUntilStarted(entry), 40);
    EXPECT_TRUE(entry->IsInited());
}

TEST_F(EntryPointStopTest, RestartRunsTheStartUpAgainWithoutMoviesThenTheCompletion)
{
    WriteStreamingAsset("entrypoint/standard.xml", R"(<standard DevMode="True"/>)");
    WriteGame(std::string(kPrintingGame) + kRestartingGame);
    EntryPoint* entry = CreateEntry();
    RunUntilStarted(entry);
    ASSERT_TRUE(entry->IsInited());
    ASSERT_EQ(ServiceRecorder::Calls("Movie").size(), 2u);
    ServiceRecorder::Clear();
    m_logs.clear();

    int finished = 0;
    entry->RestartGame(
        [&] { Ostrel::EngineLog::Log(std::string("restart finished ") + std::to_string(++finished)); });
    EXPECT_TRUE(entry->IsFileFlagOn("gamerestarted"));
    EXPECT_LT(RunUntilStarted(entry), 40);

    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(entry->IsFileFlagOn("gamerestarted"));
    EXPECT_TRUE(ServiceRecorder::Calls("Movie").empty());
    EXPECT_THAT(StepCodes(), ElementsAre("20233", "20234", "20240", "20241", "20242", "20243", "20244"));
    ASSERT_NE(wLua::L, nullptr);
    EXPECT_EQ(NativeRuntimeLuaState(), wLua::L->L());
    std::vector<std::string> trace = Trace();
    std::erase_if(trace,
                  [](const std::string& line)
                  {
                      return line != "ReleaseGame" && line != "lua_close" && line != "StartGame" &&
                             !line.starts_with("restart finished");
                  });
    EXPECT_THAT(trace, ElementsAre("ReleaseGame", "lua_close", "StartGame", "restart finished 1"));
    std::vector<std::string> hooks;
    for (const ServiceCall& call : ServiceRecorder::Calls("ANativeRuntime"))
        hooks.push_back(call.name);
    EXPECT_THAT(hooks, ElementsAre("exp_clear_luastate", "exp_clear_luastate", "exp_setup_luastate"));
}

TEST_F(EntryPointStopTest, FailingReleaseGameStillRestarts)
{
    EntryPoint* entry =
        StartGame(std::string(kPrintingGame) + "function ReleaseGame() error('release failed') end");
    entry->RestartGame();
    RunUntilStarted(entry);
    EXPECT_TRUE(entry->IsInited());
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"LuaError: ", "release failed"}));
    EXPECT_THAT(Trace(), ::testing::Contains("lua_close"));
    EXPECT_THAT(StepCodes(), ::testing::Contains("20244"));
}

TEST_F(EntryPointStopTest, FailingResetEndsTheStopWithTheStateOpen)
{
    EntryPoint* entry = StartGame(kPrintingGame);
    static bool s_fail = false;
    static const bool s_registered = StopGameCleaner::Register(
        []
        {
            if (s_fail)
                throw std::runtime_error("reset broken");
        });
    (void)s_registered;
    s_fail = true;
    entry->StopGame();
    RunFrames(1);
    s_fail = false;
    EXPECT_NE(wLua::L, nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, {"reset broken"}));
    EXPECT_THAT(ResetLog(), ::testing::IsEmpty()) << "the resets registered before it did not run";
}

TEST_F(EntryPointStopTest, PendingBundlesAreReleasedFrameByFrameOnceCreated)
{
    EntryPoint* entry = StartGame(kPrintingGame);
    // The player's built-in resources outlive the game.
    const int builtin = Ostrel::AssetBundle::LoadedCount();
    const auto body = [](const std::string& name) {
        return Ostrel::AssetBundleFormat::Write(Ostrel::BundleBody{name, false, {}, 0});
    };
    Ostrel::AssetBundle::Async().createFrames = 0;
    auto created = Ostrel::AssetBundle::LoadFromMemoryAsync(body("created"));
    Ostrel::AssetBundle::Async().createFrames = 6;
    auto loading = Ostrel::AssetBundle::LoadFromMemoryAsync(body("loading"));
    ASSERT_NE(created->assetBundle(), nullptr);
    ResourceLoader::AddLoadingBundleReq(loading);
    ResourceLoader::AddLoadingBundleReq(created);

    entry->StopGame();
    RunFrames(3);
    EXPECT_EQ(created->assetBundle(), nullptr) << "a created bundle is unloaded in the first pass";
    EXPECT_FALSE(loading->IsDone());
    EXPECT_TRUE(ResourceLoader::LoadingBundleReqSet().empty()) << "the stop took the set over";
    RunFrames(4);
    EXPECT_TRUE(loading->IsDone());
    EXPECT_EQ(loading->assetBundle(), nullptr) << "unloaded in the pass after its creation";
    EXPECT_EQ(Ostrel::AssetBundle::LoadedCount(), builtin);
}

// The sizes that a restart must leave as it found them: the stop's resets,
// the object bridge's handles and traces, the timers, the scene objects, the
// manual resource ids and the open native files.
std::map<std::string, int> RestartResidue()
{
    return {{"resets", static_cast<int>(StopGameCleaner::Count())},
            {"bridge handles", LuaStatic::GetObjCount()},
            {"bridge traces", static_cast<int>(LuaStatic::GetObjTraces().size())},
            {"timers", KTTimerList::TotalCount()},
            {"scene roots",
             Ostrel::Scenes::ActiveScene()->RootCount() + Ostrel::Scenes::PersistentScene()->RootCount()},
            {"manual resources", ResourceManager::ManualResourceCount()},
            {"open native files", NativeFile::OpenCount()}};
}

std::vector<std::string> CallNames(const std::vector<ServiceCall>& calls)
{
    std::vector<std::string> names;
    for (const ServiceCall& call : calls)
        names.push_back(call.service + "." + call.name);
    return names;
}

TEST_F(EntryPointStopTest, ManyRestartsLeaveNothingBehind)
{
    EntryPoint* entry = StartGame(std::string(kPrintingGame) + kRestartingGame);
    ServiceRecorder::Clear();
    entry->RestartGame();
    RunUntilStarted(entry);
    const std::map<std::string, int> residue = RestartResidue();
    const std::vector<std::string> oneRestart = CallNames(ServiceRecorder::Calls());
    ASSERT_FALSE(oneRestart.empty());
    for (int i = 0; i < 300; ++i)
    {
        entry->RestartGame();
        ASSERT_LT(RunUntilStarted(entry), 40) << "restart " << i;
        ASSERT_TRUE(entry->IsInited()) << "restart " << i;
        m_logs.clear();
    }
    EXPECT_EQ(RestartResidue(), residue);
    EXPECT_EQ(KTTimerList::TotalCount(), 1);
    EXPECT_EQ(NativeRuntimeLuaState(), wLua::L->L());
    // The service record is full and still ends with the last restart's calls.
    const std::vector<std::string> names = CallNames(ServiceRecorder::Calls());
    ASSERT_EQ(names.size(), ServiceRecorder::kCapacity);
    EXPECT_EQ(
        std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(oneRestart.size()), names.end()),
        oneRestart);
}

} // namespace
