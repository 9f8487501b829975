// The resource stage: the patcher's stage codes as stage results, a failed
// stage that stops on its box, an error on the stage thread and a refused
// start, the view's events and the skip, the patcher's boxes through the
// view, the panel's view, and the configuration as filled from the version
// description, the folders and the text table.
#include "UpdateFixture.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Resources.h"
#include "platform/native/PatcherEngine.h"
#include "resources/BuiltinResources.h"
#include "support/LauncherBundle.h"
#include "update/Patcher.h"
#include "update/ProgramUpdate.h"
#include "update/ResourceUpdate.h"
#include "update/UIPanelUpdate.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace
{

using PatcherSpace::Patcher;
using PatcherSpace::PatcherConfig;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Event = GameUpdateManager::UpdateViewEventType;
using UpdateTesting::UpdateFixture;

// Runs the resource stage against a patcher whose stages are scripted by name, so codes,
// exceptions and waits can be chosen without a server. Start launches the routine inside Watch,
// the scripted stage runs on the patcher's own thread, and RunUntil turns frames on the test's
// thread until the routine ends or a box opens. The result comes back through m_result, and the
// views record events and boxes. Patcher, its engine and the platform configuration are shared by
// the whole process, so the fixture resets them around each test. The last tests fill a
// configuration without running a stage.
constexpr const char* kResourceUpdate =
    R"(<resource_update packprefix="pk" packext=".pkz" project="sample">)"
    R"(<address url="http://127.0.0.1/a"/><address url="http://127.0.0.1/b"/>)"
    R"(<address url="http://127.0.0.1/c"/></resource_update>)";

// Records the events it is sent; its boxes are the update dialogs'.
const std::string kMark = "\xEF\xBB\xBF";

class EventView final : public GameUpdateManager::IUpdateView
{
public:
    void OnUIEvent(Event e) override { events.push_back(static_cast<int>(e)); }
    Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                  std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override
    {
        // The text is copied here before the next line moves it away.
        boxes.push_back(message);
        return UpdateDialogs::Get().Pop(std::move(message), type, std::move(result));
    }
    std::vector<int> events;
    std::vector<std::string> boxes;
};

class ResourceUpdateTest : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        MainThreadTask::Init();
        Patcher::ClearStaticState();
        PatcherEngine::Instance().SetStageScript({});
        // Gives the tests a complete description with three addresses; some replace it or take it
        // away.
        SetResourceUpdate(kResourceUpdate);
    }
    void TearDown() override
    {
        Patcher::ClearStaticState();
        // The script captures this fixture, so it must not outlive it.
        PatcherEngine::Instance().SetStageScript({});
        // The node handed over belongs to m_versionDocument, which goes with the fixture.
        PlatformConfig::SetResourceUpdateConfig({});
        ProgramUpdate::m_diskFreeSpaceSource = nullptr;
        UpdateFixture::TearDown();
    }

    void SetResourceUpdate(const std::string& text)
    {
        m_versionDocument.reset();
        ASSERT_TRUE(m_versionDocument.load_string(text.c_str()));
        PlatformConfig::SetResourceUpdateConfig(m_versionDocument.document_element());
    }

    // Each stage answers with the code given for its name (OK otherwise),
    // and the names are recorded.
    void ScriptStages(std::function<std::int32_t(const std::string&)> code)
    {
        PatcherEngine::Instance().SetStageScript(
            [this, code = std::move(code)](const std::string& stage)
            {
                {
                    // The lock covers the recording and is released before the stage's code runs,
                    // since that code may throw or wait for frames while the test asks for the
                    // stages.
                    std::lock_guard lock(m_stagesLock);
                    m_stages.push_back(stage);
                }
                return code(stage);
            });
    }

    // Returns a copy made under the lock, because the stage thread may still be adding names.
    std::vector<std::string> Stages()
    {
        std::lock_guard lock(m_stagesLock);
        return m_stages;
    }

    // Starts the stage; m_done is set when its routine has ended.
    void Start(std::shared_ptr<GameUpdateManager::IUpdateView> view, bool skip)
    {
        MakeRecorder("stage")->StartRoutine(
            Watch(ResourceUpdate::NormalUpdateCoroutine(view, skip, m_result)));
    }

    Ostrel::Routine Watch(Ostrel::Routine routine)
    {
        // The wrapped routine has to end before the flag is set, so one that stops on a box for
        // good leaves m_done false.
        co_yield std::move(routine);
        m_done = true;
    }

    // Runs frames until done or about two seconds (the stage thread ends on
    // its own).
    bool RunUntil(const std::function<bool()>& done)
    {
        // The sleep gives the stage thread time between frames. The condition is asked once more
        // after the loop, so a wait that ran out returns false and does not hang the test.
        for (int frame = 0; frame < 2000 && !done(); ++frame)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RunFrames(1);
        }
        return done();
    }

    // Nodes taken from the document are handles into it, so it lives as long as the fixture and is
    // reloaded in place.
    pugi::xml_document m_versionDocument;
    std::shared_ptr<GameUpdateManager::ResourceResult> m_result =
        std::make_shared<GameUpdateManager::ResourceResult>();
    bool m_done = false;
    std::mutex m_stagesLock;
    std::vector<std::string> m_stages;
};

