// The start-up update: the order of the stages and the telemetry steps on
// every path (development mode, offline play, a retry of either stage, the
// evaluation skip, the preview flag, the prologue, the expansion files),
// the status line and error tip of the background dialog, and the
// mobile-data confirmation, also asked from another thread.
#include "update/UpdateFixture.h"

#include "platform/engine/Transform.h"
#include "platform/services/DeviceServices.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using UpdateTesting::UpdateFixture;
using Event = GameUpdateManager::UpdateViewEventType;

// A view that records its events under a name.
class RecordingView final : public GameUpdateManager::IUpdateView
{
public:
    // The trace is held by reference and belongs to the fixture, so both views and the fake stages
    // write into one list; a view must not outlive the fixture.
    RecordingView(std::string name, std::vector<std::string>& trace) : m_name(std::move(name)), m_trace(trace)
    {
    }
    void OnUIEvent(Event e) override
    {
        m_trace.push_back(m_name + " event " + std::to_string(static_cast<int>(e)));
    }
    Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                  std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override
    {
        return UpdateDialogs::Get().Pop(std::move(message), type, std::move(result));
    }

private:
    std::string m_name;
    std::vector<std::string>& m_trace;
};

// Replaces the stages of the update with fakes that note their start in m_trace, so a test sees
// just the order GameUpdateManager runs them in and the skip flags it hands over. The fakes take
// their outcome from the fields below, which a test sets after SetUp and before RunUpdate.
class UpdateRoutineTest : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        GameUpdateManager::Stages stages;
        stages.createDirView = [this](Ostrel::SceneObject*) -> std::shared_ptr<GameUpdateManager::IUpdateView>
        { return std::make_shared<RecordingView>("dir", m_trace); };
        stages.createResourceView =
            [this](Ostrel::SceneObject*) -> std::shared_ptr<GameUpdateManager::IUpdateView>
        { return std::make_shared<RecordingView>("res", m_trace); };
        // This lambda and the ones below capture this and are not coroutines themselves; they call
        // member coroutines, whose frames keep the fixture pointer and their own parameters. A
        // capturing lambda that was itself the coroutine would reach its captures through the
        // lambda object, which may be gone by the time the routine resumes.
        stages.dirInfo = [this](std::shared_ptr<GameUpdateManager::IUpdateView>) { return DirStage(); };
        stages.programUpdate = [this](Ostrel::SceneObject* panel, bool skip,
                                      std::shared_ptr<GameUpdateManager::ProgramResult> result)
        { return ProgramStage(panel != nullptr, skip, std::move(result)); };
        stages.obbReady = [this] { return m_obbReady; };
        stages.obbDownload = [this](Ostrel::SceneObject*) { return Record("obb download"); };
        stages.resourceUpdate = [this](std::shared_ptr<GameUpdateManager::IUpdateView>, bool skip,
                                       std::shared_ptr<GameUpdateManager::ResourceResult> result)
        { return ResourceStage(skip, std::move(result)); };
        GameUpdateManager::Instance().SetStages(std::move(stages));
    }

    // The entry is written before the yield and the offline flag is set after it. A caller that
    // started the stage without waiting for its end would miss the flag and go on to the program
    // stage, which the Offline case would show as an extra "program" line.
    Ostrel::Routine DirStage()
    {
        m_trace.push_back("dir");
        co_yield nullptr;
        if (m_offline)
            GameUpdateManager::Instance().SetbOfflinePlay(true);
    }

    // Each run takes one queued result from the front and leaves the result object alone once the
    // queue is empty. With Retry queued once, the first run reports Retry and the second keeps the
    // initial value, so the update gets past this stage after "dir", "program", "dir", "program".
    Ostrel::Routine ProgramStage(bool hasPanel, bool skip,
                                 std::shared_ptr<GameUpdateManager::ProgramResult> result)
    {
        m_trace.push_back(std::string("program") + (hasPanel ? "" : " without panel") +
                          (skip ? " skip" : ""));
        co_yield nullptr;
        if (!m_programResults.empty())
        {
            result->value_0 = m_programResults.front();
            m_programResults.pop_front();
        }
    }

    // Has its own queue, so a retry can be caused here without touching the program stage. The
    // skip flag is just noted in the trace and does not change the outcome.
    Ostrel::Routine ResourceStage(bool skip, std::shared_ptr<GameUpdateManager::ResourceResult> result)
    {
        m_trace.push_back(std::string("resource") + (skip ? " skip" : ""));
        co_yield nullptr;
        if (!m_resourceResults.empty())
        {
            result->value_0 = m_resourceResults.front();
            m_resourceResults.pop_front();
        }
    }

    Ostrel::Routine Record(std::string what)
    {
        m_trace.push_back(std::move(what));
        co_return;
    }

    // Runs the update routine to its end.
    void RunUpdate()
    {
        Ostrel::RoutineHandle run =
            MakeRecorder("starter")->StartRoutine(GameUpdateManager::Instance().UpdateRoutine());
        // A hundred frames is the limit, so a routine that keeps restarting or waiting fails the
        // test instead of blocking it.
        for (int i = 0; i < 100 && run.IsRunning(); ++i)
            RunFrames(1);
        ASSERT_FALSE(run.IsRunning());
    }

    std::vector<std::string> m_trace;
    bool m_offline = false;
    bool m_obbReady = true;
    std::deque<ProgramUpdateRetcode> m_programResults;
    std::deque<ResourceUpdateRetcode> m_resourceResults;
};

