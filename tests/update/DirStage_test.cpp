// The directory stage against the tests' own directory server: the tries
// (6 s, then 3 s of real time per address, on the manual clock), their log
// lines and telemetry probes, the success, a link that the server closes or
// refuses (no wait for the time-out), the debug files that stand in for the
// server's texts, offline play, a version description the client cannot use
// (a reported stop), and the preview servers.
#include "update/UpdateFixture.h"

#include "platform/engine/Time.h"
#include "support/GameServer.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using UpdateTesting::UpdateFixture;
using Event = GameUpdateManager::UpdateViewEventType;

// The pieces join without line breaks, so the text can be passed as one server argument and
// compared whole with the logged line. Tests recognise it by version 120, url "hello", name "1.2"
// and project "demo".
constexpr const char* kVersionXml =
    R"(<version value="120" compatible_version="100" minimum_resource_version="9" evaluation="true">)"
    R"(<update method="msg" url="hello"/><description name="1.2" content="notes"/>)"
    R"(<resource_update packprefix="pk" packext=".pk" project="demo"><address url="http://127.0.0.1/res/"/>)"
    R"(</resource_update></version>)";

// Keeps the events as plain numbers, which the matchers compare and print directly: 5 for the
// start of the refresh and 6 for its finish. Message boxes are passed on to the shared dialogs, so
// tests find them in m_dialogs and not here.
class EventView final : public GameUpdateManager::IUpdateView
{
public:
    void OnUIEvent(Event e) override { events.push_back(static_cast<int>(e)); }
    Ostrel::Routine PopMessageBox(std::string message, UpdateDialogs::MessageBoxType type,
                                  std::shared_ptr<UpdateDialogs::MessageBoxAnswer> result) override
    {
        return UpdateDialogs::Get().Pop(std::move(message), type, std::move(result));
    }
    std::vector<int> events;
};

class DirStageTest : public UpdateFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the lines below use its clock.
        UpdateFixture::SetUp();
        // Game time runs fast and the game clock is paused: neither may move
        // the time-outs, which count real time only.
        m_clock->SetFrameDelta(100.0f);
        Ostrel::Time::SetTimeScale(0.0f);
    }

    static std::string Address(const std::string& host, int port)
    {
        return "<address host=\"" + host + "\" port=\"" + std::to_string(port) + "\"/>";
    }

    // Every start gets a new view, so events from an earlier run in the same test do not mix in.
    // The routine runs up to its first wait inside this call: the start event can be checked
    // before any frame has run.
    void Start(bool previewMode = false)
    {
        m_view = std::make_shared<EventView>();
        m_run = MakeRecorder("dir")->StartRoutine(ProgramUpdate::GetDirInfoCoroutine(m_view, previewMode));
    }

    // Advances real time and runs one frame.
    void Advance(double seconds)
    {
        // Time moves before the frame, so the routine sees the new time in that very frame.
        m_clock->AdvanceRealTime(seconds);
        RunFrames(1);
    }

    // Runs frames until the stage ends or the wall-clock bound passes.
    void RunUntilDone()
    {
        // Measured on the system's clock, since the manual clock stands still here. The stage's
        // own time-outs therefore cannot fire in this loop, and only an answer, a closed link or a
        // local decision can end it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_run.IsRunning() && std::chrono::steady_clock::now() < deadline)
        {
            RunFrames(1);
            // A short sleep leaves the server time to answer over the socket instead of spinning
            // through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(m_run.IsRunning());
    }

    // Picks the stage's own warnings, in order. A try that fails leaves two lines, one for
    // connecting and one for the way it ended; a try that is answered leaves only the first.
    std::vector<std::string> Tries() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Warnings())
            if (line.starts_with("[dir] "))
                lines.push_back(line);
        return lines;
    }

    std::vector<std::string> Probes() const
    {
        std::vector<std::string> lines;
        // Lines starting with VmSet are left out, so what remains are the reports, pings and
        // traces tied to single tries.
        for (const std::string& line : Telemetry())
            if (!line.starts_with("VmSet"))
                lines.push_back(line);
        return lines;
    }

    // The list texts "list" and "servers" differ from what the directory server sends, so a test
    // can tell which source was used.
    void WriteDebugFiles(const std::string& folder, const std::string& version) const
    {
        const std::filesystem::path dir = m_root / "assets" / folder;
        WriteFile(dir / "version.xml", version);
        WriteFile(dir / "version.txt", "list");
        WriteFile(dir / "serverlist.xml", "servers");
    }

    std::shared_ptr<EventView> m_view;
    Ostrel::RoutineHandle m_run;
};

