// The whole start-up sequence as the platform services see it, from a
// recorded run with the manual clock: the order of the calls and the
// telemetry step codes, with and without the start-up movies, the waits
// between the movies, and the keep-awake request.
#include "EntryPointFixture.h"

#include "host/EntryPointParam.h"
#include "host/KTDebug.h"
#include "host/VantixAgent.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Time.h"
#include "platform/services/NativeRuntimeExports.h"
#include "resources/AtlasLoader.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManager.h"
#include "ui/GUIRoot.h"
#include "ui/HyperText.h"
#include "ui/ModelView.h"
#include "ui/RwGameAssistantInput.h"
#include "update/GameUpdateManager.h"
#include "util/SleepTimeoutManager.h"
#include "util/TaskQueue.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Runs the start-up of EntryPoint frame by frame and compares the platform calls that
// ServiceRecorder kept. A test prepares the game, and the entry configuration if movies are
// wanted, before CreateEntry, because creation already reads the settings, sends the first report
// and starts the first movie. RunFrames then carries the routine on until IsInited. ServiceTrace
// gives the calls in order, StepCodes only the telemetry codes, and MovieCount lets a loop wait
// for the next movie.
class EntryPointSequenceTest : public EntryPointFixture
{
protected:
    // The entry configuration: without a SkipMovie attribute the movies
    // play.
    void WriteConfig(const char* attributes)
    {
        // The mere presence of this file turns the movies on: a flag whose attribute is missing is
        // read as false, whereas without the file SkipMovie keeps its constructed value, true.
        WriteStreamingAsset("entrypoint/standard.xml", std::string("<standard ") + attributes + "/>");
    }

    // Frames until the game is started (at most limit).
    int RunUntilStarted(EntryPoint* entry, int limit = 60)
    {
        // The limit keeps a start-up that never finishes from hanging the test. The result is then
        // simply the limit, so a caller that needs a started game must check IsInited itself.
        int frames = 0;
        while (!entry->IsInited() && frames < limit)
        {
            RunFrames(1);
            ++frames;
        }
        return frames;
    }

    // The calls of the services, as "service.name(arg, ...)"; the crash
    // agent's are left out (it starts once per process).
    static std::vector<std::string> ServiceTrace(const std::vector<std::string>& services)
    {
        std::vector<std::string> lines;
        for (const ServiceCall& call : ServiceRecorder::Calls())
        {
            // Calls of the listed services stay in recorded order, so the trace also shows how the
            // services interleave. Dropping the agent's calls keeps the trace the same whichever
            // test ran first in the process.
            if (std::find(services.begin(), services.end(), call.service) == services.end() ||
                call.name.starts_with(VantixAgent::GameAgentClassName))
                continue;
            std::string line = call.service + "." + call.name + "(";
            // A separator precedes each argument but the first, so empty arguments stay visible:
            // "20210" with two empty ones becomes "(20210, , )", and a call without arguments ends
            // in "()".
            for (std::size_t i = 0; i < call.args.size(); ++i)
                line += (i > 0 ? ", " : "") + call.args[i];
            lines.push_back(line + ")");
        }
        return lines;
    }

    static int MovieCount() { return static_cast<int>(ServiceRecorder::Calls("Movie").size()); }
};