struct PathCase
{
    // Becomes part of the test's name, so it has to be unique in the table and consist of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    // Receives the base fixture, since UpdatePathTest is declared further down and itself needs
    // PathCase. The rows cast it down to UpdatePathTest, which is valid because the test body
    // passes an object derived from that class.
    std::function<void(UpdateRoutineTest&)> setUp;
    std::vector<std::string> trace;
    std::vector<std::string> steps;
};

class UpdatePathTest : public UpdateRoutineTest, public ::testing::WithParamInterface<PathCase>
{
public:
    // The case's set-up reaches the fixture's fields through these.
    void SetDevMode() { m_host->devMode = true; }
    void SetOffline() { m_offline = true; }
    void SetNoResourceUpdate() { m_host->noResourceUpdate = true; }
    void SetPrologue() { m_host->showPrologue = true; }
    void SetObbMissing() { m_obbReady = false; }
    void SetNoProgramUpdate() { m_host->noProgramUpdate = true; }
    void QueueProgram(ProgramUpdateRetcode code) { m_programResults.push_back(code); }
    void QueueResource(ResourceUpdateRetcode code) { m_resourceResults.push_back(code); }
    void SetPreview(bool flag, bool mode)
    {
        m_host->previewFlag = flag;
        m_host->previewMode = mode;
    }
};

// Defined ahead of kPathCases, which copies it: objects in one translation unit are initialised in
// the order of their definitions, so the other order would copy a vector not yet constructed.
const std::vector<std::string> kNormalSteps = {"20233", "30100", "30101 ready", "30105", "20234"};

// Two rows end after the dir stage with the first and last step alone. A program retry goes back
// to "dir" before 30100 is reported, so just 20233 appears twice; a resource retry comes after
// 30105, so the four steps up to it repeat. 20234 stands once, at the very end, in each row. The
// preview row repeats "dir" but not 20233. The prologue leaves out "res event 0" and the resource
// stage, yet still sends "res event 4" and 30105.
const PathCase kPathCases[] = {
    {"DevMode",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetDevMode(); },
     {"dir"},
     {"20233", "20234"}},
    {"Offline",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetOffline(); },
     {"dir"},
     {"20233", "20234"}},
    {"Normal",
     [](UpdateRoutineTest&) {},
     {"dir", "program", "res event 0", "resource", "res event 4"},
     kNormalSteps},
    {"NoProgramUpdateIsHandedToTheStage",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetNoProgramUpdate(); },
     {"dir", "program skip", "res event 0", "resource", "res event 4"},
     kNormalSteps},
    {"ProgramRetry",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).QueueProgram(ProgramUpdateRetcode::Retry); },
     {"dir", "program", "dir", "program", "res event 0", "resource", "res event 4"},
     {"20233", "20233", "30100", "30101 ready", "30105", "20234"}},
    {"ProgramSkipSkipsTheResources",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).QueueProgram(ProgramUpdateRetcode::Skip); },
     {"dir", "program", "res event 0", "resource skip", "res event 4"},
     kNormalSteps},
    {"NoResourceUpdateForcesTheSkip",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetNoResourceUpdate(); },
     {"dir", "program", "res event 0", "resource skip", "res event 4"},
     kNormalSteps},
    {"ResourceRetry",
     [](UpdateRoutineTest& t)
     { static_cast<UpdatePathTest&>(t).QueueResource(ResourceUpdateRetcode::Retry); },
     {"dir", "program", "res event 0", "resource", "dir", "program", "res event 0", "resource",
      "res event 4"},
     {"20233", "30100", "30101 ready", "30105", "20233", "30100", "30101 ready", "30105", "20234"}},
    {"PreviewFlagDisagrees",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetPreview(false, true); },
     {"dir", "dir", "program", "res event 0", "resource", "res event 4"},
     kNormalSteps},
    {"Prologue",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetPrologue(); },
     {"dir", "program", "res event 4"},
     {"20233", "30100", "30101 ready", "30105", "20234"}},
    {"ObbMissing",
     [](UpdateRoutineTest& t) { static_cast<UpdatePathTest&>(t).SetObbMissing(); },
     {"dir", "program", "obb download", "res event 0", "resource", "res event 4"},
     {"20233", "30100", "30101 not ready", "30105", "20234"}},
};