struct StageCase
{
    const char* name;
    Patcher::ErrorCode code;
    ResourceUpdateRetcode expected;
};

class ResourceStageResultTest : public ResourceUpdateTest, public ::testing::WithParamInterface<StageCase>
{
};

TEST_P(ResourceStageResultTest, TheUpdateStagesCodeIsTheResult)
{
    const StageCase& c = GetParam();
    // The local stage succeeds in each case, so the result can come from autoupdate alone.
    ScriptStages(
        [&c](const std::string& stage)
        { return static_cast<std::int32_t>(stage == "autoupdate" ? c.code : Patcher::ErrorCode::OK); });
    const auto view = std::make_shared<EventView>();
    Start(view, false);
    ASSERT_TRUE(RunUntil([&] { return m_done; })) << c.name;
    EXPECT_EQ(m_result->value_0, c.expected);
    EXPECT_THAT(Stages(), ElementsAre("initresource", "autoupdate"));
    // Each stage: start, at least two refreshes, finish.
    ASSERT_GE(view->events.size(), 8U);
    EXPECT_EQ(view->events.front(), static_cast<int>(Event::StageStart));
    EXPECT_EQ(view->events.back(), static_cast<int>(Event::StageFinish));
    EXPECT_EQ(std::count(view->events.begin(), view->events.end(), static_cast<int>(Event::StageStart)), 2);
    EXPECT_GE(std::count(view->events.begin(), view->events.end(), static_cast<int>(Event::Refresh)), 4);
    EXPECT_TRUE(view->boxes.empty());
}

// Fail is not among the codes: it stops on a box and the routine does not end, so waiting for
// m_done would run out. Restart comes out as Retry.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResourceStageResultTest,
    ::testing::Values(StageCase{"OK", Patcher::ErrorCode::OK, ResourceUpdateRetcode::Success},
                      StageCase{"Cancel", Patcher::ErrorCode::Cancel, ResourceUpdateRetcode::Cancel},
                      StageCase{"Restart", Patcher::ErrorCode::Restart, ResourceUpdateRetcode::Retry}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return info.param.name; });

struct FailureCase
{
    const char* name;
    // A function and not a plain code, so that a stage can also throw.
    std::function<std::int32_t(const std::string&)> stage;
};