TEST_F(EntryPointSequenceTest, FreshStartWithoutMoviesCallsThePlatformInOrder)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    // The count can be exact because the clock is manual; a wait added to the routine would change
    // it.
    EXPECT_EQ(RunUntilStarted(entry), 7);

    const std::string persistent = m_root.string();
    // ElementsAre compares the whole list, so an extra, missing or moved call fails. The device
    // and version values are sent twice, before step 20210 and again before 20233. In development
    // mode 20234 follows 20233 directly, with no update steps between them.
    EXPECT_THAT(
        ServiceTrace({"Velmora", "ANativeRuntime", "Screen", "AndroidJava", "Movie"}),
        ElementsAre("Velmora.VmInit(config/velmora_config.xml, " + persistent + ")",
                    "Velmora.VmSetDeviceModel(Headless Host Device)",
                    "Velmora.VmSetDeviceSystem(Headless Linux)", "Velmora.VmSetClientVersion(1.0.0)",
                    "Velmora.VmSetClientVersion(0)", "Velmora.VmLogStepLogReport(20210, , )",
                    "ANativeRuntime.exp_init_OstrelLog()", "ANativeRuntime.exp_init_OstrelException()",
                    "ANativeRuntime.exp_clear_luastate()", "ANativeRuntime.exp_setup_luastate()",
                    "Screen.sleepTimeout(-1)", "AndroidJava.currentActivity.InitFinish()",
                    "Velmora.VmSetDeviceModel(Headless Host Device)",
                    "Velmora.VmSetDeviceSystem(Headless Linux)", "Velmora.VmSetClientVersion(1.0.0)",
                    "Velmora.VmSetClientVersion(0)", "Velmora.VmLogStepLogReport(20233, , )",
                    "Velmora.VmLogStepLogReport(20234, , )", "Velmora.VmSetHostName(--)",
                    "Velmora.VmSetModuleName(0)", "Velmora.VmLogStepLogReport(20240, , )",
                    "Velmora.VmLogStepLogReport(20241, , )", "Velmora.VmLogStepLogReport(20242, , )",
                    "Velmora.VmLogStepLogReport(20243, , )", "Velmora.VmLogStepLogReport(20244, , )"));
    // The native runtime must hold the very state that the Lua wrapper owns, not a second one.
    EXPECT_EQ(NativeRuntimeLuaState(), wLua::L->L());
    EXPECT_TRUE(VantixAgent::IsInitialized());
    // ServiceTrace leaves the agent's calls out, so this one is looked up on its own, by the end
    // of its name and its single argument.
    const std::vector<ServiceCall> java = ServiceRecorder::Calls("AndroidJava");
    EXPECT_TRUE(std::any_of(java.begin(), java.end(),
                            [](const ServiceCall& c) {
                                return c.name.ends_with("GameAgent.setLogEnable") &&
                                       c.args == std::vector<std::string>{"false"};
                            }))
        << "the post-update routine switches the agent's debug mode off";
    EXPECT_EQ(VantixAgent::AutoReportLogLevel(), LogSeverity::LogErrorCode);
    EXPECT_TRUE(VantixAgent::PreProcessCallback());
}

TEST_F(EntryPointSequenceTest, CreationLeavesTheComponentsAndObjectsOfTheStart)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    Ostrel::SceneObject* object = entry->GetSceneObject();
    EXPECT_NE(object->GetComponent<AtlasLoader>(), nullptr);
    EXPECT_NE(object->GetComponent<KTDebug>(), nullptr);
    // An ASSERT, because the next line dereferences the template and would crash on null.
    ASSERT_NE(HyperText::m_rectObjectTemplate.Get(), nullptr);
    EXPECT_EQ(HyperText::m_rectObjectTemplate.Get()->Name(), "rectObjectTemplate");
    ASSERT_NE(GUIRoot::GetOGUIRootObj(), nullptr);
    EXPECT_EQ(GameUpdateManager::Instance().m_gameUpdatebackgroundDialog.Get()->GetTransform()->Parent(),
              GUIRoot::GetOGUIRootObj()->GetTransform());
    ASSERT_TRUE(Ostrel::UI::ModelView::m_newUIModelViewNodeFunc);
    EXPECT_EQ(Ostrel::UI::ModelView::m_newUIModelViewNodeFunc()->Name(), "UIModel_1");
    EXPECT_EQ(Ostrel::UI::ModelView::m_newUIModelViewNodeFunc()->GetTransform()->Position().y, -200.0f);
    EXPECT_EQ(Ostrel::LayerMask::NameToLayer("UI_Model"), 8);

    RunUntilStarted(entry);
    ASSERT_TRUE(HyperText::ResourceLoadFunc());
    const int id = HyperText::ResourceLoadFunc()("ui/icon.png", nullptr);
    EXPECT_GT(id, 0);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1);
    // No frame has run since the load was requested, so the resource is still loading. The count
    // therefore goes 1 after the load, 1 after this unload, and 0 only once frames have let the
    // load finish.
    HyperText::ResourceUnloadFunc()(id);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1) << "released once its load is over";
    TaskQueue::Instance().SetTaskTimeLimit(1.0f);
    // Loading needs real time, which the manual clock does not give, hence the sleep in each
    // round. The loop gives up after 500 rounds, at least one second.
    for (int frame = 0; frame < 500 && ResourceManager::ManualResourceCount() != 0; ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        RunFrames(1);
    }
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 0);
    EXPECT_EQ(ResourceLoader::CreateImmidiateThreshold(), 102400);
}