TEST_P(UpdatePathTest, RunsTheStagesAndReportsTheSteps)
{
    GetParam().setUp(*this);
    RunUpdate();
    EXPECT_THAT(m_trace, ElementsAreArray(GetParam().trace));
    EXPECT_THAT(Steps(), ElementsAreArray(GetParam().steps));
    EXPECT_EQ(m_dialogs->calls.front(), "Panel ui/prefab/UI_Update");
    EXPECT_EQ(m_dialogs->calls.back(), "DestroyAll") << "every update dialog goes at the end";
}

INSTANTIATE_TEST_SUITE_P(Paths, UpdatePathTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST_F(UpdateRoutineTest, ThePreviewFlagIsRewrittenOnceAndLogged)
{
    m_host->previewFlag = true;
    m_host->previewMode = false;
    RunUpdate();
    // A single write shows that the restarted pass finds the flag equal to the mode and goes on; a
    // second write would mean that the restart repeats.
    EXPECT_EQ(m_host->previewFlagWrites, 1);
    EXPECT_FALSE(m_host->previewFlag);
    ASSERT_FALSE(m_logs.empty());
    bool logged = false;
    for (const EngineTesting::LoggedMessage& m : m_logs)
        logged |=
            m.condition ==
            "preview flag: True, while preview mode: False, will change preview flag and restart update";
    EXPECT_TRUE(logged);
}

TEST_F(UpdateRoutineTest, TheUpdateStartRepeatsTheReporterSetUp)
{
    ProgramUpdate::m_velmoraEnabled = true;
    m_host->devMode = true;
    RunUpdate();
    const std::string persistent = m_root.string();
    EXPECT_THAT(Telemetry(),
                ElementsAre("VmInit(config/velmora_config.xml, " + persistent + ")",
                            "VmSetDeviceModel(Headless Host Device)", "VmSetDeviceSystem(Headless Linux)",
                            "VmSetClientVersion(1.0.0)", "VmSetClientVersion(0)",
                            "VmLogStepLogReport(20233, , )", "VmLogStepLogReport(20234, , )"));

    // Without the server's switch the reporter is not started again.
    ServiceRecorder::Clear();
    ProgramUpdate::m_velmoraEnabled = false;
    RunUpdate();
    EXPECT_EQ(Telemetry().front(), "VmSetDeviceModel(Headless Host Device)");
}

TEST_F(UpdateRoutineTest, AStageThatThrowsEndsTheUpdate)
{
    GameUpdateManager::Stages stages = GameUpdateManager::Instance().GetStages();
    // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
    // exception therefore arises in the routine's body and passes through the routine's own
    // handling, rather than straight out of the call.
    stages.dirInfo = [](std::shared_ptr<GameUpdateManager::IUpdateView>) -> Ostrel::Routine
    {
        throw std::runtime_error("broken entry file");
        co_return;
    };
    GameUpdateManager::Instance().SetStages(std::move(stages));
    RunUpdate();
    // RunUpdate already requires the routine to have ended. No step at all, not even 20233, shows
    // that the first step is reported after the dir stage has succeeded and that the closing 20234
    // is not sent for a failed update.
    EXPECT_TRUE(Steps().empty());
}

// ---- The background dialog ----

class BackgroundDialogTest : public UpdateFixture
{
};

TEST_F(BackgroundDialogTest, StatusLineShowsTheMessageOrTheStatusAndProgress)
{
    GameUpdateManager& manager = GameUpdateManager::Instance();
    manager.OnSetStatus("quiet");
    EXPECT_TRUE(m_dialogs->calls.empty()) << "no dialog, no text and no error";
    manager.CreateBackgroundDialog();
    // Progress goes on a second line under the status. A message then replaces both, an empty
    // message brings "quiet" and "50%" back, and an empty progress removes the line break along
    // with the figure.
    manager.OnSetProgress("50%");
    manager.OnSetMessage("box");
    manager.OnSetMessage("");
    manager.OnSetProgress("");
    EXPECT_THAT(m_dialogs->calls, ElementsAre("Instantiate ui/prefab/UI_Update_Background",
                                              "Text UI_Update_Background/InitTip/Txt_InitTip = quiet",
                                              "Instantiate ui/prefab/UI_EntryErrorTip",
                                              "Text UI_Update_Background/InitTip/Txt_InitTip = quiet\n50%",
                                              "Text UI_Update_Background/InitTip/Txt_InitTip = box",
                                              "Text UI_Update_Background/InitTip/Txt_InitTip = quiet\n50%",
                                              "Text UI_Update_Background/InitTip/Txt_InitTip = quiet"));
    ASSERT_NE(manager.GetErrorTip(), nullptr);
    EXPECT_EQ(manager.GetErrorTip()->GetTransform()->Parent(), manager.GetBackgroundDialog()->GetTransform());
}

TEST_F(BackgroundDialogTest, ErrorsReachTheTipOnlyWithTheConsoleSwitch)
{
    GameUpdateManager& manager = GameUpdateManager::Instance();
    manager.SetErrorTip("nothing stands");
    manager.CreateBackgroundDialog();
    m_dialogs->calls.clear();

    Ostrel::EngineLog::LogError("first");
    RunFrames(1);
    EXPECT_TRUE(m_dialogs->calls.empty()) << "console switch off";

    // Switched on after the dialog was created, so the switch has to be read as messages arrive
    // and not once at creation.
    m_host->createConsole = true;
    // Of the five messages two reach the tip: this error and the exception. The warning and the
    // plain line are not errors, and the text "ignored error" is held back although it is logged
    // as one.
    Ostrel::EngineLog::LogError("second");
    Ostrel::EngineLog::LogWarning("a warning");
    Ostrel::EngineLog::Log("a line");
    Ostrel::EngineLog::LogError("ignored error");
    Ostrel::EngineLog::LogException("thrown", "at f");
    RunFrames(1);
    ASSERT_EQ(m_dialogs->calls.size(), 2u);
    // Compared by its beginning, as the text after the line break is the stack part that LogError
    // supplies; the exception below brings its own, "at f", and can be compared whole.
    EXPECT_EQ(m_dialogs->calls[0].rfind("Text UI_EntryErrorTip/TipText = [error] second:\n", 0), 0u);
    EXPECT_EQ(m_dialogs->calls[1], "Text UI_EntryErrorTip/TipText = [error] thrown:\nat f");

    manager.DestroyBackgroundDialog();
    EXPECT_EQ(manager.GetBackgroundDialog(), nullptr);
    m_dialogs->calls.clear();
    Ostrel::EngineLog::LogError("after");
    RunFrames(1);
    EXPECT_TRUE(m_dialogs->calls.empty()) << "the handler went with the dialog";
}

// ---- The mobile-data confirmation ----

class WirelessConfirmationTest : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        MainThreadTask::Init();
        DeviceServices::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    }

    // Runs a confirmation; answer (when not None) is clicked once the box
    // is open. The answer given and whether a box was shown.
    std::pair<bool, bool> Confirm(UpdateDialogs::MessageBoxType type, UpdateDialogs::MessageBoxResult answer)
    {
        const std::size_t before = m_dialogs->calls.size();
        auto result = std::make_shared<ReturnTuple<bool>>();
        Ostrel::RoutineHandle run = MakeRecorder("confirm")->StartRoutine(
            type == UpdateDialogs::MessageBoxType::OK
                ? GameUpdateManager::Instance().ConfirmWirelessDownloading(result)
                : GameUpdateManager::Instance().ConfirmWirelessDownloadingEx("prompt", type, result));
        RunFrames(1);
        // One frame has to be enough for the box to open. If none opened there is nothing to
        // answer, and the routine must end by itself within the next two frames.
        const bool shown = m_dialogs->calls.size() > before;
        if (shown)
            m_dialogs->Answer(answer);
        RunFrames(2);
        EXPECT_FALSE(run.IsRunning());
        return {result->value_0, shown};
    }
};

