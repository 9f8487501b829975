// The crash-report agent: which engine messages become reports under the
// two thresholds of the start-up, the names, reasons and stack texts parsed
// out of them, reports from several threads at once, and the uncaught
// exception and deliberate crash paths in a child process.
#include "host/VantixAgent.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "platform/services/ServiceRecorder.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/ForkedChild.h"
#include "support/GameUtilState.h"
#include "util/KTOstrelHelper.h"

#include <gmock/gmock.h>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{

// Feeds messages and exceptions to the crash agent and reads the resulting reports back from the
// calls recorded for the Java side. SetUp starts the agent and then empties the recorder, so that
// the start's own calls are not counted; Reports picks out the posted exceptions and turns their
// arguments into the name, reason and stack compared here. AfterUpdate switches to the later
// configuration, which lets more messages through and rewrites Lua errors first. The two tests
// that end in a crash run in a child process and are judged by its output and signal.
struct Report
{
    std::string name;
    std::string reason;
    std::string stack;
};

class VantixAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VantixAgent::Reset();
        VantixAgent::InitWithAppId("test-app");
        ServiceRecorder::Clear();
    }
    void TearDown() override { VantixAgent::Reset(); }

    // The post-update routine's configuration.
    static void AfterUpdate()
    {
        // Lowers the bar from the start's level: an assert is dropped before this call and
        // reported after it, while plain warnings stay out both times.
        VantixAgent::ConfigAutoReportLogLevel(LogSeverity::LogErrorCode);
        VantixAgent::SetPreProcessCallback(&VantixLogPreprocess::PreprocessLog);
    }

    static std::vector<Report> Reports()
    {
        std::vector<Report> reports;
        for (const ServiceCall& call : ServiceRecorder::Calls("AndroidJava"))
        {
            // Other calls, such as console lines, are recorded under the same service and must be
            // skipped. Argument 0 is a number, for example 4 for an uncaught exception, so the
            // texts start at 1.
            if (call.name == std::string(VantixAgent::GameAgentClassName) + ".postException")
                reports.push_back({call.args.at(1), call.args.at(2), call.args.at(3)});
        }
        return reports;
    }
};

TEST_F(VantixAgentTest, StartSendsThePackageGameTypeStartAndEngineVersion)
{
    // SetUp has already started the agent, and a second start sends nothing, so the first one has
    // to be undone to be observed.
    VantixAgent::Reset();
    ServiceRecorder::Clear();
    VantixAgent::InitWithAppId("");
    EXPECT_FALSE(VantixAgent::IsInitialized());
    VantixAgent::InitWithAppId("abc");
    // Has no effect: the list below holds a single initCrashReport, with "abc".
    VantixAgent::InitWithAppId("again");
    std::vector<std::string> calls;
    for (const ServiceCall& call : ServiceRecorder::Calls("AndroidJava"))
        calls.push_back(call.name.substr(call.name.rfind('.') + 1) +
                        (call.args.empty() ? "" : ":" + call.args[0]));
    EXPECT_THAT(calls, ::testing::ElementsAre("setSdkPackageName:com.mirabel.vantix", "setGameType:2",
                                              "initCrashReport:abc", "setSdkConfig:OstrelVersion"));
}

