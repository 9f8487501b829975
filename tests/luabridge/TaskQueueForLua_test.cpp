// The task queue's Lua functions: actions by priority, at once and with the
// queue disabled (the switch written as Lua truth), the time they charge, the routine bridge's step results
// with their step times and finish values, and the functions refused on the
// worker-thread Lua job.
#include "ThreadJobFixture.h"

#include "platform/engine/Clock.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;

// Frames of 1/8 s of real and game time alike, so step times are exact.
constexpr float kFrame = 0.125f;

// Gives the tests a small Lua log: note(text) builds a function that appends text when it is
// called, and said() joins what has been appended, so a test reads the order in which the queue
// ran things as one string.
class TaskQueueForLuaTest : public ThreadJobFixture
{
protected:
    void SetUp() override
    {
        ThreadJobFixture::SetUp();
        // The cast is unchecked, so the engine of the base fixture must already be running with a
        // ManualClock when this line is reached.
        m_clock = &static_cast<Ostrel::ManualClock&>(Ostrel::Engine::Instance().GetClock());
        m_clock->SetFrameDelta(kFrame);
        // Lets a Lua action take a known time: spend(0.25) moves the real-time clock by 0.25 s
        // while the action runs, and the queue can then charge that time. The lambda captures
        // nothing, so it reaches the clock through the static s_clock.
        Register("spend",
                 [](lua_State* L)
                 {
                     s_clock->AdvanceRealTime(LuaDLL::lua_tonumber(L, 1));
                     return 0;
                 });
        Register("now",
                 [](lua_State* L)
                 {
                     LuaDLL::lua_pushnumber(L, TaskQueue::CurrentTime());
                     return 1;
                 });
        // Set after the registration but before a chunk can call spend, which reads the pointer at
        // the time of the call.
        s_clock = m_clock;
        // heldFunctions() counts the functions stored in the Lua registry under integer keys,
        // which is where references to callbacks are kept. A test takes the count before and after
        // a call, and a higher count means that a reference was left behind.
        ASSERT_EQ(Run(R"(
            log = {}
            function note(text) return function() log[#log + 1] = text end end
            function said() return table.concat(log, ' ') end
            function heldFunctions()
                local n = 0
                for k, v in pairs(debug.getregistry()) do
                    if math.type(k) == 'integer' and type(v) == 'function' then n = n + 1 end
                end
                return n
            end)"),
                  "ok");
        // The queue's first frame step runs no work.
        TaskQueue::Instance().SetTaskTimeLimit(1.0f);
        // Used up here, so that one RunFrames(1) in a test is already a step that runs scheduled
        // work.
        RunFrames(1);
    }

    // Real time moves before the frame runs, so the first frame after a call sees 0.125 s gone by,
    // the second 0.25 s. The step times expected of the routines rest on this order.
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_clock->AdvanceRealTime(kFrame);
            RunFrame();
        }
    }

    static inline Ostrel::ManualClock* s_clock = nullptr;
    Ostrel::ManualClock* m_clock = nullptr;
};

// One chunk and what must hold right after it and one frame step later. Where now and later are
// equal and not empty, the action ran inside the chunk itself; where both are empty, nothing was
// noted at all.
struct ActionCase
{
    const char* name;
    const char* chunk;
    const char* error; // null: the chunk runs
    const char* now;   // said() when the chunk has run
    const char* later; // said() after a frame step
    float usedTime;    // charged to the frame's budget by the chunk
};