TEST_F(WirelessConfirmationTest, AConfirmedAnswerIsAskedOncePerRun)
{
    EXPECT_EQ(Confirm(UpdateDialogs::MessageBoxType::OK, UpdateDialogs::MessageBoxResult::OK),
              std::make_pair(true, true));
    EXPECT_EQ(m_dialogs->calls.back(), "Pop 1 confirm download via wireless network");
    EXPECT_EQ(Confirm(UpdateDialogs::MessageBoxType::OK, UpdateDialogs::MessageBoxResult::OK),
              std::make_pair(true, false));
    bool canDownload = false;
    EXPECT_FALSE(GameUpdateManager::Instance().NeedConfirmWirelessDownloading(canDownload));
    EXPECT_TRUE(canDownload);
}

// A refusal is returned but not stored, so the box comes again after CANCEL and after NO. The last
// line passes NO, yet no box opens, the NO is not clicked, and the stored YES decides: (true,
// false).
TEST_F(WirelessConfirmationTest, ARefusedAnswerIsAskedAgain)
{
    using Type = UpdateDialogs::MessageBoxType;
    using Result = UpdateDialogs::MessageBoxResult;
    EXPECT_EQ(Confirm(Type::OK_CANCEL, Result::CANCEL), std::make_pair(false, true));
    EXPECT_EQ(Confirm(Type::YES_NO, Result::NO), std::make_pair(false, true));
    EXPECT_EQ(Confirm(Type::YES_NO, Result::YES), std::make_pair(true, true));
    EXPECT_EQ(Confirm(Type::YES_NO, Result::NO), std::make_pair(true, false)) << "YES was stored";
}