TEST_F(DirStageTest, TwoSilentAddressesAreTriedTwiceEachThenOfflinePlay)
{
    GameServer first("127.0.0.1", {"--fault", "silent"});
    GameServer second("127.0.0.1", {"--fault", "silent"});
    const std::string p1 = std::to_string(first.Port());
    const std::string p2 = std::to_string(second.Port());
    WriteUpdateEntry(Address("127.0.0.1", first.Port()) + Address("127.0.0.1", second.Port()));
    Start();
    EXPECT_THAT(m_view->events, ElementsAre(5)) << "DirRefreshStart";
    EXPECT_EQ(m_dialogs->calls, std::vector<std::string>{}) << "the view is the test's";

    const std::string timeout = "[dir] get dir info time out127.0.0.1";
    // Each try ends only once its time-out has passed; each but the last is
    // followed by the next try at once.
    const double limits[] = {6.0, 3.0, 6.0, 3.0};
    // The first connecting line is already logged before the loop. Each of the first three
    // time-outs adds its own line and the next connecting line, the last adds only its own: 1 + 3
    // * 2 + 1 = 8 lines.
    for (int i = 0; i < 4; ++i)
    {
        const std::size_t before = Tries().size();
        // Stops 0.01 s short of the limit, then goes 0.01 s past it. The next try counts from the
        // frame in which the previous one ended, so each limit is measured afresh.
        Advance(limits[i] - 0.01);
        EXPECT_EQ(Tries().size(), before) << "still waiting in try " << i + 1;
        Advance(0.02);
        EXPECT_EQ(Tries().size(), before + (i < 3 ? 2 : 1)) << "try " << i + 1 << " timed out";
    }
    RunFrames(1);
    EXPECT_FALSE(m_run.IsRunning());
    EXPECT_THAT(Tries(),
                ElementsAre("[dir] Connecting to dir server 127.0.0.1:" + p1 + ",tryTime:1", timeout,
                            "[dir] Connecting to dir server 127.0.0.1:" + p1 + ",tryTime:2", timeout,
                            "[dir] Connecting to dir server 127.0.0.1:" + p2 + ",tryTime:3", timeout,
                            "[dir] Connecting to dir server 127.0.0.1:" + p2 + ",tryTime:4", timeout));
    EXPECT_THAT(m_host->logFile, ElementsAre("[DIR] get dir info time out", "[DIR] get dir info time out",
                                             "[DIR] get dir info time out", "[DIR] get dir info time out"));
    // A timed-out try sends three probes: a report, a ping and a trace. The four tries together
    // make twelve, in the order of the tries.
    const auto timedOut = [](const std::string& port)
    {
        return std::vector<std::string>{"VmLogStepLogReport(20232, 127.0.0.1, " + port + ")",
                                        "VmLogPing(127.0.0.1, 30, 3000)", "VmLogTracert(127.0.0.1, 3000)"};
    };
    std::vector<std::string> expected;
    for (const std::string& port : {p1, p1, p2, p2})
        for (const std::string& line : timedOut(port))
            expected.push_back(line);
    EXPECT_EQ(Probes(), expected);

    EXPECT_TRUE(GameUpdateManager::Instance().bOfflinePlay());
    EXPECT_TRUE(m_host->noProgramUpdate);
    EXPECT_TRUE(m_host->noResourceUpdate);
    EXPECT_THAT(m_view->events, ElementsAre(5)) << "offline play ends without DirRefreshFinish";
    EXPECT_FALSE(ProgramUpdate::GetVersionParam());
}