class ResourceStageFailureTest : public ResourceUpdateTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ResourceStageFailureTest, StopsOnTheUpdateFailedBox)
{
    ScriptStages(GetParam().stage);
    const auto view = std::make_shared<EventView>();
    Start(view, false);
    ASSERT_TRUE(RunUntil([&] { return m_dialogs->OpenBoxes() == 1; }));
    EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Fail);
    // The box goes through the view first and from there to the dialogs, so both record it.
    EXPECT_THAT(view->boxes, ElementsAre("update failed"));
    EXPECT_EQ(m_dialogs->calls.back(), "Pop 0 update failed") << "a box without buttons";
    EXPECT_THAT(ReportedStops(), ElementsAre("update failed")) << "the update has stopped";
    // Thirty more frames with the box unanswered give a routine that wrongly went on the time to
    // end.
    RunFrames(30);
    EXPECT_FALSE(m_done) << "the start-up does not go on";
    EXPECT_THAT(Stages(), ElementsAre("initresource")) << "nothing runs after a failed stage";
}

// An exception on the stage thread has to be caught there and judged like the Fail code, since one
// that leaves a thread's function ends the program.
INSTANTIATE_TEST_SUITE_P(
    Failures, ResourceStageFailureTest,
    ::testing::Values(FailureCase{"Fail", [](const std::string&)
                                  { return static_cast<std::int32_t>(Patcher::ErrorCode::Fail); }},
                      FailureCase{"ErrorOnTheStageThread",
                                  [](const std::string&) -> std::int32_t
                                  { throw std::runtime_error("broken stage"); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

class FullDiskTest : public ResourceUpdateTest
{
protected:
    // A partial download of the last run lies in the cache; the update
    // stage fails after leaving another. Whether the cache was there when
    // the stage began and after it failed, with `free` bytes on the disk.
    std::pair<bool, bool> CacheAtStartAndAfterAFailure(std::int64_t free)
    {
        const std::filesystem::path cache = std::filesystem::path(UpdateHost::Get().AssetsPath()) / "cache";
        const auto leavePartial = [cache]
        {
            std::filesystem::create_directories(cache / "patcher/2/package");
            std::ofstream(cache / "patcher/2/package/lua.png") << "part of a pack";
        };
        leavePartial();
        // Replaces the query for free space with a fixed figure; TearDown takes it off again.
        ProgramUpdate::m_diskFreeSpaceSource = [free] { return free; };
        std::atomic<bool> atStart{false};
        ScriptStages(
            [&](const std::string& stage)
            {
                if (stage == "initresource")
                {
                    // initresource is the first stage, so this shows whether the leftovers were
                    // cleared before anything ran.
                    atStart = std::filesystem::exists(cache);
                    return static_cast<std::int32_t>(Patcher::ErrorCode::OK);
                }
                // autoupdate leaves a new partial file and fails, which shows the clearing after a
                // failure apart from the one at the start.
                leavePartial();
                return static_cast<std::int32_t>(Patcher::ErrorCode::Fail);
            });
        Start(std::make_shared<EventView>(), false);
        // Once the box is open the cleaning after the failure is over, so the folder can be looked
        // at. The script holds references to locals of this method and has run by then too.
        EXPECT_TRUE(RunUntil([&] { return m_dialogs->OpenBoxes() == 1; }));
        EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Fail);
        return {atStart.load(), std::filesystem::exists(cache)};
    }
};

TEST_F(FullDiskTest, AFullDiskLosesThePartialDownloadsAtTheStartAndAfterAFailure)
{
    // The limit itself counts as room: one byte less is a full disk, and exactly kExtraDiskSpace,
    // in the next test, is not.
    EXPECT_EQ(CacheAtStartAndAfterAFailure(ProgramUpdate::kExtraDiskSpace - 1), std::make_pair(false, false));
    EXPECT_THAT(Warnings(),
                ::testing::Contains(::testing::HasSubstr("The disk is full: the partial downloads in")));
}

TEST_F(FullDiskTest, WithRoomOnTheDiskThePartialDownloadsStayForTheNextAttempt)
{
    EXPECT_EQ(CacheAtStartAndAfterAFailure(ProgramUpdate::kExtraDiskSpace), std::make_pair(true, true));
}

TEST_F(ResourceUpdateTest, ARefusedStartIsAFailedStage)
{
    ScriptStages([](const std::string&) { return static_cast<std::int32_t>(Patcher::ErrorCode::OK); });
    // The waiting thread reads this local, so the flag has to be set before the test leaves.
    std::atomic<bool> release{false};
    Patcher::instance().Init(
        []
        {
            PatcherConfig config;
            config.addressArray.emplace(PatcherConfig::MAX_ADDRESS_COUNT);
            return config;
        }());
    // Holds the patcher's thread, so that the stage's own start meets a running one and is
    // refused.
    ASSERT_TRUE(Patcher::instance().startThread(
        [&]
        {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        {}));
    // The start is refused at once; the stage is judged once the other
    // thread has ended.
    Start(std::make_shared<EventView>(), false);
    RunFrames(3);
    EXPECT_EQ(m_dialogs->OpenBoxes(), 0);
    release = true;
    ASSERT_TRUE(RunUntil([&] { return m_dialogs->OpenBoxes() == 1; }));
    EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Fail);
    EXPECT_TRUE(Stages().empty()) << "the refused stage never ran";
}

TEST_F(ResourceUpdateTest, WithTheSkipOnlyTheLocalStageRuns)
{
    ScriptStages([](const std::string&) { return static_cast<std::int32_t>(Patcher::ErrorCode::OK); });
    // The skip leaves out autoupdate; initresource still runs and its OK gives the result.
    Start(std::make_shared<EventView>(), true);
    ASSERT_TRUE(RunUntil([&] { return m_done; }));
    EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Success);
    EXPECT_THAT(Stages(), ElementsAre("initresource"));
}

TEST_F(ResourceUpdateTest, ALocalStageThatDoesNotSucceedEndsTheRun)
{
    // A Cancel from initresource becomes the result, with autoupdate not started; unlike Fail, it
    // lets the routine end.
    ScriptStages([](const std::string&) { return static_cast<std::int32_t>(Patcher::ErrorCode::Cancel); });
    Start(std::make_shared<EventView>(), false);
    ASSERT_TRUE(RunUntil([&] { return m_done; }));
    EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Cancel);
    EXPECT_THAT(Stages(), ElementsAre("initresource"));
}

TEST_F(ResourceUpdateTest, WithoutThePackSettingsNothingStartsAndTheStageFails)
{
    // The description is there but has no packprefix. The routine ends with Fail instead of
    // stopping on a box, so m_done can be waited for.
    SetResourceUpdate("<resource_update packext=\".x\" project=\"p\"/>");
    ScriptStages([](const std::string&) { return static_cast<std::int32_t>(Patcher::ErrorCode::OK); });
    Start(std::make_shared<EventView>(), false);
    ASSERT_TRUE(RunUntil([&] { return m_done; }));
    EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Fail);
    EXPECT_TRUE(Stages().empty());
}