TEST_F(EntryPointSequenceTest, CreationFillsTheGameAssistantSlots)
{
    using RWGameAssistant::RwGameAssistantInput;
    using RWGameAssistant::RwGameAssistantRawInput;
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    RwGameAssistantInput& assistant = RwGameAssistantInput::Instance();
    // Points at a file that should not exist, so Start() does not open a real device; the key
    // state is fed in by hand below. The usual path is put back at the end.
    RwGameAssistantRawInput::SetDevicePath(testing::TempDir() + "no-assistant-device");
    assistant.Start();
    assistant.UpdateOneKeyState(30, true);
    ASSERT_TRUE(entry->m_onProcessGameAssistantInput);
    // The raw code 30 pressed above is read back as key 97. After one frame step the key still
    // counts as held but no longer as newly pressed, which shows that the slot reached the
    // assistant.
    entry->m_onProcessGameAssistantInput();
    EXPECT_TRUE(assistant.GetKey(97));
    EXPECT_FALSE(assistant.GetKeyDown(97)) << "the slot ran the frame step";
    ASSERT_TRUE(entry->m_onPauseGameAssistantInput);
    entry->m_onPauseGameAssistantInput(false);
    ASSERT_TRUE(entry->m_onStopGameAssistantInput);
    entry->m_onStopGameAssistantInput();
    EXPECT_FALSE(assistant.IsActive());
    // The assistant is a shared instance, so the held key and the stopped state must not reach
    // later tests.
    assistant.Reset();
    RwGameAssistantRawInput::SetDevicePath("/dev/virtpipe-common");
}

TEST_F(EntryPointSequenceTest, AStartUpWithAnUpdateReportsEveryStage)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    // The directory information comes from the debug files of the assets
    // folder; the update runs as outside development mode, the game core
    // then starts from the fixture's loose files as in development mode.
    const std::filesystem::path dir = std::filesystem::path(EntryPointParam::AssetsPath()) / "dir";
    // The files have to be in place before the first frame below, because the update reads them
    // while frames run.
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "version.xml")
        << R"(<version value="100" compatible_version="100" minimum_resource_version="1">)"
           R"(<update method="msg"/><description name="1.0.0" content=""/>)"
           R"(<resource_update packprefix="p" packext=".png" project="sample"/></version>)";
    // The resource version list: nothing newer than the base resources.
    std::ofstream(dir / "version.txt") << "ktpatch 1\nversion 0\n";
    std::ofstream(dir / "serverlist.xml") << "servers";
    // Switched off only after creation, so that just the update stage runs as outside development
    // mode.
    entry->m_DevMode = false;
    // The resource stages run on the patcher's stage thread.
    for (int i = 0; i < 2000 && StepCodes().back() != "20234"; ++i)
    {
        // The stage thread runs in real time, so the loop sleeps between frames, for up to 2000
        // rounds. Its condition calls back() on the step codes, which is valid because creation
        // has already reported 20210.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RunFrames(1);
    }
    // Must wait for 20234, the report that ends the update; switched back earlier, the update
    // would see development mode while still running.
    entry->m_DevMode = true;
    RunUntilStarted(entry);
    ASSERT_TRUE(entry->IsInited()) << LogText();
    // Compared with a development start, 30100, 30101 and 30105 now stand between 20233 and 20234.
    EXPECT_THAT(StepCodes(), ElementsAre("20210", "20233", "30100", "30101", "30105", "20234", "20240",
                                         "20241", "20242", "20243", "20244"));
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("Velmora");
    const auto ready = std::find_if(calls.begin(), calls.end(),
                                    [](const ServiceCall& call) { return call.args.at(0) == "30101"; });
    ASSERT_NE(ready, calls.end());
    EXPECT_EQ(ready->args.at(1), "ready");
    EXPECT_FALSE(GameUpdateManager::Instance().bOfflinePlay());
}

