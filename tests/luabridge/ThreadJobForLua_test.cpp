// The worker-thread Lua job: both modes over frames (the mode read as Lua
// truth), a main-thread Lua call
// while the worker holds the state, failing jobs, the refused script writes
// and calls, the end of the job and a stop and restart with the worker
// alive. Run under ThreadSanitizer as well.
#include "ThreadJobFixture.h"

#include "platform/engine/SceneObject.h"
#include "util/StopGameCleaner.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace
{

using ::testing::HasSubstr;
constexpr Ostrel::LogType kError = Ostrel::LogType::Error;
constexpr Ostrel::LogType kWarning = Ostrel::LogType::Warning;

// The job records, at each run, whether the flag was set and which thread
// id the instance reported, after running until its time was up.
constexpr const char* kRecordingJob = R"(
    runs = {}
    function DoThreadJob()
        while not ThreadJobForLua.JobTimeLimitReached do end
        runs[#runs + 1] = { processing = ThreadJobForLua.Processing, threadId = ThreadJobForLua.Instance.ThreadId }
    end)";

// The mode under test is that of the first Init; the second may ask for the opposite and must be
// without effect.
struct ModeCase
{
    const char* name;
    bool firstMode;  // runInMainThread of the first Init
    bool secondMode; // of a second Init, which changes nothing
    // When false, no second Init is made and secondMode is not read.
    bool secondInit;
};

class ThreadJobModes : public ThreadJobFixture, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ThreadJobModes, RunsOncePerRequestWithinTheFrame)
{
    const ModeCase& c = GetParam();
    const bool mainThreadMode = c.firstMode;
    InitJob(c.firstMode);
    if (c.secondInit)
    {
        ASSERT_EQ(Run(std::string("ThreadJobForLua.Init(") + (c.secondMode ? "true" : "false") + ")"), "ok");
    }
    // Defined after InitJob has run its frame. That is harmless to the count because no job has
    // been requested yet.
    ASSERT_EQ(Run(kRecordingJob), "ok");

    RunFrame();
    EXPECT_EQ(Text("#runs"), "0") << "no job without a request";

    // A request from a script is taken up by the driver in the next frame, so a single RunFrame
    // both starts the job and collects it.
    ASSERT_EQ(Run("ThreadJobForLua.SetHasPendingJob()"), "ok");
    RunFrame();
    EXPECT_FALSE(ThreadJobForLua::Processing()) << "collected by the end of the frame";
    EXPECT_EQ(Text("#runs"), "1");
    // Processing marks a job on the worker; a job run in the main-thread mode sees it as false.
    EXPECT_EQ(Text("runs[1].processing"), mainThreadMode ? "false" : "true");
    const int threadId = ThreadJobForLua::Instance()->ThreadId();
    EXPECT_EQ(Text("runs[1].threadId"), std::to_string(threadId));
    if (mainThreadMode)
        EXPECT_EQ(threadId, 0) << "no worker";
    else
        EXPECT_NE(threadId, ThreadJobForLua::CurrentThreadId());
    // The job ran until this flag was set, so it must be cleared again afterwards or the next job
    // would find its time already up.
    EXPECT_EQ(Text("ThreadJobForLua.JobTimeLimitReached"), "false");

    RunFrame();
    EXPECT_EQ(Text("#runs"), "1") << "one run per request";
    // With no job running, the main-thread mode answers true and an idle worker false.
    // InitReadsItsModeAsLuaTruth uses this difference to tell the modes apart.
    EXPECT_EQ(Text("ThreadJobForLua.Instance:WaitForJobFinish()"), mainThreadMode ? "true" : "false");
}