TEST_F(ResourceUpdateTest, WithoutAResourceUpdateOnlyTheLocalStageRuns)
{
    // No description at all is a valid set-up that succeeds after the local stage, while an
    // incomplete one fails as above.
    PlatformConfig::SetResourceUpdateConfig({});
    ScriptStages([](const std::string&) { return static_cast<std::int32_t>(Patcher::ErrorCode::OK); });
    Start(std::make_shared<EventView>(), false);
    ASSERT_TRUE(RunUntil([&] { return m_done; }));
    EXPECT_EQ(m_result->value_0, ResourceUpdateRetcode::Success);
    EXPECT_THAT(Stages(), ElementsAre("initresource")) << "no addresses: nothing to fetch from";
    EXPECT_TRUE(ResourceUpdate::GetUpdateAddresses().empty());
}

// A view whose boxes record what they were asked and answer YES at once.
class AnsweringView final : public GameUpdateManager::IUpdateView
{
public:
    void OnUIEvent(Event) override {}
    Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                  std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override
    {
        std::lock_guard lock(m_lock);
        asked.push_back(message + " " + std::to_string(static_cast<int>(type)));
        return Answer(std::move(result));
    }
    static Ostrel::Routine Answer(std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result)
    {
        // The answer is given after a yield, not when the box is asked for, so the stage thread
        // has to wait for the main thread's frames.
        co_yield nullptr;
        if (result)
            result->value_0 = UpdateDialogs::MessageBoxResult::YES;
    }
    std::mutex m_lock;
    std::vector<std::string> asked;
};