TEST_F(VantixAgentTest, SeveritiesNamesAndReasonsOfEngineMessages)
{
    KTOstrelHelper::AddIgoredLog("an ignored message");
    struct Case
    {
        const char* what;
        bool afterUpdate;
        Ostrel::LogType type;
        const char* text;
        bool reported;
        const char* name;
        const char* reason;
        const char* stackStart;
    };
    // Each row gives the configuration, the message and the expected report. Warnings are reported
    // only when they carry a Lua error code. The traceback becomes the stack with its tabs trimmed
    // and colons turned into dots, so "[C]: in ?" reads "[C]. in ?". A message without a usable
    // type or code gets a name made from its severity, such as OstrelLogError. For exceptions, the
    // text before the colon is the name, without its namespace, and the trimmed rest is the
    // reason.
    const Case cases[] = {
        {"an assert below the start's threshold", false, Ostrel::LogType::Assert, "bad state", false, "", "",
         ""},
        {"an error at the start's threshold", false, Ostrel::LogType::Error, "plain error", true,
         "OstrelLogError", "plain error", ""},
        {"an assert after the update", true, Ostrel::LogType::Assert, "bad state", true, "OstrelLogAssert",
         "bad state", ""},
        {"a plain warning", true, Ostrel::LogType::Warning, "careful", false, "", "", ""},
        {"a plain log message", true, Ostrel::LogType::Log, "hello", false, "", "", ""},
        {"a Lua error has its traceback moved into the stack", true, Ostrel::LogType::Error,
         "LuaError: x.lua:3: boom\nstack traceback:\n\t[C]: in ?", true, "OstrelLogError",
         "LuaError: x.lua:3: boom\n", "stack traceback.\n[C]. in ?\n"},
        {"a Lua error code names the report", true, Ostrel::LogType::Warning,
         "LuaErrorCode: 7,no money\nstack traceback:\n\tmain.lua:1", true, "LuaErrorCode: 7",
         "LuaErrorCode: 7,no money\n", "stack traceback.\n"},
        {"a Lua error code without a comma", true, Ostrel::LogType::Warning, "LuaErrorCode: odd", true,
         "LuaErrorCode", "LuaErrorCode: odd", ""},
        {"an exception message", true, Ostrel::LogType::Exception, "InvalidOperationException:   it broke  ",
         true, "InvalidOperationException", "it broke", ""},
        {"an exception message without a type", true, Ostrel::LogType::Exception, " Exception without type",
         true, "OstrelLogException", " Exception without type", ""},
        {"an unhandled exception with frames", true, Ostrel::LogType::Error,
         "Unhandled Exception: System.NullReferenceException: no object at Game.Tick () [0x00000] in "
         "<filename unknown>:0 at Game.Run ()",
         true, "NullReferenceException", "no object", ""},
        {"an ignored error", true, Ostrel::LogType::Error, "an ignored message", false, "", "", ""},
        {"the agent's own console line", true, Ostrel::LogType::Error, "[VantixAgent] <Log> - x", false, "",
         "", ""},
    };
    for (const Case& c : cases)
    {
        VantixAgent::Reset();
        VantixAgent::InitWithAppId("test-app");
        if (c.afterUpdate)
            AfterUpdate();
        // The recorder keeps adding up, so without this the previous case's report would be
        // counted again.
        ServiceRecorder::Clear();
        VantixAgent::OnLogCallbackHandler(c.text, "", c.type);
        const std::vector<Report> reports = Reports();
        // Must be an assertion that stops the test, as the checks below index the first report.
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.what;
        if (!c.reported)
            continue;
        EXPECT_EQ(reports[0].name, c.name) << c.what;
        EXPECT_EQ(reports[0].reason, c.reason) << c.what;
        EXPECT_THAT(reports[0].stack, StartsWith(c.stackStart)) << c.what;
        // The handler was given an empty stack, so the agent has to supply one itself.
        EXPECT_FALSE(reports[0].stack.empty()) << c.what;
    }
}

TEST_F(VantixAgentTest, UnhandledExceptionFramesBecomeStackLines)
{
    VantixAgent::OnLogCallbackHandler(
        "Unhandled Exception: System.NullReferenceException: no object at Game.Tick "
        "() [0x00000] in <filename unknown>:0 at Game.Run ()",
        "Loader.Start ()", Ostrel::LogType::Error);
    const std::vector<Report> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // The stack passed in comes first, followed by the frames cut out of the message at each "at",
    // without their offset and file name parts.
    EXPECT_EQ(reports[0].stack, "Loader.Start ()\nGame.Tick ()\nGame.Run ()\n");
}