TEST_F(EntryPointSequenceTest, AnOfflineStartUpReportsTheUpdateStartAndEnd)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    entry->m_DevMode = false;
    // No directory files were written, so the resource stages do not run and there is no thread to
    // sleep for; 20 frames are enough.
    for (int i = 0; i < 20 && StepCodes().back() != "20234"; ++i)
        RunFrames(1);
    entry->m_DevMode = true;
    RunUntilStarted(entry);
    EXPECT_THAT(StepCodes(),
                ElementsAre("20210", "20233", "20234", "20240", "20241", "20242", "20243", "20244"));
    EXPECT_TRUE(GameUpdateManager::Instance().bOfflinePlay());
    EXPECT_TRUE(entry->m_NoProgramUpdate);
    EXPECT_TRUE(entry->m_NoResourceUpdate);
}

TEST_F(EntryPointSequenceTest, MoviesPlayOneAfterTheOtherAndTheSecondIsNotAwaited)
{
    // DevMode must be written out: once the file is read, a missing attribute would switch it off
    // and the update would run.
    WriteConfig(R"(DevMode="True")");
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    EXPECT_FALSE(entry->m_SkipMovie);
    // The logo is already playing before the first frame, so the start-up begins it during
    // creation.
    EXPECT_THAT(ServiceTrace({"Movie"}), ElementsAre("Movie.Play(logo.mp4, black, 3, 2)"));

    // The logo pauses the application from the next frame for its three
    // frames; cg starts one frame after the resume.
    bool resumed = false;
    int framesAfterResume = 0;
    while (MovieCount() < 2)
    {
        RunFrames(1);
        if (resumed)
            ++framesAfterResume;
        // Evaluated after the counter, so the frame in which the resume is noticed is not counted
        // itself. The pause count is needed because the application is also not paused before the
        // first pause begins.
        resumed = resumed || (entry->ApplicationPauseCount() == 1 && !entry->IsApplicationPaused());
        ASSERT_LT(Ostrel::Time::FrameCount(), 20);
    }
    EXPECT_EQ(framesAfterResume, 1);
    EXPECT_THAT(ServiceTrace({"Movie"}),
                ElementsAre("Movie.Play(logo.mp4, black, 3, 2)", "Movie.Play(cg.mp4, black, 2, 1)"));
    EXPECT_THAT(StepCodes(), ElementsAre("20210", "20220")) << "reported at once after cg is started";

    RunUntilStarted(entry);
    EXPECT_THAT(StepCodes(),
                ElementsAre("20210", "20220", "20233", "20234", "20240", "20241", "20242", "20243", "20244"));
    // One pause for each movie: the pause for cg is counted too, although the start-up does not
    // wait for it to end.
    EXPECT_EQ(entry->ApplicationPauseCount(), 2);
    EXPECT_FALSE(entry->IsFileFlagOn("gamerestarted"));
}

TEST_F(EntryPointSequenceTest, MovieThatNeverPausesIsWaitedForFourSeconds)
{
    // With no play frames the player does not pause the application, so a resume cannot end the
    // wait and only the time limit can.
    FullScreenMoviePlayer::SetPlayFrames(0);
    WriteConfig(R"(DevMode="True")");
    WriteGame(kPrintingGame);
    CreateEntry();
    const float start = Ostrel::Time::UnscaledTime();
    while (MovieCount() < 2)
    {
        RunFrames(1);
        // 4.25 s at 0.25 s a frame is 17 frames, well below this guard, which only stops a wait
        // that never ends.
        ASSERT_LT(Ostrel::Time::FrameCount(), 40);
    }
    // 4 s of 0.25 s frames, then one more frame.
    EXPECT_FLOAT_EQ(Ostrel::Time::UnscaledTime() - start, 4.25f);
    EXPECT_THAT(StepCodes(), ElementsAre("20210", "20220"));
}