class TaskQueueForLuaActions : public TaskQueueForLuaTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(TaskQueueForLuaActions, RunWhenAndAsTheQueueSays)
{
    const ActionCase& c = GetParam();
    // The count is taken as a base because the registry may hold functions that have nothing to do
    // with the chunk under test.
    ASSERT_EQ(Run("held = heldFunctions()"), "ok");
    const std::string result = Run(c.chunk);
    if (c.error != nullptr)
        EXPECT_THAT(result, HasSubstr(c.error));
    else
        EXPECT_EQ(result, "ok");
    EXPECT_EQ(Text("said()"), c.now);
    // Read before the next frame step, so it shows what the chunk itself charged and not the work
    // of a later step.
    EXPECT_FLOAT_EQ(TaskQueue::Instance().TaskUsedTime(), c.usedTime);
    RunFrames(1);
    EXPECT_EQ(Text("said()"), c.later);
    // Holds for the refused calls too: a bad priority or a wrong argument type must not leave the
    // function referenced.
    EXPECT_EQ(Text("heldFunctions() == held"), "true") << "every reference released";
}

// In the first case a missing and a nil priority both run after 2 and before 0, as priority 1
// would, and between themselves in the order of scheduling: high, normal, nil, low. Priority 3
// runs inside ScheduleAction, so its 0.25 s is charged at once, while the same 0.25 s spent with
// the queue disabled leaves the charge at 0. The range check comes before the disabled switch has
// its effect, so priority 4 is refused either way.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskQueueForLuaActions,
    ::testing::Values(
        ActionCase{
            "ByPriorityInALaterStep",
            "TaskQueueForLua.ScheduleAction(note('normal')); TaskQueueForLua.ScheduleAction(note('low'), 0); "
            "TaskQueueForLua.ScheduleAction(note('high'), 2); TaskQueueForLua.ScheduleAction(note('nil'), "
            "nil)",
            nullptr, "", "high normal nil low", 0.0f},
        ActionCase{"RealTimeAtOnceInTheBudget",
                   "TaskQueueForLua.ScheduleAction(function() spend(0.25); note('realtime')() end, 3); "
                   "note('after')()",
                   nullptr, "realtime after", "realtime after", 0.25f},
        ActionCase{
            "DisabledAtOnceOutsideTheBudget",
            "TaskQueueForLua.DisableQueue = true; assert(TaskQueueForLua.DisableQueue); "
            "TaskQueueForLua.ScheduleAction(function() spend(0.25); note('low')() end, 0); note('after')()",
            nullptr, "low after", "low after", 0.0f},
        ActionCase{"InvalidPriorityEvenDisabled",
                   "TaskQueueForLua.DisableQueue = true; TaskQueueForLua.ScheduleAction(note('never'), 4)",
                   "invalid priority '4' (expect 0 <= priority < 4)", "", "", 0.0f},
        ActionCase{"NegativePriority", "TaskQueueForLua.ScheduleAction(note('never'), -1)",
                   "invalid priority '-1' (expect 0 <= priority < 4)", "", "", 0.0f},
        ActionCase{"NotAFunction", "TaskQueueForLua.ScheduleAction('note')", "function expected, got string",
                   "", "", 0.0f},
        ActionCase{"RunActionAtOnceInTheBudget",
                   "TaskQueueForLua.RunAction(function() spend(0.25); note('run')() end); note('after')()",
                   nullptr, "run after", "run after", 0.25f},
        ActionCase{"FailingActionIsLogged",
                   "TaskQueueForLua.RunAction(function() error('action failed') end); note('after')()",
                   nullptr, "after", "after", 0.0f},
        ActionCase{"AddPressure", "TaskQueueForLua.AddPressure(0.5)", nullptr, "", "", 0.5f},
        ActionCase{"AddPressureNeedsANumber", "TaskQueueForLua.AddPressure('much')",
                   "number expected, got string", "", "", 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskQueueForLuaTest, FailingActionIsLoggedAndTheQueueGoesOn)
{
    ASSERT_EQ(Run("TaskQueueForLua.ScheduleAction(function() error('action failed') end); "
                  "TaskQueueForLua.ScheduleAction(note('next'))"),
              "ok");
    // One step has to be enough for both actions: the error in the first must not end the step
    // before the second has run.
    RunFrames(1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: "));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "action failed"));
    EXPECT_EQ(Text("said()"), "next");
}

// A step function that returns the values of seq one per step, then nil;
// "raise" raises instead.
struct RoutineCase
{
    const char* name;
    const char* seq;
    // Times are written with %g and parted by spaces, counted from the chunk that schedules the
    // routine, so the first entry is one frame, 0.125.
    const char* stepTimes; // after scheduling, in seconds of real time
    // The finish function's argument as text: true when the routine ended by returning nil, false
    // when it raised or returned a value of the wrong type.
    const char* finished;
    const char* logged; // an error logged; null: none
};

class TaskQueueForLuaRoutines : public TaskQueueForLuaTest, public ::testing::WithParamInterface<RoutineCase>
{
};

TEST_P(TaskQueueForLuaRoutines, StepAsTheResultsSayAndReportTheEnd)
{
    const RoutineCase& c = GetParam();
    // Reading seq one past its end gives nil, and that ends the routine. So {0.5} makes two steps:
    // the first returns 0.5, the second returns nil.
    ASSERT_EQ(Run(std::string("held = heldFunctions(); seq = ") + c.seq + R"(
        local i, t0 = 0, now()
        times = {}
        TaskQueueForLua.ScheduleCoroutine(function()
            i = i + 1
            times[#times + 1] = string.format('%g', now() - t0)
            if seq[i] == 'raise' then error('step failed') end
            return seq[i]
        end, function(ok) finished = ok; finishArgs = select('#', ok) end))"),
              "ok");
    EXPECT_EQ(Text("#times"), "0") << "the first step comes with the next frame step";
    // Eight frames are 1 s, which is past the latest step expected by a case, 0.625 s, so every
    // routine has ended when the results are read.
    RunFrames(8);
    EXPECT_EQ(Text("table.concat(times, ' ')"), c.stepTimes);
    EXPECT_EQ(Text("finished"), c.finished);
    EXPECT_EQ(Text("finishArgs"), "1");
    EXPECT_EQ(Text("heldFunctions() == held"), "true") << "both references released";
    if (c.logged != nullptr)
        EXPECT_TRUE(Logged(Ostrel::LogType::Error, c.logged));
    else
        EXPECT_EQ(CountLogs(Ostrel::LogType::Error), 0);
}

// A wait counts from the step that returned it: '0.25' returned at 0.125 gives the next step at
// 0.375. With {-1, -0.5, 0} the two negative values bring steps two and three within the same
// frame, the 0 puts the fourth step in the next frame at 0.25, and that step returns nil.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskQueueForLuaRoutines,
    ::testing::Values(RoutineCase{"NilFinishes", "{}", "0.125", "true", nullptr},
                      RoutineCase{"NumberWaitsThatLong", "{0.5}", "0.125 0.625", "true", nullptr},
                      RoutineCase{"NumericTextCounts", "{'0.25'}", "0.125 0.375", "true", nullptr},
                      RoutineCase{"ZeroIsTheNextStep", "{0, 0}", "0.125 0.25 0.375", "true", nullptr},
                      RoutineCase{"NegativeStepsAgainAtOnce", "{-1, -0.5, 0}", "0.125 0.125 0.125 0.25",
                                  "true", nullptr},
                      RoutineCase{"TableIsTheWrongType", "{0, {}}", "0.125 0.25", "false",
                                  "ScheduleCoroutine coroutine function return value has wrong type"},
                      RoutineCase{"BooleanIsTheWrongType", "{true}", "0.125", "false",
                                  "ScheduleCoroutine coroutine function return value has wrong type"},
                      RoutineCase{"ErrorEndsIt", "{0, 'raise'}", "0.125 0.25", "false", "step failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskQueueForLuaTest, ScheduleCoroutineChecksBothFunctionsFirst)
{
    ASSERT_EQ(Run("held = heldFunctions()"), "ok");
    // The first function is good and the second is not, so a reference taken before both were
    // checked would show in the count below.
    EXPECT_THAT(Run("TaskQueueForLua.ScheduleCoroutine(function() end, 5)"),
                HasSubstr("function expected, got number"));
    EXPECT_THAT(Run("TaskQueueForLua.ScheduleCoroutine(nil, function() end)"),
                HasSubstr("function expected, got nil"));
    EXPECT_EQ(Text("heldFunctions() == held"), "true") << "nothing referenced";
}

// The switch is written as Lua truth: nil and false clear it, anything
// else (0 and "" included) sets it; it reads back as a boolean.
TEST_F(TaskQueueForLuaTest, DisableQueueIsWrittenAsLuaTruth)
{
    // Each value but the last turns the switch over from the one before, so a write that had no
    // effect would be noticed. The repeated false is what puts it back before the empty string.
    const struct
    {
        const char* value;
        bool disabled;
    } cases[] = {{"true", true}, {"false", false}, {"1", true},  {"nil", false},
                 {"0", true},    {"false", false}, {"''", true}, {"{}", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(Run(std::string("TaskQueueForLua.DisableQueue = ") + c.value), "ok");
        EXPECT_EQ(TaskQueue::DisableQueue(), c.disabled);
        EXPECT_EQ(Text("TaskQueueForLua.DisableQueue"), c.disabled ? "true" : "false");
    }
}

// On the worker the unlocked functions fail naming themselves; the locked
// ScheduleCoroutine is allowed, and its routine runs on the main thread.
TEST_F(TaskQueueForLuaTest, WorkerJobMayOnlyScheduleRoutines)
{
    // DisableQueue stands twice because reading and writing it are refused separately, under the
    // same name.
    const struct
    {
        const char* function;
        const char* call;
    } refused[] = {
        {"ScheduleAction", "TaskQueueForLua.ScheduleAction(note('x'))"},
        {"RunAction", "TaskQueueForLua.RunAction(note('x'))"},
        {"AddPressure", "TaskQueueForLua.AddPressure(1)"},
        {"DisableQueue", "return TaskQueueForLua.DisableQueue"},
        {"DisableQueue", "TaskQueueForLua.DisableQueue = true"},
    };
    // Each call has its own pcall, so one refusal does not end the job, and select(2, ...) keeps
    // just the message. The messages thus land in errors in the order of the table above, from
    // index 1.
    std::string job = "errors = {}; function DoThreadJob() ";
    for (const auto& r : refused)
        job += std::string("errors[#errors + 1] = select(2, pcall(function() ") + r.call + " end)); ";
    job += "TaskQueueForLua.ScheduleCoroutine(function() note('routine')() end, "
           "function(ok) note('finished ' .. tostring(ok))() end) end";
    InitJob(false);
    ASSERT_EQ(Run(job), "ok");
    StartJobNow();
    // Going through the state host waits for the job to finish, so errors is complete before it is
    // read below.
    ASSERT_TRUE(RunThroughHost("note('main')()"));
    for (std::size_t i = 0; i < std::size(refused); ++i)
        EXPECT_THAT(Text("errors[" + std::to_string(i + 1) + "]"),
                    HasSubstr(std::string("TaskQueueForLua.") + refused[i].function +
                              " is main-thread only; it was called by the worker-thread Lua job"))
            << refused[i].call;
    EXPECT_FALSE(TaskQueue::DisableQueue());
    // The routine noted nothing while the job ran; its step comes with this frame, after main, and
    // returning nothing finishes it with true.
    RunFrames(1);
    EXPECT_EQ(Text("said()"), "main routine finished true");

    // Without a queue the worker may not make one.
    TaskQueue::ClearStaticState();
    ASSERT_EQ(Run("function DoThreadJob() "
                  "ok, err = pcall(TaskQueueForLua.ScheduleCoroutine, function() end, function() end) end"),
              "ok");
    StartJobNow();
    ASSERT_TRUE(RunThroughHost("assert(not ok)"));
    EXPECT_THAT(Text("err"), HasSubstr("the task queue is made on the main thread, and there is none yet"));
    // The refused call must not have made a queue as a side effect.
    EXPECT_FALSE(TaskQueue::HasInstance());
}

} // namespace