TEST_F(DirStageTest, TheSecondAddressAnswersAfterTheFirstTimedOut)
{
    GameServer silent("127.0.0.1", {"--fault", "silent"});
    GameServer dir("127.0.0.1", {"--mode", "dir", "--version-text", kVersionXml});
    WriteUpdateEntry(Address("127.0.0.1", silent.Port()) + Address("127.0.0.1", dir.Port()));
    Start();
    // Two separate steps are needed, because the second try starts only in the frame that ends the
    // first. They pass the limits of 6 s and 3 s and leave the third try, at the second address,
    // waiting.
    Advance(6.5);
    Advance(3.5);
    RunUntilDone();

    const std::string port = std::to_string(dir.Port());
    EXPECT_EQ(Tries().back(), "[dir] Connecting to dir server 127.0.0.1:" + port + ",tryTime:3");
    const std::vector<std::string> probes = Probes();
    // Two timed-out tries give 2 * 3 = 6 probes, so indexes 6 and 7 belong to the try that was
    // answered. It sends a report with another number and a smaller ping, and no trace.
    ASSERT_EQ(probes.size(), 8u);
    EXPECT_EQ(probes[6], "VmLogStepLogReport(20231, 127.0.0.1, " + port + ")");
    EXPECT_EQ(probes[7], "VmLogPing(127.0.0.1, 5, 3000)");

    EXPECT_FALSE(GameUpdateManager::Instance().bOfflinePlay());
    EXPECT_THAT(m_view->events, ElementsAre(5, 6));
    ASSERT_TRUE(ProgramUpdate::GetVersionParam());
    EXPECT_EQ(ProgramUpdate::GetVersionParam()->newestVersion, 120);
    EXPECT_EQ(ProgramUpdate::GetVersionParam()->updateUrl, "hello");
    EXPECT_TRUE(ProgramUpdate::IsEvaluation());
    EXPECT_FALSE(ProgramUpdate::IsEvaluationUpdate());
    EXPECT_FALSE(ProgramUpdate::IsVelmoraEnabled());
    EXPECT_STREQ(PlatformConfig::GetResourceUpdateConfig().attribute("project").value(), "demo");
    EXPECT_EQ(m_host->logFile.back(), std::string("[versionxml] ") + kVersionXml);
}

TEST_F(DirStageTest, DebugFilesAloneDecideWithoutAddresses)
{
    // No update entry with an address is written, so the three files are the only source of an
    // answer.
    WriteDebugFiles("dir", kVersionXml);
    Start();
    RunUntilDone();
    EXPECT_THAT(Tries(), IsEmpty()) << "no request without an address";
    EXPECT_THAT(Probes(), IsEmpty());
    EXPECT_THAT(m_view->events, ElementsAre(5, 6));
    EXPECT_EQ(ProgramUpdate::GetVersionParam()->newestVersionShowName, "1.2");
    EXPECT_EQ(VEXO::DirClient::GetVersionList(), "list");
    EXPECT_EQ(VEXO::DirClient::GetServerList(), "servers");
}

TEST_F(DirStageTest, PreviewModeReadsThePreviewFilesAndServers)
{
    // The ordinary folder holds a text without a version and the ordinary server stays silent.
    // Using either would show, as a missing version 120 or as a stage that does not end.
    WriteDebugFiles("dir", "<not used/>");
    WriteDebugFiles("dir/preview", kVersionXml);
    GameServer normal("127.0.0.1", {"--fault", "silent"});
    WriteUpdateEntry(Address("127.0.0.1", normal.Port()) + "<preview/>");
    Start(true);
    RunUntilDone();
    EXPECT_TRUE(ProgramUpdate::HasPreviewDirServer());
    EXPECT_THAT(Tries(), IsEmpty()) << "the preview list has no address";
    EXPECT_EQ(ProgramUpdate::GetVersionParam()->newestVersion, 120);
}

TEST_F(DirStageTest, TheServerAnswerCountsAndTheDebugVersionTakesItsPlace)
{
    GameServer dir("127.0.0.1", {"--mode", "dir", "--version-text", "<broken"});
    WriteUpdateEntry(Address("127.0.0.1", dir.Port()));
    // Only this one file is written, not the full set, to show that each text is replaced
    // separately: the version comes from the file while the version list stays the server's.
    WriteFile(m_root / "assets/dir/version.xml", kVersionXml);
    Start();
    RunUntilDone();
    EXPECT_EQ(ProgramUpdate::GetVersionParam()->newestVersion, 120) << "the debug text, not the server's";
    EXPECT_EQ(VEXO::DirClient::GetVersionList(), "1.0;0.9") << "the server's, no debug file";
}

// A loopback port that nothing listens on.
int ClosedPort()
{
    // The zeroed address has port 0, so bind lets the system choose a free port and getsockname
    // reads it back. The socket never listens and is closed before returning, so a connection to
    // that port is refused.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    close(listener);
    return ntohs(address.sin_port);
}