TEST_F(EntryPointSequenceTest, SkipMovieLeavesTheRestartFlagInPlace)
{
    WriteGame(kPrintingGame);
    // An empty file is enough, as the flag is the file's existence. It lies directly in the root
    // because an empty RelativeAssetsPath makes the persistent folder the assets base folder.
    std::ofstream(m_root / "gamerestarted.flag").close();
    EntryPoint* entry = CreateEntry(); // no configuration file: SkipMovie stays on
    RunUntilStarted(entry);
    EXPECT_EQ(MovieCount(), 0);
    EXPECT_TRUE(entry->IsFileFlagOn("gamerestarted"));
}

TEST_F(EntryPointSequenceTest, CreationThatFailsLeavesNoLuaStateAndNoStartUp)
{
    // Removed before CreateEntry, since the version record is read during creation. The error does
    // not leave CreateEntry; it shows up as a logged exception naming the file.
    std::filesystem::remove(m_root / "Data/StreamingAssets/config/local_version.xml");
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, {"config/local_version.xml"})) << LogText();
    EXPECT_EQ(wLua::L, nullptr);
    EXPECT_FALSE(entry->StartupRoutine().IsRunning());
    EXPECT_THAT(StepCodes(), IsEmpty()) << "the version record is read before the first report";
    // A few more frames show that the start-up does not begin later either.
    RunFrames(3);
    EXPECT_FALSE(entry->IsInited());
}

TEST_F(EntryPointSequenceTest, AspectRatiosMapToScalingModes)
{
    // 0 stays 0, 1 to 3 become 1, 4 becomes 2 and 5 becomes 3. Values outside that range, such as
    // 9 and -1, fall back to 1.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {9, 1}, {-1, 1}};
    for (const auto& [aspect, scaling] : cases)
        EXPECT_EQ(EntryPoint::VideoPlayerAspectRatioToFullScreenMovieScalingMode(aspect), scaling) << aspect;
}

TEST_F(EntryPointSequenceTest, HuaweiDevicePlaysAspectFitAsAspectFill)
{
    FullScreenMoviePlayer::SetPlayFrames(0);
    // The mixed-case spelling must still be recognised. On this device mode 1 is turned into 2
    // while mode 3 passes unchanged; on the other model below, mode 1 is kept.
    DeviceServices::SetDeviceModel("HuaWei P30");
    EntryPoint::PlayFullScreenMovieHandHeld("a.mp4", Ostrel::Color::Black(), 3, 1);
    EntryPoint::PlayFullScreenMovieHandHeld("b.mp4", Ostrel::Color::Black(), 3, 3);
    DeviceServices::SetDeviceModel("Pixel");
    EntryPoint::PlayFullScreenMovieHandHeld("c.mp4", Ostrel::Color::Black(), 3, 1);
    EXPECT_THAT(ServiceTrace({"Movie"}),
                ElementsAre("Movie.Play(a.mp4, black, 3, 2)", "Movie.Play(b.mp4, black, 3, 3)",
                            "Movie.Play(c.mp4, black, 3, 1)"));
}

TEST_F(EntryPointSequenceTest, KeepAwakeRequestEndsThirtySecondsAfterTheUpdate)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    EXPECT_EQ(DeviceServices::SleepTimeout(), -1);
    RunFrames(3); // the removal is started in this frame
    // Taken in the frame that starts the removal, so the loop measures only the delay itself.
    const float start = Ostrel::Time::ScaledTime();
    while (DeviceServices::SleepTimeout() == -1)
    {
        RunFrames(1);
        ASSERT_LT(Ostrel::Time::ScaledTime() - start, 31.0f);
    }
    // The comparison can be this tight because frames of 0.25 s add up without rounding: 120 of
    // them give exactly 30. The timeout goes from -1, the keep-awake value, to -2.
    EXPECT_FLOAT_EQ(Ostrel::Time::ScaledTime() - start, 30.0f);
    EXPECT_EQ(DeviceServices::SleepTimeout(), -2);
    EXPECT_TRUE(entry->IsInited());
}

} // namespace