TEST_F(VantixAgentTest, StackLinesAreFilteredAndShortened)
{
    VantixAgent::ReportException("Crash", "why",
                                 "  Game.Tick (int a) (at C:/proj/Assets/Scripts/Game.cs:12)\n\n"
                                 "System.Collections.Generic.List.Add ()\nVantixAgent.Report ()\n"
                                 "Game..ctor ()\nLoader:Run ()");
    const std::vector<Report> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // Six lines go in and two come out. The blank line, the System frame, the agent's own frame
    // and the constructor are dropped, the path is cut down to start at /Assets, and "Loader:Run"
    // gets a dot. The colon before the line number 12 stays.
    EXPECT_EQ(reports[0].stack, "Game.Tick (int a) (at /Assets/Scripts/Game.cs:12)\nLoader.Run ()\n");
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("AndroidJava");
    ASSERT_GE(calls.size(), 2u);
    // The console line is sent just before the report itself, which makes it the second call from
    // the end.
    EXPECT_THAT(calls[calls.size() - 2].args.at(0),
                StartsWith("<LogError> - ReportException: Crash why\n*********\nGame.Tick"));
}

TEST_F(VantixAgentTest, CaughtReportsIgnoreTheThresholdAndGetTheSeverityNameWithoutOne)
{
    // Even with the bar raised to exceptions, direct calls to ReportException are posted; the bar
    // applies to engine messages.
    VantixAgent::ConfigAutoReportLogLevel(LogSeverity::LogException);
    VantixAgent::ReportException(std::runtime_error("disk full"), "while saving");
    VantixAgent::ReportException("", "no name", "frame");
    const std::vector<Report> reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    // The name is the exception's C++ type without its namespace, and the extra text is appended
    // to the reason after a line of its own beginning with three stars.
    EXPECT_EQ(reports[0].name, "runtime_error");
    EXPECT_EQ(reports[0].reason, "disk full\n***while saving");
    EXPECT_FALSE(reports[0].stack.empty()) << "the current stack stands in";
    EXPECT_EQ(reports[1].name, "OstrelLogException");
    EXPECT_EQ(reports[1].stack, "frame\n");
}

TEST_F(VantixAgentTest, ReportsFromSeveralThreadsAreAllPosted)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kEach; ++i)
                    VantixAgent::ReportException("Worker" + std::to_string(t), "failed", "frame");
            });
    }
    // The main thread reports through the log handler while the workers use ReportException, so
    // both entrances run at the same time.
    for (int i = 0; i < kEach; ++i)
        VantixAgent::OnLogCallbackHandler("main error", "", Ostrel::LogType::Error);
    for (std::thread& thread : threads)
        thread.join();
    // Four workers and the main thread with 50 reports each make 250. Many of them are identical,
    // so this also fails if repeated reports are merged.
    EXPECT_EQ(Reports().size(), static_cast<std::size_t>((kThreads + 1) * kEach));
}

TEST_F(VantixAgentTest, AnUncaughtExceptionOnAThreadIsReportedBeforeTheProcessEnds)
{
    const ChildResult child = RunInChild(
        []
        {
            // What the child records is lost to this process when it dies, so the calls are echoed
            // into the output that is captured.
            ServiceRecorder::SetEcho(true);
            std::thread worker([] { throw std::runtime_error("worker failed"); });
            worker.join();
        });
    EXPECT_FALSE(child.timedOut);
    // An exception that leaves a thread's function ends in std::terminate, which aborts. The
    // report must therefore be written before the abort, and the join never returns.
    EXPECT_EQ(child.signal, SIGABRT);
    EXPECT_THAT(child.output, HasSubstr("GameAgent.postException(4, runtime_error, worker failed, "));
}

TEST_F(VantixAgentTest, TestVantixRecordsTheCodeAndCrashes)
{
    const ChildResult child = RunInChild(
        []
        {
            ServiceRecorder::SetEcho(true);
            lua_State* L = NewGameUtilState();
            LuaDLL::luaL_dostring(L, "GameUtil.TestVantix()");
        });
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(child.signal, SIGABRT);
    // The two lines are matched as one text, so nothing may be echoed between the logged code and
    // the forced crash.
    EXPECT_THAT(child.output,
                HasSubstr("GameAgent.printLog(<LogError> - LuaErrorCode)\n[Device] ForceCrash()"));
}

} // namespace