TEST_F(ResourceUpdateTest, ThePatchersBoxesShowThroughTheViewWhileTheStageRuns)
{
    std::atomic<int> answer{-1};
    ScriptStages(
        [&answer](const std::string& stage)
        {
            // popMessageBox holds the stage thread until the main thread has run the view's
            // routine, so it works because RunUntil keeps turning frames.
            if (stage == "autoupdate")
                answer = static_cast<int>(
                    Patcher::instance().popMessageBox("proceed?", UpdateMessageBox::MessageBoxType::YES_NO));
            return static_cast<std::int32_t>(Patcher::ErrorCode::OK);
        });
    const auto view = std::make_shared<AnsweringView>();
    Start(view, false);
    ASSERT_TRUE(RunUntil([&] { return m_done; }));
    EXPECT_EQ(answer.load(), static_cast<int>(UpdateDialogs::MessageBoxResult::YES));
    // 2 is the number under which YES_NO arrives at the view.
    EXPECT_THAT(view->asked, ElementsAre("proceed? 2"));
    EXPECT_TRUE(m_dialogs->calls.empty() || m_dialogs->calls.back().rfind("Pop", 0) != 0)
        << "the update's own box was not used";
}

TEST_F(ResourceUpdateTest, ThePanelViewShowsThePatchersStatus)
{
    Ostrel::SceneObject* panel = Ostrel::SceneObject::Create("panel");
    panel->AddComponent<UIPanelUpdate>();
    // Switched off first, and given old texts below, so that the effect of Init can be seen.
    panel->SetActive(false);
    const auto view = ResourceUpdate::CreateResourceUpdateView(panel);
    GameUpdateManager& manager = GameUpdateManager::Instance();
    manager.OnSetStatus("old");
    manager.OnSetProgress("old");
    view->OnUIEvent(Event::Init);
    EXPECT_EQ(manager.CurrentStatus(), "");
    EXPECT_EQ(manager.CurrentProgress(), "");
    EXPECT_TRUE(panel->ActiveSelf());

    view->OnUIEvent(Event::DirRefreshStart);
    EXPECT_EQ(manager.CurrentStatus(), "checking for update");

    ScriptStages([](const std::string&) { return static_cast<std::int32_t>(Patcher::ErrorCode::OK); });
    Start(view, true);
    ASSERT_TRUE(RunUntil([&] { return m_done; }));
    view->OnUIEvent(Event::DirRefreshFinish);
    // The status is compared with the patcher's current text and not with a fixed one, so the
    // wording is free to change.
    EXPECT_EQ(manager.CurrentStatus(), Patcher::instance().getStatusText());
    EXPECT_EQ(m_dialogs->calls.back(), "PanelStatus " + Patcher::instance().getStatusText());
}