// The last two cases ask for the other mode in the second Init. In MainThreadKeptBySecondInit the
// request for a worker is passed over, so the thread id stays 0.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadJobModes,
                         ::testing::Values(ModeCase{"Worker", false, false, false},
                                           ModeCase{"MainThread", true, true, false},
                                           ModeCase{"MainThreadKeptBySecondInit", true, false, true},
                                           ModeCase{"WorkerKeptBySecondInit", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Init reads its mode as Lua truth: no argument, nil and false start the
// worker; anything else, 0 and "" included, the main-thread mode (whose
// WaitForJobFinish is always true).
TEST_F(ThreadJobFixture, InitReadsItsModeAsLuaTruth)
{
    const struct
    {
        const char* argument;
        bool mainThread;
    } cases[] = {{"", false}, {"nil", false}, {"false", false}, {"true", true},
                 {"0", true}, {"''", true},   {"{}", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        ASSERT_EQ(Run(std::string("ThreadJobForLua.Init(") + c.argument + ")"), "ok");
        RunFrame();
        EXPECT_EQ(Text("ThreadJobForLua.Instance:WaitForJobFinish()"), c.mainThread ? "true" : "false");
        // Needed in each round: an Init with an instance in place keeps the old mode, so the next
        // value would not be tested.
        ThreadJobForLua::Destroy();
    }
}

TEST_F(ThreadJobFixture, MainThreadLuaCallDuringTheJobWaitsForIt)
{
    InitJob(false);
    // The job spins until somebody waits for it, so it cannot end early. That makes the Processing
    // check below certain and not a matter of timing.
    ASSERT_EQ(Run(std::string("order = {}; function DoThreadJob() ") + kUntilWaitedFor + " end"), "ok");
    StartJobNow();
    EXPECT_TRUE(ThreadJobForLua::Processing());
    // Asking the host for the state is what makes the main thread wait. The chunk reads the limit
    // flag itself, to show that it is already cleared when main-thread code goes on.
    ASSERT_TRUE(
        RunThroughHost("order[#order + 1] = 'main'; limitAfterWait = ThreadJobForLua.JobTimeLimitReached"));
    EXPECT_EQ(Text("table.concat(order, ' ')"), "job main");
    EXPECT_EQ(Text("limitAfterWait"), "false");
    EXPECT_FALSE(ThreadJobForLua::Processing());
}

TEST_F(ThreadJobFixture, StartJobFromAScriptFinishesTheJobBeforeItReturns)
{
    InitJob(false);
    ASSERT_EQ(Run("runs = 0; function DoThreadJob() runs = runs + 1 end"), "ok");
    // The calling script is using the Lua state while it starts the job, so StartJob has to see
    // the job through before it returns. With no frame in between, ranBefore is 1.
    ASSERT_EQ(
        Run("ThreadJobForLua.SetHasPendingJob(); ThreadJobForLua.Instance:StartJob(); ranBefore = runs"),
        "ok");
    EXPECT_EQ(Text("ranBefore"), "1");
    EXPECT_FALSE(ThreadJobForLua::Processing());
}

// A definition that leaves DoThreadJob failing or absent, and a piece of the message that must
// then be logged.
struct FailureCase
{
    const char* name;
    bool mainThreadMode;
    const char* definition;
    const char* logged;
};

class ThreadJobFailures : public ThreadJobFixture, public ::testing::WithParamInterface<FailureCase>
{
};

// A failing job is logged once, and the next request runs normally.
TEST_P(ThreadJobFailures, AreLoggedOnceAndTheNextJobRuns)
{
    const FailureCase& c = GetParam();
    InitJob(c.mainThreadMode);
    ASSERT_EQ(Run(c.definition), "ok");
    ASSERT_EQ(Run("ThreadJobForLua.SetHasPendingJob()"), "ok");
    RunFrame();
    // Replaces the failing function in the same state and asks again, so runs counts just the
    // second job.
    ASSERT_EQ(Run("runs = 0; function DoThreadJob() runs = runs + 1 end; ThreadJobForLua.SetHasPendingJob()"),
              "ok");
    RunFrame();
    RunFrame(); // delivers the worker's messages
    // Counted after both jobs: one error from the first and none from the second. The next line
    // checks that the message carries the cause.
    EXPECT_EQ(CountLogsWith(kError, "LuaError: "), 1);
    EXPECT_EQ(CountLogsWith(kError, c.logged), 1);
    EXPECT_EQ(Text("runs"), "1");
}

// Both failures are tried in both modes, since the error is raised on a different thread in each.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadJobFailures,
    ::testing::Values(
        FailureCase{"RaisingWorker", false, "function DoThreadJob() error('job failed') end", "job failed"},
        FailureCase{"RaisingMainThread", true, "function DoThreadJob() error('job failed') end",
                    "job failed"},
        FailureCase{"MissingWorker", false, "DoThreadJob = nil", "attempt to call a nil value"},
        FailureCase{"MissingMainThread", true, "DoThreadJob = nil", "attempt to call a nil value"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused write or call: the job (body run once by a direct start, while
// the main thread then asks for the state) and an optional main-thread
// chunk before it; what is logged, and what holds afterwards.
struct GuardCase
{
    const char* name;
    bool mainThreadMode;
    // MAIN_ID is replaced by the main thread's id when the test runs, as that number is not known
    // when the table is written.
    const char* before; // main thread, before the job; may use MAIN_ID
    const char* jobBody;
    Ostrel::LogType type;
    // A null here asks for more than a missing message: no log of the given type may exist at all.
    const char* logged; // null: nothing of the kind
    const char* check;
};

class ThreadJobGuards : public ThreadJobFixture, public ::testing::WithParamInterface<GuardCase>
{
};

TEST_P(ThreadJobGuards, LeaveTheStateToOneThreadAtATime)
{
    const GuardCase& c = GetParam();
    InitJob(c.mainThreadMode);
    // Lets the worker write its id before the chunks read it.
    ASSERT_EQ(Run("function DoThreadJob() end"), "ok");
    // An empty first job, collected by the frame after it, so that ThreadId holds the worker's
    // real id when workerId is read from it.
    StartJobNow();
    RunFrame();
    std::string before = c.before;
    // Replaces the first occurrence only; 7 is the length of MAIN_ID.
    if (const auto at = before.find("MAIN_ID"); at != std::string::npos)
        before.replace(at, 7, std::to_string(ThreadJobForLua::CurrentThreadId()));
    // workerId is stored before the case's own chunk runs, so a check can still compare with the
    // real id after that chunk has written another one. The empty job above ran before runs was
    // set to 0 and is not counted.
    ASSERT_EQ(Run("workerId = ThreadJobForLua.Instance.ThreadId; runs = 0; order = {}; "
                  "function DoThreadJob() runs = runs + 1; " +
                  std::string(c.jobBody) + " end; " + before),
              "ok");
    StartJobNow();
    // Asks for the state straight after the start. When the job holds it on the worker, main is
    // appended after the job is done, and the order table records who came first.
    ASSERT_TRUE(RunThroughHost("order[#order + 1] = 'main'"));
    RunFrame(); // delivers the worker's messages
    EXPECT_FALSE(ThreadJobForLua::Processing());
    // The cases that catch their error with pcall expect no error log, because the job handled the
    // refusal itself.
    if (c.logged != nullptr)
        EXPECT_EQ(CountLogsWith(c.type, c.logged), 1);
    else
        EXPECT_EQ(CountLogs(c.type), 0);
    // Exactly one run, whatever the case wrote or called: a refused write must neither stop the
    // job nor start it twice.
    EXPECT_EQ(Run(std::string("assert(runs == 1, 'runs ' .. runs); ") + c.check), "ok");
}

// Where the order is checked as 'job main', the job spins until it is waited for, so that order
// shows that the main thread still waited despite the write. An id that belongs to neither thread,
// 1000000, is stored without a warning, and the worker can still use the state: its job notes
// Processing as true. In the last case a StartJob from within a main-thread job must not run the
// body again, which the count of one run proves.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadJobGuards,
    ::testing::Values(
        GuardCase{"ProcessingSetWithNoJob", false, "ThreadJobForLua.Processing = true", "", kWarning,
                  "ThreadJobForLua.Processing = true is ignored: no job was started",
                  "assert(ThreadJobForLua.Processing == false)"},
        GuardCase{"ProcessingClearedByTheJob", false, "",
                  "ThreadJobForLua.Processing = false; "
                  "while not ThreadJobForLua.JobTimeLimitReached do end; order[#order + 1] = 'job'",
                  kWarning, "ThreadJobForLua.Processing is not written while a job runs",
                  "assert(table.concat(order, ' ') == 'job main')"},
        GuardCase{"ProcessingSetByTheJob", false, "", "ThreadJobForLua.Processing = true", kWarning,
                  "ThreadJobForLua.Processing is not written while a job runs",
                  "assert(ThreadJobForLua.Processing == false)"},
        GuardCase{"ThreadIdWrittenByTheJob", false, "",
                  "local job = ThreadJobForLua.Instance; job.ThreadId = job.ThreadId + 100", kWarning,
                  "ThreadJobForLua.ThreadId is not written while a job runs",
                  "assert(ThreadJobForLua.Instance.ThreadId == workerId)"},
        GuardCase{"MainThreadIdWritten", false, "ThreadJobForLua.Instance.ThreadId = MAIN_ID",
                  "while not ThreadJobForLua.JobTimeLimitReached do end; order[#order + 1] = 'job'", kWarning,
                  "is ignored: it is the main thread's id",
                  "assert(ThreadJobForLua.Instance.ThreadId == workerId); "
                  "assert(table.concat(order, ' ') == 'job main')"},
        GuardCase{"OtherIdWrittenTheWorkerStillPasses", false, "ThreadJobForLua.Instance.ThreadId = 1000000",
                  "order[#order + 1] = tostring(ThreadJobForLua.Processing)", kWarning, nullptr,
                  "assert(ThreadJobForLua.Instance.ThreadId == 1000000); "
                  "assert(table.concat(order, ' ') == 'true main')"},
        GuardCase{
            "WaitForJobFinishInTheJob", false, "",
            "ok, err = pcall(function() return ThreadJobForLua.Instance:WaitForJobFinish() end)", kError,
            nullptr,
            "assert(not ok and err:find('WaitForJobFinish called on the job\\'s worker thread', 1, true))"},
        GuardCase{"DestroyInTheJob", false, "", "ok, err = pcall(ThreadJobForLua.Destroy)", kError, nullptr,
                  "assert(not ok and err:find('Destroy called on the job\\'s worker thread', 1, true)); "
                  "assert(ThreadJobForLua.Instance ~= nil)"},
        GuardCase{"StartJobInsideAMainThreadJob", true, "", "ThreadJobForLua.Instance:StartJob()", kError,
                  nullptr, "assert(ThreadJobForLua.Instance ~= nil)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadJobFixture, DestroyOnAnIdleWorkerEndsItWithoutAJob)
{
    InitJob(false);
    // Keeps a Lua handle to the instance, so that its use after the end can be tried below.
    ASSERT_EQ(Run("runs = 0; function DoThreadJob() runs = runs + 1 end; old = ThreadJobForLua.Instance"),
              "ok");
    ASSERT_EQ(Run("ThreadJobForLua.Destroy()"), "ok");
    EXPECT_EQ(Text("runs"), "0");
    EXPECT_EQ(Text("ThreadJobForLua.Instance"), "nil");
    EXPECT_EQ(Ostrel::SceneObject::Find("ThreadJobForLua"), nullptr) << "holder destroyed at once";
    // Ending twice and requesting a job with no instance are both quiet, unlike reading
    // JobTimeLimitReached, which raises.
    EXPECT_EQ(Run("ThreadJobForLua.Destroy(); ThreadJobForLua.SetHasPendingJob()"), "ok") << "no instance";
    EXPECT_THAT(Run("old:StartJob()"), HasSubstr("invalid userdata")) << "the old handle is forgotten";
    EXPECT_THAT(Run("return ThreadJobForLua.JobTimeLimitReached"), HasSubstr("there is no instance"));
    // The request made without an instance must not start anything in a later frame.
    RunFrame();
    EXPECT_FALSE(ThreadJobForLua::Processing());
}

TEST_F(ThreadJobFixture, DestroyDuringAJobWaitsForItAndInitMakesANewWorker)
{
    // Static because the registered function captures nothing, and atomic because the worker sets
    // it while the main thread polls it.
    static std::atomic<bool> s_jobBegun;
    s_jobBegun = false;
    Register("jobBegun",
             [](lua_State*)
             {
                 s_jobBegun = true;
                 return 0;
             });
    InitJob(false);
    ASSERT_EQ(Run(std::string("order = {}; function DoThreadJob() jobBegun(); ") + kUntilWaitedFor + " end"),
              "ok");
    StartJobNow();
    RunFrame(); // the old worker has written its id
    // The first job set the flag as well; without this reset the loop below would end before the
    // second job had begun.
    s_jobBegun = false;
    StartJobNow();
    // A job that was signalled but has not begun is dropped by the end.
    while (!s_jobBegun)
        std::this_thread::yield();
    const int oldWorker = ThreadJobForLua::Instance()->ThreadId();
    // The job is spinning until somebody waits for it, so Destroy has to count as such a wait, or
    // it would not return.
    ThreadJobForLua::Destroy();
    EXPECT_FALSE(ThreadJobForLua::Processing());
    // One entry from the collected first job and one from the job that Destroy waited for, so the
    // second was finished and not cut off.
    EXPECT_EQ(Text("table.concat(order, ' ')"), "job job");

    InitJob(false);
    StartJobNow();
    RunFrame();
    // DoThreadJob and order live in the Lua state, which outlasts the old worker. The new one runs
    // the same function and adds the third entry.
    EXPECT_EQ(Text("#order"), "3");
    EXPECT_NE(ThreadJobForLua::Instance()->ThreadId(), oldWorker);
}

TEST_F(ThreadJobFixture, StopAndRestartKeepTheJobAndItsWorker)
{
    InitJob(false);
    ASSERT_EQ(Run("function DoThreadJob() seen = 'first state' end"), "ok");
    StartJobNow();
    RunFrame();
    ASSERT_EQ(Text("seen"), "first state");
    // Held across the restart so that the same instance, and not just an equal one, can be
    // recognised at the end.
    const std::shared_ptr<ThreadJobForLua> job = ThreadJobForLua::Instance();
    const int worker = job->ThreadId();

    // The stop: the static-state resets, then the state goes.
    StopGameCleaner::ClearAll();
    wLua::L->Close();
    wLua::L->ClearHLFuncs();
    // From here until CreateState there is no Lua state, so neither Run nor Text may be called.
    wLua::L.reset();
    StartJobNow();
    RunFrame();
    EXPECT_FALSE(ThreadJobForLua::Processing()) << "a job without a state runs nothing";

    // The new state knows nothing of the old one's globals, so DoThreadJob is defined again before
    // a job is requested.
    CreateState();
    ASSERT_EQ(Run("function DoThreadJob() seen = 'second state' end"), "ok");
    ASSERT_EQ(Run("ThreadJobForLua.SetHasPendingJob()"), "ok");
    RunFrame();
    EXPECT_EQ(Text("seen"), "second state");
    EXPECT_EQ(ThreadJobForLua::Instance(), job);
    // The same thread id shows that the worker lived through the stop and was not made anew.
    EXPECT_EQ(job->ThreadId(), worker);
    EXPECT_NE(Ostrel::SceneObject::Find("ThreadJobForLua"), nullptr);
    // Covers the whole test, the job started without a state included: it must pass without an
    // error in the log.
    EXPECT_EQ(CountLogs(kError), 0);
}

} // namespace
