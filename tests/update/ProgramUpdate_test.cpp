// The program stage: the decision table (skipped, required, optional,
// declined, the ignored version within and after three days, nothing newer,
// the evaluation skip), the preview confirmation, the launcher's temporary
// folder, and the update methods ("open_url" accepted and refused, "msg",
// the store methods' least forms, an unknown method).
#include "update/UpdateFixture.h"

#include "update/ProgramUpdate.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <set>

namespace
{

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using UpdateTesting::UpdateFixture;
using Retcode = ProgramUpdateRetcode;
using Answer = UpdateDialogs::MessageBoxResult;

// Runs the program-update stage frame by frame against recorded dialogs and checks what it asks,
// what it returns, which declined version it stores and which installers it leaves. A test first
// writes the client's own version, then puts a version description into ProgramUpdate, starts the
// routine and answers its boxes between frames. ProgramUpdate, the dialogs and GameUpdateManager
// are shared state, so a looping test resets what the case before left. The later tests call the
// update methods directly, without the decision before them. This clock gives seconds since the
// epoch, the scale the stored ignore_time is judged on.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class ProgramStageTest : public UpdateFixture
{
protected:
    // The static state is cleared after the write so that the version is read from the new file.
    // The tests call this before SetVersion and before they set other static members.
    void SetOwnVersion(int own)
    {
        WriteStreamingAsset("config/local_version.xml", "<local_version value=\"" + std::to_string(own) +
                                                            "\"><description name=\"n\" content=\"c\"/>"
                                                            "</local_version>");
        ProgramUpdate::ClearStaticState();
    }
    // Stands in for a fetched version description by setting the static member itself. The minimum
    // resource version is the text 7, which the decision table expects back as the number 7. The
    // default method holds the client, which lets a test tell a started update from a finished
    // stage.
    static void SetVersion(int newest, int compatible, std::string method = "msg",
                           std::string url = "«please update»")
    {
        ProgramUpdate::VersionParam param;
        param.newestVersion = newest;
        param.newestVersionShowName = "v" + std::to_string(newest);
        param.newestVersionContent = "«news»";
        param.compatibleVersion = compatible;
        param.minimumResourceVersion = "7";
        param.updateMethod = std::move(method);
        param.updateUrl = std::move(url);
        ProgramUpdate::m_versionParam = param;
    }
    // Declined at the given time.
    void WriteIgnored(int value, double ignoreTime)
    {
        // The record is written by hand because SetIgnoredProgramVersion takes no time, and the
        // cases need declines that lie in the past.
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.3f", ignoreTime);
        WriteFile(ProgramUpdate::GetIgnoredProgramVersionPath(), "<ignored_program_version value=\"" +
                                                                     std::to_string(value) +
                                                                     "\" ignore_time=\"" + seconds + "\"/>");
    }
    fs::path TempDir() const { return ProgramUpdate::makeLauncherTempDir(); }
    // Leaves five entries, four files and an empty folder. With 101 as the newest version, the two
    // whose names begin with installer_101 are the ones an offered update keeps.
    void FillTempDir()
    {
        for (const char* name : {"installer_100", "installer_101", "installer_101.fp", "notes.txt"})
            WriteFile(TempDir() / name, "x");
        fs::create_directories(TempDir() / "empty");
    }
    std::set<std::string> TempDirFiles() const
    {
        std::set<std::string> names;
        // With an error code a missing folder gives the end iterator, so a removed folder and an
        // empty one both read as no names.
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(TempDir(), ec))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Starts the stage on its own object; the test ends a routine that
    // waits forever by destroying the object.
    Ostrel::RoutineHandle Start(bool skip, std::shared_ptr<GameUpdateManager::ProgramResult> result)
    {
        m_runner = MakeRecorder("stage");
        return m_runner->StartRoutine(ProgramUpdate::UpdateCoroutine(nullptr, skip, std::move(result)));
    }
    void StopRunner()
    {
        if (m_runner != nullptr)
            Ostrel::Object::Destroy(m_runner->GetSceneObject());
        m_runner = nullptr;
        RunFrames(1);
    }

    EngineTesting::Recorder* m_runner = nullptr;
};

TEST_F(ProgramStageTest, DecisionTable)
{
    enum class Ignored
    {
        None,
        Recent, // declined a day ago
        Old,    // declined three days and a second ago
    };
    struct Case
    {
        const char* name;
        // The own version is set against both others: 89 is below the compatible 90, so the update
        // is required; 100 lies between 90 and 101, so it is optional; 101 equals the newest, so
        // nothing is offered.
        int own, newest, compatible;
        bool skip;
        Ignored ignoredWhen;
        // A recent decline silences the box while it is above the own version: 101 does so at 100,
        // even when 102 is out, but a decline of 100 does not. A required update ignores it
        // altogether.
        int ignored;
        Answer answer;    // None: no box is expected
        bool canSkip;     // the box offers a cancel
        Retcode result;   // once the stage ended, or while it waits on the method
        bool ended;       // false: the "msg" method holds the client
        // -1 stands for no usable record. A decline stores the newest version; a taken update
        // leaves the record as it was.
        int ignoredAfter; // GetIgnoredProgramVersion at the end
        std::set<std::string> kept;
    };
    const std::set<std::string> all = {"installer_100", "installer_101", "installer_101.fp", "notes.txt",
                                       "empty"};
    // Once an update is offered the files of the newest version stay and the rest goes; the rows
    // without an offer expect the folder emptied.
    const std::set<std::string> newestOnly = {"installer_101", "installer_101.fp"};
    const Case cases[] = {
        {"skipped",
         80,
         101,
         90,
         true,
         Ignored::None,
         0,
         Answer::None,
         false,
         Retcode::NotSuccess,
         true,
         -1,
         {}},
        {"nothing newer",
         101,
         101,
         90,
         false,
         Ignored::None,
         0,
         Answer::None,
         false,
         Retcode::NotSuccess,
         true,
         -1,
         {}},
        {"required, taken", 89, 101, 90, false, Ignored::None, 0, Answer::YES, false, Retcode::Success, false,
         -1, newestOnly},
        {"required although declined recently", 89, 101, 90, false, Ignored::Recent, 101, Answer::YES, false,
         Retcode::Success, false, 101, newestOnly},
        {"optional, declined", 100, 101, 90, false, Ignored::None, 0, Answer::CANCEL, true, Retcode::Success,
         true, 101, newestOnly},
        {"optional, taken", 100, 101, 90, false, Ignored::None, 0, Answer::OK, true, Retcode::Success, false,
         -1, newestOnly},
        {"declined within three days",
         100,
         101,
         90,
         false,
         Ignored::Recent,
         101,
         Answer::None,
         false,
         Retcode::NotSuccess,
         true,
         101,
         {}},
        {"declined a lower version, newer one out",
         100,
         102,
         90,
         false,
         Ignored::Recent,
         101,
         Answer::None,
         false,
         Retcode::NotSuccess,
         true,
         101,
         {}},
        {"declined more than three days ago", 100, 101, 90, false, Ignored::Old, 101, Answer::CANCEL, true,
         Retcode::Success, true, 101, newestOnly},
        {"declined the own version", 100, 101, 90, false, Ignored::Recent, 100, Answer::CANCEL, true,
         Retcode::Success, true, 101, newestOnly},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetOwnVersion(c.own);
        SetVersion(c.newest, c.compatible);
        fs::remove(ProgramUpdate::GetIgnoredProgramVersionPath());
        if (c.ignoredWhen == Ignored::Recent)
            WriteIgnored(c.ignored, Now() - 86400);
        // The clock runs on until the stage reads the record, which makes it older still, so one
        // second past the limit is enough.
        if (c.ignoredWhen == Ignored::Old)
            WriteIgnored(c.ignored, Now() - ProgramUpdate::kIgnoreSeconds - 1);
        FillTempDir();
        m_dialogs->calls.clear();

        const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
        // No row expects Retry, so a result the stage failed to set shows up.
        result->value_0 = Retcode::Retry;
        const Ostrel::RoutineHandle run = Start(c.skip, result);
        RunFrames(2);
        if (c.answer != Answer::None)
        {
            ASSERT_THAT(m_dialogs->calls,
                        ElementsAre("Choose newest version is v" + std::to_string(c.newest) + " | «news»" +
                                    (c.canSkip ? " | can skip" : "")));
            m_dialogs->Answer(c.answer);
            RunFrames(3);
        }
        else
        {
            EXPECT_TRUE(m_dialogs->calls.empty());
        }
        EXPECT_EQ(run.IsRunning(), !c.ended);
        // A stage held by its method reports NotSuccess; the row's own result is compared just
        // where the stage has ended. A declined optional update ends as Success.
        EXPECT_EQ(result->value_0, c.ended ? c.result : Retcode::NotSuccess);
        if (!c.ended)
        {
            EXPECT_EQ(m_dialogs->calls.back(), "Pop 0 «please update»")
                << "the \"msg\" method holds the client";
        }
        EXPECT_EQ(ProgramUpdate::GetIgnoredProgramVersion(), c.ignoredAfter);
        EXPECT_EQ(TempDirFiles(), c.kept);
        // The minimum version reaches the manager in every row, the skipped one included.
        EXPECT_EQ(GameUpdateManager::Instance().MinimumResourceVersion().ver, 7);
        StopRunner();
        fs::remove_all(TempDir());
    }
}

// An own version of 80 under a compatible 90 would otherwise be a required update. Here one frame
// is enough to end the stage, the five entries stay and the manager gets no minimum version, so
// the evaluation check comes before those steps.
TEST_F(ProgramStageTest, EvaluationBuildWithoutUpdatesSkipsAndTouchesNothing)
{
    SetOwnVersion(80);
    SetVersion(101, 90);
    ProgramUpdate::m_isEvaluation = true;
    FillTempDir();
    const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
    const Ostrel::RoutineHandle run = Start(false, result);
    RunFrames(1);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(result->value_0, Retcode::Skip);
    EXPECT_TRUE(m_dialogs->calls.empty());
    EXPECT_EQ(TempDirFiles().size(), 5u);
    EXPECT_FALSE(GameUpdateManager::Instance().MinimumResourceVersion().IsValid());
}

TEST_F(ProgramStageTest, IgnoredVersionFileThatCannotBeUsedIgnoresNothing)
{
    // The current time keeps the rows that use it valid apart from the one defect they carry, so
    // an expired decline cannot be the reason for the -1.
    const std::string now = std::to_string(Now());
    const std::string cases[] = {
        "",
        "<ignored_program_version value=\"101\"",
        "<ignored_program_version value=\"101\"/>",
        "<ignored_program_version ignore_time=\"" + now + "\"/>",
        "<ignored_program_version value=\"x101\" ignore_time=\"" + now + "\"/>",
        "<ignored_program_version value=\"101\" ignore_time=\"soon\"/>",
    };
    for (const std::string& text : cases)
    {
        WriteFile(ProgramUpdate::GetIgnoredProgramVersionPath(), text);
        EXPECT_EQ(ProgramUpdate::GetIgnoredProgramVersion(), -1) << text;
    }
    fs::remove_all(m_root / "assets/userdata");
    EXPECT_EQ(ProgramUpdate::GetIgnoredProgramVersion(), -1);
    // A plain file where the folder belongs: the write is dropped.
    WriteFile(m_root / "assets/userdata", "not a folder");
    ProgramUpdate::SetIgnoredProgramVersion(101);
    EXPECT_EQ(ProgramUpdate::GetIgnoredProgramVersion(), -1);
    fs::remove(m_root / "assets/userdata");
    // With the obstacle gone the same call makes the folder and stores the version.
    ProgramUpdate::SetIgnoredProgramVersion(101);
    EXPECT_EQ(ProgramUpdate::GetIgnoredProgramVersion(), 101);
}

TEST_F(ProgramStageTest, PreviewVersionIsConfirmedAndNoGoesBackToTheChoice)
{
    SetOwnVersion(100);
    SetVersion(101, 90);
    // The preview version equals the newest one and the host is in preview mode; with both, YES
    // opens a second box before the method runs.
    ProgramUpdate::m_versionParam->previewVersion = 101;
    m_host->previewMode = true;
    const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
    const Ostrel::RoutineHandle run = Start(false, result);
    RunFrames(2);
    // Frames have to pass between answers, as the next box opens only when the routine goes on.
    // The order is YES to the choice, NO to the confirmation, then YES to both.
    m_dialogs->Answer(Answer::YES);
    RunFrames(2);
    m_dialogs->Answer(Answer::NO);
    RunFrames(2);
    m_dialogs->Answer(Answer::YES);
    RunFrames(2);
    m_dialogs->Answer(Answer::YES);
    RunFrames(3);
    const std::string choose = "Choose newest version is v101 | «news» | can skip";
    const std::string confirm = "Pop 2 will update to preview specified version, confirm updating ?";
    EXPECT_THAT(m_dialogs->calls, ElementsAre(choose, confirm, choose, confirm, "Pop 0 «please update»"));
    EXPECT_TRUE(run.IsRunning());
    StopRunner();
}

TEST_F(ProgramStageTest, RefusedOpenUrlStopsOnUpdateFailed)
{
    struct Case
    {
        const char* url;
        bool opened;
    };
    // The scheme decides, in either letter case: http and https are opened, the others are refused
    // before anything reaches the platform.
    const Case cases[] = {{"https://example.invalid/update", true},
                          {"HTTP://example.invalid/update", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"market://details?id=x", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        SetOwnVersion(100);
        // A compatible version of 101 over the own 100 makes the update required, so a single YES
        // leads straight to the method.
        SetVersion(101, 101, "open_url", c.url);
        ServiceRecorder::Clear();
        m_dialogs->calls.clear();
        const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
        const Ostrel::RoutineHandle run = Start(false, result);
        RunFrames(2);
        m_dialogs->Answer(Answer::YES);
        RunFrames(3);
        const std::vector<ServiceCall> opened = ServiceRecorder::Calls("Application");
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
        if (c.opened)
        {
            EXPECT_EQ(opened[0].name, "OpenURL");
            EXPECT_THAT(opened[0].args, ElementsAre(c.url));
        }
        EXPECT_EQ(m_dialogs->calls.back(),
                  c.opened ? "Pop 0 waiting for finish update" : "Pop 0 update failed");
        EXPECT_EQ(result->value_0, c.opened ? Retcode::NotSuccess : Retcode::Fail);
        EXPECT_TRUE(run.IsRunning()) << "both wait forever";
        StopRunner();
    }
}

class UpdateMethodTest : public ProgramStageTest
{
protected:
    // For msg the address field carries the text to show; the store methods and the unknown ones
    // run with it empty.
    static ProgramUpdate::VersionParam Param(std::string method, std::string url = "")
    {
        ProgramUpdate::VersionParam param;
        param.newestVersion = 101;
        param.updateMethod = std::move(method);
        param.updateUrl = std::move(url);
        return param;
    }
};

TEST_F(UpdateMethodTest, MessageIsShownUntranslatedAndHoldsTheClient)
{
    const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
    result->value_0 = Retcode::Retry;
    Ostrel::RoutineHandle run = MakeRecorder("m")->StartRoutine(
        ProgramUpdate::UpdateProgram(Param("msg", "update failed"), nullptr, result));
    RunFrames(3);
    EXPECT_THAT(m_dialogs->calls, ElementsAre("Pop 0 update failed"));
    EXPECT_THAT(ReportedStops(), ElementsAre("update failed")) << "the update has stopped";
    EXPECT_EQ(result->value_0, Retcode::NotSuccess);
    EXPECT_TRUE(run.IsRunning());
}

TEST_F(UpdateMethodTest, StoreMethodsEndWithoutUpdating)
{
    for (const char* method : {"nhb", "pop_nhb"})
    {
        const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
        result->value_0 = Retcode::Retry;
        Ostrel::Routine routine = ProgramUpdate::UpdateProgram(Param(method), nullptr, result);
        // The routine is driven by hand with no engine frames; it has to end on its own, as a
        // method that waited would keep this loop running.
        while (routine.MoveNext())
        {
        }
        EXPECT_EQ(result->value_0, Retcode::NotSuccess) << method;
    }
}

TEST_F(UpdateMethodTest, UnknownMethodThrows)
{
    const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
    for (const char* method : {"", "Install", "store"})
    {
        // The throw is expected from the first MoveNext and not from building the routine, which
        // stands outside the try. Install with a capital shows that the method names are
        // case-sensitive.
        Ostrel::Routine routine = ProgramUpdate::UpdateProgram(Param(method), nullptr, result);
        try
        {
            routine.MoveNext();
            ADD_FAILURE() << "no throw for " << method;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), std::string("unsupported program_update method: ") + method);
        }
    }
}

TEST_F(UpdateMethodTest, InstallOnAnUnsupportedPlatformFailsAfterTelling)
{
    const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
    Ostrel::RoutineHandle run = MakeRecorder("m")->StartRoutine(
        ProgramUpdate::UpdateProgram(Param("install", "http://127.0.0.1:1/i"), nullptr, result));
    RunFrames(2);
    EXPECT_THAT(m_dialogs->calls, ElementsAre("Pop 1 auto update not supported, please update manually"));
    EXPECT_EQ(GameUpdateManager::Instance().CurrentStatus(), "auto update not supported");
    // The routine waits on the box: it ends with Fail after the OK, unlike msg, which stays open.
    m_dialogs->Answer(Answer::OK);
    RunFrames(2);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(result->value_0, Retcode::Fail);
}

} // namespace