TEST_F(ResourceUpdateTest, TheConfigurationComesFromTheFoldersTheDirectoryAndTheDescription)
{
    // The override takes the place of an answer from the directory and has to arrive unchanged in
    // newVersionFromDirInfo.
    VEXO::DirClient::OverrideInfo(std::nullopt, std::string("ktpatch 1\nversion 1\n"), std::nullopt);
    GameUpdateManager::Instance().SetMinimumResourceVersion(PatcherSpace::PatcherVersionInfo{4});
    m_host->emptyBaseRes = true;
    m_host->evaluation = true;
    m_host->previewMode = true;
    PatcherConfig config;
    ResourceUpdate::FillPatcherConfig(true, false, config);
    const std::string assets = (m_root / "assets").string();
    EXPECT_EQ(config.minimumVersion.ver, 4);
    EXPECT_EQ(*config.resourcePath, assets);
    EXPECT_EQ(*config.previewResourcePath, assets + "/preview");
    EXPECT_EQ(*config.cachePath, assets + "/cache");
    EXPECT_EQ(*config.stringTableContent, kMark) << "a missing text table is the mark alone";
    EXPECT_TRUE(config.emptyBaseRes);
    EXPECT_TRUE(config.isEvaluation);
    EXPECT_TRUE(config.previewMode);
    EXPECT_FALSE(config.switchToPreview);
    // False because this test writes no config/dlc_config.json; the last test writes it and gets
    // true.
    EXPECT_FALSE(config.isScenePackSupport);
    EXPECT_EQ(*config.packprefix, "pk");
    EXPECT_EQ(*config.packext, ".pkz");
    EXPECT_EQ(*config.project, "sample");
    EXPECT_EQ(*config.newVersionFromDirInfo, "ktpatch 1\nversion 1\n");
    // The array has a fixed size of eight: three addresses fill the first places and the other
    // five hold empty texts, not missing ones.
    ASSERT_EQ(config.addressArray->size(), 8U);
    EXPECT_EQ(*(*config.addressArray)[2].value, "http://127.0.0.1/c");
    for (std::size_t i = 3; i < 8; ++i)
        EXPECT_EQ(*(*config.addressArray)[i].value, "") << i;

    // Eleven addresses: the first eight.
    std::string eleven = "<resource_update packprefix=\"a\" packext=\"b\" project=\"c\">";
    for (int i = 0; i < 11; ++i)
        eleven += "<address url=\"http://h/" + std::to_string(i) + "\"/>";
    SetResourceUpdate(eleven + "</resource_update>");
    // The same configuration is filled again, so old addresses must be replaced; index 7 holds the
    // eighth of the eleven. The second argument now asks for the switch to the preview.
    ResourceUpdate::FillPatcherConfig(false, true, config);
    ASSERT_EQ(config.addressArray->size(), 8U);
    EXPECT_EQ(*(*config.addressArray)[7].value, "http://h/7");
    EXPECT_TRUE(config.switchToPreview);

    // The local-only configuration needs no description.
    PlatformConfig::SetResourceUpdateConfig({});
    // Without a description the full method throws, while the local one falls back on fixed pack
    // names and empty addresses and takes the folders as before.
    EXPECT_THROW(ResourceUpdate::FillPatcherConfig(false, false, config), std::runtime_error);
    PatcherConfig local;
    ResourceUpdate::FakeFillPatcherConfig(false, false, local);
    EXPECT_EQ(*local.packprefix, "talmek");
    EXPECT_EQ(*local.packext, ".tazp");
    EXPECT_EQ(*local.project, "project");
    ASSERT_EQ(local.addressArray->size(), 8U);
    for (const PatcherConfig::Address& address : *local.addressArray)
        EXPECT_EQ(*address.value, "");
    EXPECT_EQ(*local.resourcePath, assets);
    EXPECT_TRUE(std::any_of(m_logs.begin(), m_logs.end(),
                            [](const EngineTesting::LoggedMessage& m)
                            { return m.condition == "fakeFillPackConfig finish"; }));
}

TEST_F(ResourceUpdateTest, TheTextTableGetsExactlyOneByteOrderMark)
{
    WriteStreamingAsset("config/dlc_config.json", "{}");
    // The bundle has to be mounted before the load below can find the text table.
    MountLauncherBundle();
    auto* asset = dynamic_cast<Ostrel::GenericAsset*>(Ostrel::Resources::Load("patcher/stringtable"));
    ASSERT_NE(asset, nullptr);
    std::string text(asset->Bytes().begin(), asset->Bytes().end());
    // The asset may or may not start with the three mark bytes; they are cut so that the expected
    // text is one mark plus the rest in both cases.
    if (text.starts_with(kMark))
        text.erase(0, 3);
    PatcherConfig config;
    ResourceUpdate::FillPatcherConfig(false, false, config);
    EXPECT_EQ(*config.stringTableContent, kMark + text);
    EXPECT_TRUE(config.isScenePackSupport) << "the scene-pack marker is there";
}

} // namespace