TEST_F(WirelessConfirmationTest, NoConfirmationOffTheCarrierNetwork)
{
    DeviceServices::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Confirm(UpdateDialogs::MessageBoxType::OK, UpdateDialogs::MessageBoxResult::OK),
              std::make_pair(true, false));
    // Set directly, a refusal is stored, unlike one clicked in a box, and it outweighs the network
    // state: the result turns to false although the local network gave true just before.
    GameUpdateManager::Instance().SetConfirmWirelessDownloadingResult(false);
    EXPECT_EQ(Confirm(UpdateDialogs::MessageBoxType::OK, UpdateDialogs::MessageBoxResult::OK),
              std::make_pair(false, false))
        << "a stored refusal answers without asking";
}

TEST_F(WirelessConfirmationTest, AnotherThreadAsksThroughTheMainThread)
{
    GameUpdateManager& manager = GameUpdateManager::Instance();
    // The flag is atomic because the loop below polls it while the worker runs. The two plain
    // bools are written by the worker and read after join, which orders the accesses.
    std::atomic<bool> done{false};
    bool needConfirm = false;
    bool canDownload = false;
    std::thread worker(
        [&]
        {
            needConfirm = manager.NeedConfirmWirelessDownloading(canDownload);
            done = true;
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The worker's question is answered on the main thread, so frames have to go on while it
    // waits; the deadline bounds the loop if done is not set.
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    EXPECT_TRUE(needConfirm);
    EXPECT_TRUE(canDownload);

    // The answer stored on one thread is read whole on another, without the
    // main thread.
    std::thread answer([&] { manager.SetConfirmWirelessDownloadingResult(true); });
    answer.join();
    std::thread reader([&] { needConfirm = manager.NeedConfirmWirelessDownloading(canDownload); });
    reader.join();
    EXPECT_FALSE(needConfirm);
    EXPECT_TRUE(canDownload);
}

} // namespace