TEST_F(DirStageTest, ALinkTheServerClosesOrRefusesEndsItsTryAtOnce)
{
    GameServer closing("127.0.0.1", {"--fault", "close-early"});
    // The first port accepts and then closes, the second refuses outright. The stage must treat
    // both alike, with the same two tries and the same log lines.
    for (const int port : {closing.Port(), ClosedPort()})
    {
        const std::string endpoint = "127.0.0.1:" + std::to_string(port);
        // Both passes share one fixture, so the logs are emptied to keep the first pass out of the
        // second one's exact lists.
        m_host->logFile.clear();
        m_logs.clear();
        WriteUpdateEntry(Address("127.0.0.1", port));
        // No real time passes: only the closed link can end the tries.
        Start();
        RunUntilDone();
        const std::string closed =
            "[dir] dir server " + endpoint + " closed the connection without an answer";
        EXPECT_THAT(Tries(),
                    ElementsAre("[dir] Connecting to dir server " + endpoint + ",tryTime:1", closed,
                                "[dir] Connecting to dir server " + endpoint + ",tryTime:2", closed));
        EXPECT_THAT(m_host->logFile, ElementsAre("[DIR] dir server " + endpoint + " closed the connection",
                                                 "[DIR] dir server " + endpoint + " closed the connection"));
        EXPECT_TRUE(GameUpdateManager::Instance().bOfflinePlay()) << endpoint;
    }
}

TEST_F(DirStageTest, DebugFilesCountOnceTheServerHasClosedTheLink)
{
    GameServer closing("127.0.0.1", {"--fault", "close-early"});
    WriteUpdateEntry(Address("127.0.0.1", closing.Port()));
    WriteDebugFiles("dir", kVersionXml);
    Start();
    RunUntilDone();
    // One connecting line and no closing line: once the link is gone the debug files serve as the
    // answer, so there is no second try and no offline play.
    EXPECT_THAT(Tries(), ElementsAre("[dir] Connecting to dir server 127.0.0.1:" +
                                     std::to_string(closing.Port()) + ",tryTime:1"));
    EXPECT_FALSE(GameUpdateManager::Instance().bOfflinePlay());
    EXPECT_EQ(ProgramUpdate::GetVersionParam()->newestVersion, 120);
}

TEST_F(DirStageTest, ANoAnswerWithoutAddressOrFilesIsOfflineAtOnce)
{
    // With neither an address nor a debug file there is nothing to wait for. One frame is enough
    // to end in offline play, and no time-out is logged.
    Start();
    RunFrames(1);
    EXPECT_FALSE(m_run.IsRunning());
    EXPECT_TRUE(GameUpdateManager::Instance().bOfflinePlay());
    EXPECT_THAT(m_host->logFile, IsEmpty());
}

TEST_F(DirStageTest, AnUnusableVersionDescriptionStopsTheStageWithAMessage)
{
    // Other tests accept this same version text, so the special region in the update entry is what
    // makes it unusable here.
    WriteUpdateEntry("", "special_region=\"us\"");
    WriteDebugFiles("dir", kVersionXml);
    Start();
    // Enough frames to show that the stage neither ends nor repeats itself: one dialog, one
    // reported stop and no finish event.
    RunFrames(20);
    EXPECT_TRUE(m_run.IsRunning()) << "the stage waits forever";
    EXPECT_THAT(m_dialogs->calls, ElementsAre("Pop 0 update server has error"));
    EXPECT_THAT(ReportedStops(), ElementsAre("update server has error"));
    const std::vector<std::string> warnings = Warnings();
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "version.xml has format error"), warnings.end());
    EXPECT_THAT(m_view->events, ElementsAre(5));
    EXPECT_FALSE(GameUpdateManager::Instance().bOfflinePlay());
}

TEST_F(DirStageTest, APortThatIsNoNumberEndsTheStage)
{
    WriteUpdateEntry(R"(<address host="127.0.0.1" port="http"/>)");
    Start();
    RunFrames(1);
    // The stage ends without a request and, unlike the case with no address at all, without
    // switching to offline play.
    EXPECT_FALSE(m_run.IsRunning());
    EXPECT_THAT(Tries(), IsEmpty());
    EXPECT_FALSE(GameUpdateManager::Instance().bOfflinePlay());
}

TEST_F(DirStageTest, TheScriptsPassReportsNothing)
{
    GameServer silent("127.0.0.1", {"--fault", "silent"});
    WriteUpdateEntry(Address("127.0.0.1", silent.Port()));
    // Started directly, without a view. It makes the same two tries with the same limits, but
    // sends no probes for them.
    m_run = MakeRecorder("pass")->StartRoutine(ProgramUpdate::GetDirInfoOnceCoroutine(false, false));
    Advance(6.5);
    Advance(3.5);
    RunFrames(1);
    EXPECT_FALSE(m_run.IsRunning());
    EXPECT_EQ(Tries().size(), 4u);
    EXPECT_THAT(Probes(), IsEmpty());
}

} // namespace
