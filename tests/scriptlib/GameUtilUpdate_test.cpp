// The version, update and flag functions of "GameUtil" over a running entry
// component on a scratch assets folder: the flag setters (idempotent
// creation, deletion when absent, their exact errors), the version readers
// with missing files, attributes and children, the build information, the
// capability flags, the directory texts and refresh, the background dialog,
// and the scene-pack application on the patcher's stage thread.
#include "host/EntryPointFixture.h"

#include "luabridge/LuaDLL.h"
#include "net/vexo/DirClient.h"
#include "platform/native/PatcherEngine.h"
#include "support/GameUtilState.h"
#include "support/PatcherLocalVersion.h"
#include "update/GameUpdateManager.h"
#include "update/Patcher.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using PatcherSpace::Patcher;
using ::testing::HasSubstr;

// Each test talks to the functions from Lua, as a script would. SetUp starts a quiet game and
// keeps its entry component, the helpers run chunks in the live Lua state, and the tests compare
// the printed results with files on disk or with the C++ objects behind them. Nothing advances by
// itself: routines and deferred work move on only when a test runs frames.
class GameUtilUpdate : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        m_entry = StartGame(kQuietGame);
    }
    void TearDown() override
    {
        // The stage script and the directory texts belong to shared instances, not to this
        // fixture. The scene-pack test installs a script that captures its local variables by
        // reference, so no script may stay installed for a later test. Both are reset before the
        // base fixture closes the game.
        PatcherEngine::Instance().SetStageScript({});
        VEXO::DirClient::ClearInfo();
        EntryPointFixture::TearDown();
    }

    // "ok", or the error text of the chunk.
    static std::string Run(const std::string& chunk) { return LuaRun(wLua::L->L(), chunk); }
    // The results of a call, each through tostring, joined by ",".
    std::string Results(const std::string& call) const
    {
        // table.pack records the count in r.n, so nil results are kept: three nils print as
        // "nil,nil,nil", while a call without results prints as "". The call text is pasted in as
        // an argument list, so several calls joined by commas work too, but each one except the
        // last is cut to its first value. The text is left in the global "result", which Eval then
        // reads.
        const std::string error =
            Run("local r = table.pack(" + call +
                ") local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end result = table.concat(t, ',')");
        // The prefix keeps a failed call from passing for a result. Tests that expect an error
        // through this helper therefore search for a part of the text instead of comparing all of
        // it.
        if (error != "ok")
            return "error: " + error;
        return Eval("result");
    }

    // The path comes from the entry component, so a test needs no knowledge of the folder in which
    // flags are kept.
    fs::path FlagFile(const std::string& name) const { return m_entry->GetFlagFilePath(name); }

    // Runs frames until the condition holds, and reports whether it did. The condition is tested
    // before the first frame, so one that already holds costs no frame. It is evaluated once more
    // for the return value, so it must bear being called again.
    bool RunFramesUntil(const std::function<bool()>& done)
    {
        // The bound turns a hang into a failed test: 5000 frames with a sleep of at least 1 ms
        // each give other threads five seconds or more before the wait is given up.
        for (int frame = 0; frame < 5000 && !done(); ++frame)
        {
            RunFrames(1);
            // Frames alone could run through faster than the patcher's stage thread gets to work,
            // so real time has to pass as well.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    EntryPoint* m_entry = nullptr;
};

TEST_F(GameUtilUpdate, FlagSettersCreateOnceAndDeleteOnlyWhatIsThere)
{
    // Each setter is paired with the name of the file that stands for its flag. The names do not
    // follow from the function names, so they are spelled out.
    const struct
    {
        const char* function;
        const char* flag;
    } kCases[] = {
        {"SetGameResReadyFlag", "prologuegameresready"},   {"SetForceShowPrologueFlag", "forceshowprologue"},
        {"SetOrvelResLoadStatFlag", "orvelfileloadstats"}, {"SetPrologueDevModeFlag", "prologuedevmode"},
        {"SetGameRestartedFlag", "gamerestarted"},
    };
    for (const auto& c : kCases)
    {
        const std::string call = std::string("GameUtil.") + c.function;
        const fs::path file = FlagFile(c.flag);
        // A file left over from elsewhere would make the checks below meaningless, so its absence
        // is a precondition and not just an expectation.
        ASSERT_FALSE(fs::exists(file)) << c.function;
        // Clearing a flag that was never set is no error, and it must not create the file either.
        EXPECT_EQ(Run(call + "(false)"), "ok") << c.function;
        EXPECT_FALSE(fs::exists(file)) << c.function;
        // Both calls run in one chunk, so the second one meets the file the first has just made
        // and must accept it.
        EXPECT_EQ(Run(call + "(true) " + call + "(true)"), "ok") << c.function;
        ASSERT_TRUE(fs::is_regular_file(file)) << c.function;
        // The flag is the presence of the file; nothing is written into it.
        EXPECT_EQ(fs::file_size(file), 0u) << c.function;
        EXPECT_EQ(Results(call + "(true)"), "") << c.function; // no result
        // The first call removes the file; the one after the check finds nothing to remove and
        // still succeeds.
        EXPECT_EQ(Run(call + "(false)"), "ok") << c.function;
        EXPECT_FALSE(fs::exists(file)) << c.function;
        EXPECT_EQ(Run(call + "(false)"), "ok") << c.function;
    }
    // This flag is only read here, so the test creates its file by hand. The answer changes from
    // false to true without a restart, which shows that the file is looked up at the time of the
    // call.
    EXPECT_EQ(Eval("GameUtil.IsAutoStatPrologueRes()"), "false");
    std::ofstream(FlagFile("prologueresautostat")).close();
    EXPECT_EQ(Eval("GameUtil.IsAutoStatPrologueRes()"), "true");
}

TEST_F(GameUtilUpdate, AFlagSetterRefusesAnythingButABooleanAndTouchesNoFile)
{
    // The error name has a column of its own because the last function reports itself without the
    // "As" that its Lua name contains.
    const struct
    {
        const char* function;
        const char* errorName;
        const char* flag;
    } kCases[] = {
        {"SetGameResReadyFlag", "SetGameResReadyFlag", "prologuegameresready"},
        {"SetForceShowPrologueFlag", "SetForceShowPrologueFlag", "forceshowprologue"},
        {"SetOrvelResLoadStatFlag", "SetOrvelResLoadStatFlag", "orvelfileloadstats"},
        {"SetPrologueDevModeFlag", "SetPrologueDevModeFlag", "prologuedevmode"},
        {"SetGameRestartedFlag", "SetGameRestartedFlag", "gamerestarted"},
        {"SetRunAsNormalVersionOnRWGAFlag", "SetRunNormalVersionOnRWGAFlag", "RunAsNormalVersionOnRWGA"},
    };
    for (const auto& c : kCases)
    {
        // No value is converted: the number 1 and the string 'true' are refused like a table. The
        // empty entry makes a call without an argument, which must give the same text as an
        // explicit nil.
        for (const char* argument : {"1", "'true'", "nil", "", "{}"})
        {
            const std::string call = std::string("GameUtil.") + c.function + "(" + argument + ")";
            // The whole text is compared, so these errors carry no traceback, unlike those of the
            // version readers further down.
            EXPECT_EQ(Run(call), std::string(c.errorName) + ": #1 param must be boolean") << call;
        }
        // Checked after all five refused calls, so one of them creating the file would be enough
        // to fail.
        EXPECT_FALSE(fs::exists(FlagFile(c.flag))) << c.function;
    }
    // A boolean is all the last one checks: it makes no file and keeps one.
    EXPECT_EQ(Run("GameUtil.SetRunAsNormalVersionOnRWGAFlag(true)"), "ok");
    EXPECT_FALSE(fs::exists(FlagFile("RunAsNormalVersionOnRWGA")));
    std::ofstream(FlagFile("RunAsNormalVersionOnRWGA")).close();
    EXPECT_EQ(Run("GameUtil.SetRunAsNormalVersionOnRWGAFlag(false)"), "ok");
    EXPECT_TRUE(fs::exists(FlagFile("RunAsNormalVersionOnRWGA")));
}

TEST_F(GameUtilUpdate, TheBundleVersionIsEmptyWithoutTheFileAndItsCodeZeroWhenNoNumber)
{
    // Results are written as "version,code". An absent file and an empty one both give an empty
    // version and 0. The code may have a sign and surrounding blanks, so " -7 " is -7, but "4x" is
    // no number as a whole and gives 0. So does 99999999999, which is beyond the 32-bit maximum of
    // 2147483647. A bad code leaves the version text untouched.
    const struct
    {
        const char* file; // null: no file
        const char* results;
    } kCases[] = {
        {nullptr, ",0"},
        {"", ",0"},
        {R"(<info boundle_version="1.2.3" boundle_version_code="45"/>)", "1.2.3,45"},
        {R"(<info boundle_version="1.2.3" boundle_version_code=" -7 "/>)", "1.2.3,-7"},
        {R"(<info boundle_version="1.2.3" boundle_version_code="4x"/>)", "1.2.3,0"},
        {R"(<info boundle_version="1.2.3" boundle_version_code="99999999999"/>)", "1.2.3,0"},
    };
    const fs::path file = m_root / "Data/StreamingAssets/boundleversioninfo.xml";
    for (const auto& c : kCases)
    {
        // Each row starts without the file of the row before. Removing a file that does not exist
        // is no error here, so the first row needs no special case.
        fs::remove(file);
        if (c.file != nullptr)
            WriteStreamingAsset("boundleversioninfo.xml", c.file);
        EXPECT_EQ(Results("GameUtil.GetBundleVersionInfo()"), c.results) << (c.file ? c.file : "none");
    }
}

TEST_F(GameUtilUpdate, VersionFilesWithoutTheirAttributesOrChildrenRaise)
{
    // Each row has a single defect, so the message must name that file and that element or
    // attribute. Only the bundle version tolerates an absent file, as the test above shows; the
    // other two files must be readable, and their null rows expect "cannot be read".
    const struct
    {
        const char* file;
        const char* text; // null: no file
        const char* call;
        const char* error;
    } kCases[] = {
        {"boundleversioninfo.xml", R"(<info boundle_version_code="1"/>)", "GetBundleVersionInfo",
         "boundleversioninfo.xml: the element \"info\" has no attribute \"boundle_version\""},
        {"boundleversioninfo.xml", R"(<info boundle_version="1"/>)", "GetBundleVersionInfo",
         "boundleversioninfo.xml: the element \"info\" has no attribute \"boundle_version_code\""},
        {"boundleversioninfo.xml", "<info", "GetBundleVersionInfo",
         "boundleversioninfo.xml is not well-formed"},
        {"config/local_version.xml", nullptr, "GetProgramCurrentVersionInfo",
         "config/local_version.xml cannot be read"},
        {"config/local_version.xml", R"(<v><description name="n" content="c"/></v>)",
         "GetProgramCurrentVersionInfo",
         "config/local_version.xml: the element \"v\" has no attribute \"value\""},
        {"config/local_version.xml", R"(<v value="1"/>)", "GetProgramCurrentVersionInfo",
         "config/local_version.xml: the element \"v\" has no child \"description\""},
        {"config/local_version.xml", R"(<v value="1"><description content="c"/></v>)",
         "GetProgramCurrentVersionInfo",
         "config/local_version.xml: the element \"description\" has no attribute \"name\""},
        {"config/local_version.xml", R"(<v value="1"><description name="n"/></v>)",
         "GetProgramCurrentVersionInfo",
         "config/local_version.xml: the element \"description\" has no attribute \"content\""},
        {"res_base/res_base_version.xml", nullptr, "GetBaseLocalResourceVersion",
         "res_base/res_base_version.xml cannot be read"},
        {"res_base/res_base_version.xml", "<res_base/>", "GetBaseLocalResourceVersion",
         "res_base/res_base_version.xml: the element \"res_base\" has no attribute \"value\""},
    };
    for (const auto& c : kCases)
    {
        // Removed even when the row writes its own text, because a null row must not find what an
        // earlier row left under the same name.
        fs::remove(m_root / "Data/StreamingAssets" / c.file);
        if (c.text != nullptr)
            WriteStreamingAsset(c.file, c.text);
        const std::string result = Results(std::string("GameUtil.") + c.call + "()");
        // These errors arrive with the "error: " prefix of the helper in front and a stack
        // traceback behind, so the message is searched for and the traceback is checked
        // separately.
        EXPECT_THAT(result, HasSubstr(c.error)) << c.call;
        EXPECT_THAT(result, HasSubstr("stack traceback")) << c.call;
    }
}

TEST_F(GameUtilUpdate, VersionFilesAreReadAsText)
{
    // The leading zero of "0100" would be lost if the value went through a number, and "&amp;"
    // must come back as a plain "&".
    WriteStreamingAsset("config/local_version.xml",
                        R"(<v value="0100"><description name="1.0.0" content="first &amp; best"/></v>)");
    WriteStreamingAsset("res_base/res_base_version.xml", R"(<res_base value="12"/>)");
    EXPECT_EQ(Results("GameUtil.GetProgramCurrentVersionInfo()"), "0100,1.0.0,first & best");
    EXPECT_EQ(Results("GameUtil.GetBaseLocalResourceVersion()"), "12");
    // math.type gives nil for anything that is not a number, so the 12 above is a string in Lua.
    EXPECT_EQ(Results("math.type(GameUtil.GetBaseLocalResourceVersion())"), "nil");
    // Without a local version the patcher falls back to the base version.
    SetPatcherLocalVersion(-1);
    // With -1 for an unknown version, the plain reader answers 0, while the second reader goes on
    // to the base file written above and answers 12.
    EXPECT_EQ(Results("GameUtil.GetLocalResourceVersion()"), "0");
    EXPECT_EQ(Results("GameUtil.GetLocalorBaseResourceVersion()"), "12");
    // A known local version wins over the base version, so both readers answer 7 although the base
    // file still says 12.
    SetPatcherLocalVersion(7);
    EXPECT_EQ(Results("GameUtil.GetLocalResourceVersion()"), "7");
    EXPECT_EQ(Results("GameUtil.GetLocalorBaseResourceVersion()"), "7");
}

// The second reader asks the patcher again, with the local configuration,
// only in offline play and only when it knows no version.
TEST_F(GameUtilUpdate, TheSecondLocalVersionReaderFallsBackOnlyOffline)
{
    // The state file says version 5, which differs from each configured value. An answer of "5"
    // can therefore come only from asking again with the local configuration, which reads this
    // file.
    const fs::path assets = m_entry->GetAssetPath(false, false);
    fs::create_directories(assets / "patcher");
    std::ofstream(assets / PatcherEngine::kStateFile) << "ktpatch 1\nversion 5\n";
    struct Case
    {
        int configured;
        bool offline;
        const char* expected;
    };
    const Case kCases[] = {
        {-1, false, "0"}, // online: the patcher's answer, its configuration kept
        {-1, true, "5"},  // offline: asked again with the local configuration
        {7, true, "7"},   // a known version is not asked again
    };
    for (const Case& c : kCases)
    {
        // Set anew in each round, because the fallback does away with the configuration. For the
        // row {-1, true} the second reader answers "5", and the plain reader asked afterwards
        // answers "0". In the other rows nothing is replaced, so both readers agree: "0" for the
        // first and "7" for the last.
        SetPatcherLocalVersion(c.configured);
        GameUpdateManager::Instance().SetbOfflinePlay(c.offline);
        EXPECT_EQ(Results("GameUtil.GetLocalResourceVersion2()"), c.expected) << c.offline;
        // Only the fallback replaces (and releases) the configuration.
        EXPECT_EQ(Results("GameUtil.GetLocalResourceVersion()"),
                  c.configured == -1 && c.offline ? "0" : c.expected)
            << c.offline;
    }
    // The offline setting sits in a shared instance, so it is put back instead of being left on.
    GameUpdateManager::Instance().SetbOfflinePlay(false);
}

TEST_F(GameUtilUpdate, TheBuildInformationIsEmptyWithoutItsFile)
{
    // next gives nil only for an empty table. Together with the type this shows that a missing
    // file yields a table without entries, not nil, so scripts can index the result without a
    // check.
    EXPECT_EQ(Results("type(GameUtil.GetBuildSvnInfo()), next(GameUtil.GetBuildSvnInfo())"), "table,nil");
}

TEST_F(GameUtilUpdate, TheBuildInformationIsATableOfItsNumbersAndLocation)
{
    WriteStreamingAsset("buildsvninfo.xml",
                        R"(<info client="120" lua="x" art="7"><svn_url path="svn://host/a/b"/></info>)");
    // The table is kept in a global so that the checks below look into one and the same result.
    EXPECT_EQ(Run("t = GameUtil.GetBuildSvnInfo()"), "ok");
    EXPECT_EQ(Eval("t.clientSvnRevision"), "120");
    // The revisions are real integers, not text like the versions of the other files.
    EXPECT_EQ(Eval("math.type(t.artSvnRevision)"), "integer");
    // "x" is no number, so its key is left out; the entries beside it are still filled.
    EXPECT_EQ(Eval("t.luaSvnRevision"), "nil");
    EXPECT_EQ(Eval("t.SvnUrl"), "svn://host/a/b");
}

TEST_F(GameUtilUpdate, PathsModesAndCapabilityFlags)
{
    EXPECT_EQ(Results("GameUtil.GetAssetsPath()"), m_entry->AssetsPath());
    EXPECT_EQ(Results("GameUtil.GetAssetsPathEx(false, false)"), m_entry->GetAssetPath(false, false));
    EXPECT_EQ(Results("GameUtil.GetAssetsPathEx(true, false)"), m_entry->GetAssetPath(true, false));
    EXPECT_EQ(Results("GameUtil.GetAssetsPathEx(false, true)"), m_entry->GetAssetPath(false, true));
    // The two modes exclude each other. Each works alone, as the lines above show, and asking for
    // both raises an error.
    EXPECT_THAT(Results("GameUtil.GetAssetsPathEx(true, true)"),
                HasSubstr("bUsePrologueRes and previewMode can not be set at the same time"));
    EXPECT_EQ(
        Results("GameUtil.get_verionFlag_ExtraceResBaseFixed(), GameUtil.get_verionFlag_AfterXCode10(), "
                "GameUtil.get_versionFlag_BeHurtMsgAddSkillId()"),
        "true,true,true");
    // What the entry component says depends on its configuration, so the expected text is built
    // from its answers and not written down as constants.
    EXPECT_EQ(Results("GameUtil.IsForceGuest(), GameUtil.IsEvaluation(), GameUtil.IsOfflineInResUpdated()"),
              std::string(m_entry->IsForceGuest() ? "true" : "false") + "," +
                  (m_entry->IsEvaluation() ? "true" : "false") + "," +
                  (GameUpdateManager::Instance().bOfflinePlay() ? "true" : "false"));
    EXPECT_EQ(Results("GameUtil.IsNoResourceUpdate()"), m_entry->IsNoResourceUpdate() ? "true" : "false");
    // The fields are changed after the start and the functions must follow at once, so their
    // answers are not fixed when the game starts.
    m_entry->m_ForceGuest = true;
    m_entry->m_ForceEvaluation = true;
    EXPECT_EQ(Results("GameUtil.IsForceGuest(), GameUtil.IsEvaluation()"), "true,true");
    // The setting is inverted rather than set to true, so the answer has to change whatever it was
    // before.
    GameUpdateManager::Instance().SetbOfflinePlay(!GameUpdateManager::Instance().bOfflinePlay());
    EXPECT_EQ(Results("GameUtil.IsOfflineInResUpdated()"),
              GameUpdateManager::Instance().bOfflinePlay() ? "true" : "false");
    EXPECT_EQ(Results("GameUtil.GetSpecialRegion()"), "");
    // The length operator raises an error on nil, so "0" also proves that a table comes back.
    EXPECT_EQ(Results("#GameUtil.GetUpdateAddresses()"), "0");
}

TEST_F(GameUtilUpdate, TheDirectoryTextsAreTheClientsOrNil)
{
    // The start of the game may already have left texts behind, so the test begins from a cleared
    // state.
    VEXO::DirClient::ClearInfo();
    EXPECT_EQ(Results("GameUtil.GetServerList(), GameUtil.GetDirVersion(), GameUtil.GetDirVersionList()"),
              "nil,nil,nil");
    // The texts are passed as version, version list and server list, but read back with the server
    // list first. Since all three differ, a getter that returned the wrong one would show.
    VEXO::DirClient::OverrideInfo(std::string("<version/>"), std::string("ktpatch 1"),
                                  std::string("<servers/>"));
    EXPECT_EQ(Results("GameUtil.GetServerList(), GameUtil.GetDirVersion(), GameUtil.GetDirVersionList()"),
              "<servers/>,<version/>,ktpatch 1");
}

TEST_F(GameUtilUpdate, TheRefreshCallsAFunctionOnceWithTheOutcomeAndIgnoresOtherValues)
{
    // No directory server is configured: the pass ends without information.
    ASSERT_EQ(Run("calls = {} function f(...) calls[#calls + 1] = table.pack(...) end"
                  " GameUtil.RefreshDirInfo(f) GameUtil.RefreshDirInfo(42) GameUtil.RefreshDirInfo()"),
              "ok");
    // The function f appends its packed arguments to "calls", so the length counts the calls and n
    // the arguments. The number 42 and the missing argument were accepted without an error and
    // must not add a call.
    ASSERT_TRUE(RunFramesUntil([&] { return Eval("#calls") == "1"; })) << LogText();
    // The passes started without a function may end later than the first one, so a few more frames
    // run before the count is checked again.
    RunFrames(5);
    EXPECT_EQ(Eval("#calls"), "1");
    EXPECT_EQ(Eval("calls[1].n"), "1");
    EXPECT_EQ(Eval("calls[1][1]"), "false");
    // The debug copies of the three texts stand for the server's answer.
    const fs::path dir = fs::path(m_entry->AssetsPath()) / "dir";
    // All three files are written before the next refresh, whose outcome must then be true; the
    // earlier pass without them ended with false.
    fs::create_directories(dir);
    std::ofstream(dir / "version.xml") << "<version/>";
    std::ofstream(dir / "version.txt") << "ktpatch 1";
    std::ofstream(dir / "serverlist.xml") << "<servers/>";
    ASSERT_EQ(Run("GameUtil.RefreshDirInfo(f)"), "ok");
    ASSERT_TRUE(RunFramesUntil([&] { return Eval("#calls") == "2"; })) << LogText();
    EXPECT_EQ(Eval("calls[2][1]"), "true");
    EXPECT_EQ(Results("GameUtil.GetDirVersion()"), "<version/>");
    // Up to here no pass may have logged an error, including the two without a usable function.
    // This has to be checked before the next call, which causes an error on purpose.
    EXPECT_TRUE(Messages(Ostrel::LogType::Error).empty()) << LogText();
    // A failing callback is logged; the routine ends all the same.
    ASSERT_EQ(Run("GameUtil.RefreshDirInfo(function() error('refresh boom') end)"), "ok");
    ASSERT_TRUE(RunFramesUntil(
        [&] {
            return Logged(Ostrel::LogType::Error, {"LuaError: ", "refresh boom"});
        }))
        << LogText();
}

TEST_F(GameUtilUpdate, TheBackgroundDialogIsAHandleWhileItExists)
{
    // A dialog may exist from the start of the game, so it is removed first to make the nil below
    // certain.
    GameUpdateManager::Instance().DestroyBackgroundDialog();
    EXPECT_EQ(Results("GameUtil.GetGameUpdateBackgroundDialog()"), "nil");
    Ostrel::SceneObject* dialog = nullptr;
    GameUpdateManager::Instance().CreateBackgroundDialog();
    dialog = GameUpdateManager::Instance().GetBackgroundDialog();
    ASSERT_NE(dialog, nullptr);
    // Reading the name through the handle and comparing it with the C++ object shows that the
    // handle leads to this very dialog.
    EXPECT_EQ(Results("GameUtil.GetGameUpdateBackgroundDialog().name"), dialog->Name());
    EXPECT_EQ(Run("GameUtil.DestroyGameUpdateBackgroundDialog()"), "ok");
    // A frame passes before the next look, so the check holds even if the destruction takes effect
    // only at the end of the frame.
    RunFrames(1);
    EXPECT_EQ(Results("GameUtil.GetGameUpdateBackgroundDialog()"), "nil");
}

TEST_F(GameUtilUpdate, AScenePackIsAppliedOnTheStageThreadAndPolled)
{
    // The script runs on the stage thread while the test reads and sets these values, so both must
    // be atomic.
    std::atomic<bool> release{false};
    std::atomic<int> stages{0};
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string& stage)
        {
            ++stages;
            EXPECT_EQ(stage, "localsceneupdate");
            // The progress is reported the way the engine does it, through the registered
            // callback, so the 0.5 seen from Lua has travelled the whole path.
            PatcherEngine::Instance().Callbacks().setTotalProgress.load()(0.5);
            // Holding the stage open is what lets the test observe a running application; without
            // it the stage could be over before the first poll.
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return static_cast<std::int32_t>(Patcher::ErrorCode::Cancel);
        });
    EXPECT_THAT(Run("GameUtil.ApplyScenePack({})"), HasSubstr("ApplyScenePack: param 1 must be string"));
    EXPECT_EQ(Run("GameUtil.ApplyScenePack('packs/scene_3')"), "ok");
    // While the stage is held, the pair reads as half done with result 0. Waiting for it also
    // makes sure that the stage has really begun before the second application is tried.
    ASSERT_TRUE(RunFramesUntil([&] { return Results("GameUtil.GetApplyScenePackProgress()") == "0.5,0"; }));
    // A second application while the first runs starts nothing.
    EXPECT_EQ(Run("GameUtil.ApplyScenePack('packs/scene_4')"), "ok");
    release.store(true);
    ASSERT_TRUE(RunFramesUntil([&] { return !Patcher::instance().isBusy(); }));
    // Counted only after the patcher is no longer busy. The refused pack never reached the script,
    // or the count would be 2.
    EXPECT_EQ(stages.load(), 1);
    EXPECT_EQ(Results("math.type(select(2, GameUtil.GetApplyScenePackProgress()))"), "integer");
    // The refused start reset the progress and counts as the failure of the
    // stage asked for.
    EXPECT_EQ(Results("GameUtil.GetApplyScenePackProgress()"), "0.0,1");
    // A new application resets progress and result first.
    release.store(false);
    // The release flag has been lowered again before this point; left raised from the first run,
    // it would let the new stage end at once, and the check on the reset values could come too
    // late.
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string&)
        {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return static_cast<std::int32_t>(Patcher::ErrorCode::Restart);
        });
    EXPECT_EQ(Run("GameUtil.ApplyScenePack('packs/scene_5')"), "ok");
    // Read while the stage is still held, so the result 1 of the refused start must already be
    // gone. This script reports no progress, so that value stays at 0.0 to the end.
    EXPECT_EQ(Results("GameUtil.GetApplyScenePackProgress()"), "0.0,0");
    release.store(true);
    ASSERT_TRUE(RunFramesUntil([&] { return !Patcher::instance().isBusy(); }));
    // Restart reaches Lua as 3, distinct from the 1 of the refused start, so scripts can tell the
    // outcomes apart by number.
    EXPECT_EQ(Results("GameUtil.GetApplyScenePackProgress()"), "0.0,3");
}

} // namespace
