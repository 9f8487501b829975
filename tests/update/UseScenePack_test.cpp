// The scene list on a scratch assets folder: the digit parser of scene ids,
// the working copy made once from the packaged default, additions and
// removals with the written layout, children that name no scene, the
// support marker, the failures to make the copy, and the patcher's question
// on its stage thread, answered from the snapshot while the main thread
// edits the list (and with the list first made on the main thread).
#include "util/EngineTaskFixture.h"

#include "UpdateFixture.h"
#include "luabridge/LuaDLL.h"
#include "platform/native/PatcherEngine.h"
#include "resources/StreamingAssetHelper.h"
#include "support/ReadWholeFile.h"
#include "update/Patcher.h"
#include "update/UpdateHost.h"
#include "update/UseScenePack.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using PatcherSpace::Patcher;
using ::testing::HasSubstr;

// Gives each test its own packaged default, working copy and patcher state. It borrows the
// recording host just for its assets path, and runs real stage threads against the engine's
// frames.
class UseScenePackTest : public EngineTaskFixture
{
protected:
    void SetUp() override
    {
        EngineTaskFixture::SetUp();
        // Runs on the test's own thread, which plays the main thread that the stage thread hands
        // its work to.
        MainThreadTask::Init();
        // The patcher, its stage script and the scene list are process-wide. All are reset so that
        // each test makes its list from its own files, and the patcher is created again here on
        // the main thread.
        Patcher::ClearStaticState();
        Patcher::instance();
        PatcherEngine::Instance().SetStageScript({});
        UseScenePack::ResetInstance();
        m_root =
            fs::path(::testing::TempDir()) /
            ("kt_scenepack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "assets");
        auto host = std::make_shared<UpdateTesting::RecordingHost>();
        host->assetsPath = (m_root / "assets").string();
        m_previousHost = UpdateHost::Install(host);
        // With m_root as base, packaged files are read from its streamingassets folder, which is
        // where WritePackaged puts them.
        StreamingAssetHelper::SetDebugBaseDir(m_root.string());
    }
    // The patcher and the list go first, while their folder and host still exist. The previous
    // host comes back before the folder is removed, and the engine goes last.
    void TearDown() override
    {
        Patcher::ClearStaticState();
        PatcherEngine::Instance().SetStageScript({});
        UseScenePack::ResetInstance();
        StreamingAssetHelper::ClearDebugBaseDir();
        UpdateHost::Install(m_previousHost);
        fs::remove_all(m_root);
        EngineTaskFixture::TearDown();
    }

    void WritePackaged(const std::string& relative, const std::string& text) const
    {
        const fs::path file = m_root / "streamingassets" / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Lies below the host's assets path, apart from the packaged default, so edits leave the
    // default as it was.
    fs::path WorkingCopy() const { return m_root / "assets/patcher/scene/scene_config.xml"; }

    // Runs frames until the stage thread has ended.
    void WaitForStage()
    {
        // Frames have to run while waiting, because the stage thread may need the main thread to
        // make the list. The loop has no limit, so a stage script must be able to end by itself
        // before this is called. The short sleep keeps the loop from using a whole core.
        while (Patcher::instance().isBusy())
        {
            RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more frame handles what the stage left for the main thread as it ended.
        RunFrame();
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        for (const auto& logged : m_logs)
        {
            if (logged.type == Ostrel::LogType::Warning)
                warnings.push_back(logged.condition);
        }
        return warnings;
    }

    fs::path m_root;
    std::shared_ptr<UpdateHost> m_previousHost;
};

// The parser collects the digits from anywhere in the text and skips the rest, a minus sign
// included: "Lv_a0012b" gives 0012 and so 12, and "-5" gives 5. Leading zeros do not count towards
// overflow, 2147483647 is the largest id, and no digits or a larger number give no id.
TEST(UseScenePackIds, TheDigitsOfATextAreItsSceneId)
{
    const struct
    {
        const char* text;
        std::optional<std::int32_t> id;
    } kCases[] = {
        {"scene_0012", 12},
        {"Lv_a0012b", 12},
        {"12", 12},
        {"0", 0},
        {"-5", 5},
        {"1 2\t3", 123},
        {"000000000000000000042", 42},
        {"2147483647", 2147483647},
        {"x2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"scene_", std::nullopt},
        {"", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // a non-ASCII digit is no decimal digit here
    };
    for (const auto& c : kCases)
        EXPECT_EQ(UseScenePack::ParseSceneIdDigits(c.text), c.id) << c.text;
}

// The children that count are scenes 12 and 7. The text id "x", the child without an id and " 9"
// with its leading space name no scene, so "9" is unused.
TEST_F(UseScenePackTest, ATextIsAnsweredByItsDigitsAndTrueWhenTheyGiveNoNumber)
{
    WritePackaged(
        "config/scene_config.xml",
        R"(<scenes><scene id="12"/><scene id="7"/><other id="x"/><noid/><scene id=" 9"/></scenes>)");
    UseScenePack& scenes = UseScenePack::Instance();
    const struct
    {
        const char* text;
        // "99999999999" is too large for an id and so counts as used, like a text without digits.
        bool used;
    } kCases[] = {
        {"map_0012", true}, {"7", true},         {"13", false},         {"9", false},
        {"0", true},        {"no digits", true}, {"99999999999", true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(scenes.IsSceneUsed(std::string_view(c.text)), c.used) << c.text;
    // The number form does no digit parsing: -1 is an unused scene here, while the text "-1" would
    // be read as scene 1.
    EXPECT_TRUE(scenes.IsSceneUsed(0));
    EXPECT_FALSE(scenes.IsSceneUsed(-1));
}

TEST_F(UseScenePackTest, TheWorkingCopyIsMadeOnceAndEditedInTheClientsLayout)
{
    const std::string packaged =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- used scenes -->\n<list kind=\"scenes\" v=\"2\">\n"
        "  <scene id=\"3\"/>\n  <bad id=\"three\"/>\n</list>\n";
    WritePackaged("config/scene_config.xml", packaged);
    // The first use of the instance makes the working copy, which is why the file can be compared
    // right after it, byte for byte.
    UseScenePack& scenes = UseScenePack::Instance();
    EXPECT_EQ(UseScenePack::scene_config_path(), WorkingCopy().string());
    EXPECT_EQ(ReadWholeFile(WorkingCopy()), packaged);

    // Of these four calls only the first changes the list: the second 7 and the 3 are already in
    // it, and scene 0 counts as used without an entry.
    scenes.AddUsedSceneId(7);
    scenes.AddUsedSceneId(7);
    scenes.AddUsedSceneId(0);
    scenes.AddUsedSceneId(3);
    EXPECT_TRUE(scenes.IsSceneUsed(7));
    // The first edit rewrites the whole file: the indentation goes, a second attribute moves to
    // its own line, and the declaration, the comment and the child with the unreadable id are
    // kept.
    EXPECT_EQ(ReadWholeFile(WorkingCopy()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                            "<!-- used scenes -->\n"
                                            "<list kind=\"scenes\"\nv=\"2\">\n"
                                            "<scene id=\"3\"/>\n"
                                            "<bad id=\"three\"/>\n"
                                            "<scene id=\"7\"/>\n"
                                            "</list>\n");
    // Only the 7 is removed. Scene 0 has no child to remove and stays used, and scene 8 was never
    // in the list.
    scenes.RemoveUsedSceneId(7);
    scenes.RemoveUsedSceneId(0);
    scenes.RemoveUsedSceneId(8);
    EXPECT_FALSE(scenes.IsSceneUsed(7));
    EXPECT_TRUE(scenes.IsSceneUsed(0));
    EXPECT_EQ(ReadWholeFile(WorkingCopy()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                            "<!-- used scenes -->\n"
                                            "<list kind=\"scenes\"\nv=\"2\">\n"
                                            "<scene id=\"3\"/>\n"
                                            "<bad id=\"three\"/>\n"
                                            "</list>\n");

    // A later packaged default does not replace the working copy.
    WritePackaged("config/scene_config.xml", "<list><scene id=\"99\"/></list>");
    // A fresh instance has to read its list from disk again. It finds the working copy there, so
    // the new default with scene 99 is passed over.
    UseScenePack::ResetInstance();
    EXPECT_TRUE(UseScenePack::Instance().IsSceneUsed(3));
    EXPECT_FALSE(UseScenePack::Instance().IsSceneUsed(99));
}

// One call removes one child, so a scene listed twice needs two removals before it counts as
// unused.
TEST_F(UseScenePackTest, TheFirstOfTwoEqualChildrenIsRemovedAndTheSceneStaysUsed)
{
    WritePackaged("config/scene_config.xml", R"(<l><scene id="5" n="a"/><scene id="5" n="b"/></l>)");
    UseScenePack& scenes = UseScenePack::Instance();
    scenes.RemoveUsedSceneId(5);
    EXPECT_TRUE(scenes.IsSceneUsed(5));
    // The child with n="a" was the first and is gone; the one with n="b" remains and keeps scene 5
    // in use.
    EXPECT_EQ(ReadWholeFile(WorkingCopy()), "<l>\n<scene id=\"5\"\nn=\"b\"/>\n</l>\n");
    scenes.RemoveUsedSceneId(5);
    EXPECT_FALSE(scenes.IsSceneUsed(5));
    // A root that has lost its last child is written in the short form.
    EXPECT_EQ(ReadWholeFile(WorkingCopy()), "<l/>\n");
}

// An empty list is a valid list: it means that no scene but 0 is used, not that the list is
// unknown. Negative ids are unused as well.
TEST_F(UseScenePackTest, ARootWithoutChildrenUsesOnlySceneZero)
{
    WritePackaged("config/scene_config.xml", "<scenes/>");
    UseScenePack& scenes = UseScenePack::Instance();
    for (const std::int32_t id : {1, 2, 100, -3})
        EXPECT_FALSE(scenes.IsSceneUsed(id)) << id;
    EXPECT_TRUE(scenes.IsSceneUsed(0));
}

TEST_F(UseScenePackTest, AWorkingCopyThatCannotBeMadeIsLoggedAndTheInstanceFails)
{
    // No packaged default.
    EXPECT_THROW(UseScenePack::Instance(), std::runtime_error);
    EXPECT_THAT(Warnings(), testing::Contains(HasSubstr("config/scene_config.xml cannot be read")));
    EXPECT_FALSE(UseScenePack::HasInstance());

    // A plain file where the folder belongs.
    WritePackaged("config/scene_config.xml", "<scenes/>");
    // A file of this name keeps the folders of the working copy from being made, though the
    // packaged default can now be read.
    std::ofstream(m_root / "assets/patcher") << "not a folder";
    // Drops the first warning, so the one found below belongs to the second attempt.
    m_logs.clear();
    EXPECT_THROW(UseScenePack::Instance(), std::runtime_error);
    EXPECT_THAT(Warnings(), testing::Contains(HasSubstr("Cannot make the scene list")));

    // Once it can be made, the next use succeeds.
    fs::remove(m_root / "assets/patcher");
    // The failure was not remembered: the same call now makes the copy. Its list is empty, so
    // scene 4 is unused.
    EXPECT_FALSE(UseScenePack::Instance().IsSceneUsed(4));
}

TEST_F(UseScenePackTest, AFailedWriteKeepsTheListInMemory)
{
    WritePackaged("config/scene_config.xml", "<scenes/>");
    UseScenePack& scenes = UseScenePack::Instance();
    // The list is already loaded when its folder is swapped for a file, so reading succeeded and
    // just the write of the next edit fails.
    fs::remove_all(m_root / "assets/patcher");
    std::ofstream(m_root / "assets/patcher") << "not a folder";
    scenes.AddUsedSceneId(4);
    EXPECT_TRUE(scenes.IsSceneUsed(4));
    EXPECT_THAT(Warnings(), testing::Contains(HasSubstr("Cannot write the scene list")));
}

// A missing and an empty marker both mean no support, while two characters are enough for it. The
// marker is read again at each question, so the answer follows the file within one test.
TEST_F(UseScenePackTest, ScenePacksAreSupportedWhenTheMarkerHasText)
{
    EXPECT_FALSE(UseScenePack::IsScenePackSupport());
    WritePackaged("config/dlc_config.json", "");
    EXPECT_FALSE(UseScenePack::IsScenePackSupport());
    WritePackaged("config/dlc_config.json", "{}");
    EXPECT_TRUE(UseScenePack::IsScenePackSupport());
}

// The patcher's own callback, asked on the stage thread of a scene-pack
// application.
TEST_F(UseScenePackTest, ThePatcherAsksOnItsStageThreadAndTheListIsMadeOnTheMainThread)
{
    WritePackaged("config/scene_config.xml", R"(<scenes><scene id="12"/></scenes>)");
    std::vector<bool> answers;
    std::thread::id stageThread;
    // The script captures locals by reference and fills them on the stage thread. They are read
    // after WaitForStage, when that thread no longer writes.
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string& stage)
        {
            EXPECT_EQ(stage, "localsceneupdate");
            stageThread = std::this_thread::get_id();
            const PatcherIsSceneUsedCallback isSceneUsed =
                PatcherEngine::Instance().Callbacks().IsSceneUsed.load();
            // The cast gives the null pointer the same type as the other texts, which the list in
            // the loop needs. "scene_0012" is 12 and used, scene 13 is not, and the empty, null
            // and digitless texts name no scene and count as used.
            for (const char* text : {"scene_0012", "scene_13", "", static_cast<const char*>(nullptr), "none"})
                answers.push_back(isSceneUsed(text));
            return 0;
        });
    // Makes sure that the first question on the stage thread is what causes the list to be made.
    ASSERT_FALSE(UseScenePack::HasInstance());
    ASSERT_TRUE(Patcher::instance().startLocalSceneUpdate("packs/scene"));
    // The frames run here let the main thread make the list while the stage thread waits for its
    // answer.
    WaitForStage();
    EXPECT_NE(stageThread, std::this_thread::get_id());
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true, true, true}));
    EXPECT_TRUE(UseScenePack::HasInstance());
}

// No packaged default is written, so the list cannot be made. The callback then answers true,
// which keeps scene 13 from being taken for unused, and leaves a warning.
TEST_F(UseScenePackTest, WithoutAListThePatcherCountsEverySceneAsUsed)
{
    std::vector<bool> answers;
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string&)
        {
            answers.push_back(PatcherEngine::Instance().Callbacks().IsSceneUsed.load()("scene_13"));
            return 0;
        });
    ASSERT_TRUE(Patcher::instance().startLocalSceneUpdate("packs/scene"));
    WaitForStage();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_THAT(Warnings(), testing::Contains(HasSubstr("the scene list cannot be read")));
}

TEST_F(UseScenePackTest, TheStageThreadReadsTheSnapshotWhileTheMainThreadEdits)
{
    WritePackaged("config/scene_config.xml", R"(<scenes><scene id="1"/></scenes>)");
    // Made here before the stage starts, so the callback finds a list and the edits below can
    // begin at once.
    UseScenePack& scenes = UseScenePack::Instance();
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string&)
        {
            const PatcherIsSceneUsedCallback isSceneUsed =
                PatcherEngine::Instance().Callbacks().IsSceneUsed.load();
            // Asks without a pause until told to stop, to meet as many of the edits as possible.
            while (!stop.load())
            {
                // Scene 1 is never removed; scene 2 comes and goes.
                if (!isSceneUsed("scene_1"))
                    ++wrongAnswers;
                // The answer is not checked, since either one is right depending on the moment of
                // the call.
                isSceneUsed("scene_2");
            }
            return 0;
        });
    ASSERT_TRUE(Patcher::instance().startLocalSceneUpdate("packs/scene"));
    // Each pass adds scene 2 and removes it again, so the list ends as it began, with scene 1
    // alone.
    for (int i = 0; i < 200; ++i)
    {
        scenes.AddUsedSceneId(2);
        scenes.RemoveUsedSceneId(2);
    }
    // Must come before WaitForStage: the script ends on this flag, and the wait would otherwise go
    // on for good.
    stop.store(true);
    WaitForStage();
    EXPECT_EQ(wrongAnswers.load(), 0);
    // The content is that of the start, but in the written layout, since the edits rewrote the
    // packaged single line.
    EXPECT_EQ(ReadWholeFile(WorkingCopy()), "<scenes>\n<scene id=\"1\"/>\n</scenes>\n");
}

TEST_F(UseScenePackTest, ANewApplicationReleasesTheLuaFunctionsKeptBefore)
{
    WritePackaged("config/scene_config.xml", "<scenes/>");
    lua_State* L = LuaDLL::luaL_newstate();
    // Each call keeps a plain true in the Lua registry. The test asks just whether the reference
    // is still held, so no function is needed.
    const auto newRef = [L]
    {
        LuaDLL::lua_pushboolean(L, true);
        return LuaRegistryRef::CreateRef(L);
    };
    // The stage ends with 2, which the error code below reports as Cancel, so neither application
    // needs a real pack.
    PatcherEngine::Instance().SetStageScript([](const std::string&) { return 2; });
    const std::shared_ptr<LuaRegistryRef> progress = newRef();
    const std::shared_ptr<LuaRegistryRef> finish = newRef();
    UseScenePack& scenes = UseScenePack::Instance();
    EXPECT_TRUE(scenes.UseScenePckUpdate("packs/a", progress, finish));
    WaitForStage();
    EXPECT_EQ(UseScenePack::GetScenePackErrorCode(), Patcher::ErrorCode::Cancel);
    // The end of the stage does not release the references. They stay until the next application
    // replaces them.
    EXPECT_TRUE(progress->hasRef());
    EXPECT_TRUE(finish->hasRef());
    // Starting the second application drops the two references of the first, as the checks after
    // it show.
    EXPECT_TRUE(scenes.UseScenePckUpdate("packs/b", newRef(), newRef()));
    WaitForStage();
    EXPECT_FALSE(progress->hasRef());
    EXPECT_FALSE(finish->hasRef());
    EXPECT_EQ(UseScenePack::GetCurrentProgress(), 0.0);
    LuaDLL::lua_close(L);
}

} // namespace
