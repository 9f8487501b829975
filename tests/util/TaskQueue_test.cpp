// The task queue: the frame budget, priorities across frames, routine
// yields, submissions from other threads, failing work and the game-stop
// reset.
#include "EngineTaskFixture.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"
#include "util/TaskQueueBehaviour.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Priority = TaskQueuePriority;

// Adds to the engine fixture a way to start the queue and to number frames from that moment. Tests
// can then state in which frame a piece of work ran without depending on the engine's absolute
// frame count.
class TaskQueueTest : public EngineTaskFixture
{
public:
    // Asks for the instance on each call rather than keeping it, because a game-stop reset
    // destroys the queue and the next request makes a new one. References taken earlier do not
    // survive such a reset.
    TaskQueue& Queue() { return TaskQueue::Instance(); }

    // Makes the queue and runs the frame of its first step, which runs no
    // work; the frames counted by Frame() start after it.
    TaskQueue& StartQueue(float limit)
    {
        TaskQueue& queue = Queue();
        RunFrame();
        // Set only after the idle first frame. Tests passing 0 rely on no ordinary work being run
        // by later frames either.
        queue.SetTaskTimeLimit(limit);
        m_firstFrame = Ostrel::Time::FrameCount();
        return queue;
    }

    // Frames since StartQueue: 1 during the first frame step that runs work.
    int Frame() const { return Ostrel::Time::FrameCount() - m_firstFrame; }

    // Engine frame count at the end of StartQueue. It stays 0 in tests that call Queue() directly,
    // and there Frame() would be the raw engine count.
    int m_firstFrame = 0;
};

// The budget of a frame step: the limit less how much longer than the
// 4-second mean (in whole 0.1 ms) this frame's earlier work took.
struct BudgetCase
{
    const char* name;
    // All times in these cases are in seconds, so 0.01 is a budget of 10 ms.
    float limit;
    std::vector<float> earlierPre; // one frame each, the first made the queue
    double gapBeforeLast;          // real time between the last two frames
    float pre;
    float expected;
};

class TaskQueueBudget : public TaskQueueTest, public ::testing::WithParamInterface<BudgetCase>
{
};

TEST_P(TaskQueueBudget, FollowsTheFrameLoadAgainstTheMean)
{
    const BudgetCase& c = GetParam();
    TaskQueue& queue = Queue();
    // The queue has to exist before the first frame runs, since its own step takes the load
    // samples that form the mean.
    queue.SetTaskTimeLimit(c.limit);
    for (float pre : c.earlierPre)
    {
        RunFrame(pre);
    }
    // Spent between frames, so it adds to no frame's load and only makes the earlier samples
    // older.
    Spend(c.gapBeforeLast);
    RunFrame(c.pre);
    // The tolerance is well below 0.1 ms, the unit of the mean; otherwise the rounding case, which
    // differs from the plain limit by only 0.09 ms, would prove nothing.
    EXPECT_NEAR(queue.CurrentTaskTimeLimit(), c.expected, 2e-5);
}

// The measured frame is part of its own mean. Loads of 8 and 12 ms average 10, the frame is 2
// over, and 10 - 2 leaves 8. A lone 12.39 ms counts as 12.3 in the mean, so 0.09 is taken off and
// 9.91 remains. With 1 and 41 ms the mean is 21, the excess 20, and the budget -10; it is not
// clamped at zero. After a 5 s gap the 30 ms sample is gone and the 10 ms frame is its own mean;
// after 3 s the mean is 20 and the budget grows to 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskQueueBudget,
    ::testing::Values(BudgetCase{"SlowerFrameGetsLess", 0.01f, {0.008f}, 0.0, 0.012f, 0.008f},
                      BudgetCase{"QuickerFrameGetsMore", 0.01f, {0.012f}, 0.0, 0.008f, 0.012f},
                      BudgetCase{"SteadyFramesGetTheLimit", 0.01f, {0.005f, 0.005f}, 0.0, 0.005f, 0.01f},
                      BudgetCase{"FirstFrameIsItsOwnMean", 0.01f, {}, 0.0, 0.03f, 0.01f},
                      BudgetCase{"MeanCountsWholeTenthsOfMs", 0.01f, {}, 0.0, 0.01239f, 0.00991f},
                      BudgetCase{"FramesOlderThan4sLeaveTheMean", 0.01f, {0.03f}, 5.0, 0.01f, 0.01f},
                      BudgetCase{"FramesWithin4sStay", 0.01f, {0.03f}, 3.0, 0.01f, 0.02f},
                      BudgetCase{"BudgetCanBeNegative", 0.01f, {0.001f}, 0.0, 0.041f, -0.01f},
                      BudgetCase{"LimitZeroLeavesOnlyTheDifference", 0.0f, {0.008f}, 0.0, 0.012f, -0.002f}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

// Which frame each queued action runs in (0: never in five frames).
struct Job
{
    Priority priority;
    // How long the action takes once it runs, not a delay before it.
    double seconds;
};

struct ScheduleCase
{
    const char* name;
    float limit;
    std::vector<Job> jobs;
    // Seconds charged to the queue before any of its work has run.
    float pressureBeforeFirstPass;
    // One entry for each job, in the order of submission rather than of running.
    std::vector<int> expectedFrames;
};

class TaskQueueSchedule : public TaskQueueTest, public ::testing::WithParamInterface<ScheduleCase>
{
};

TEST_P(TaskQueueSchedule, RunsActionsByPriorityWithinTheBudget)
{
    const ScheduleCase& c = GetParam();
    TaskQueue& queue = StartQueue(c.limit);
    // Sized up front, one slot per job, and filled by the actions through a reference. It has to
    // outlive the frames run below.
    std::vector<int> ranIn(c.jobs.size(), 0);
    for (std::size_t i = 0; i < c.jobs.size(); ++i)
    {
        // The index and the duration are captured by value, because the action runs long after
        // this loop step has ended.
        queue.ScheduleAction(
            [this, &ranIn, i, seconds = c.jobs[i].seconds]
            {
                // Noted before the time is spent, so an action that overruns still counts for the
                // frame it began in.
                ranIn[i] = Frame();
                Spend(seconds);
            },
            c.jobs[i].priority);
    }
    queue.AddPressure(c.pressureBeforeFirstPass);
    RunFrames(5);
    EXPECT_EQ(ranIn, c.expectedFrames);
}

// The budget is checked before an action starts and never cuts one short. Actions of 3 ms start at
// 0, 3, 6 and 9 ms; at 12 the fifth has to wait. Pressure of 20 ms blocks only frame 1, although
// it equals two budgets, so the excess is not carried into frame 2. With limit 0 even actions that
// take no time stay queued, as 0 used is not below 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskQueueSchedule,
    ::testing::Values(
        ScheduleCase{"TwoHighOneLowEachOverBudget",
                     0.01f,
                     {{Priority::High, 0.012}, {Priority::High, 0.012}, {Priority::Low, 0.012}},
                     0.0f,
                     {1, 2, 3}},
        ScheduleCase{"LongActionRunsWholeNextWaits",
                     0.01f,
                     {{Priority::Normal, 0.05}, {Priority::Normal, 0.001}},
                     0.0f,
                     {1, 2}},
        ScheduleCase{"ActionsRunWhileBudgetLasts",
                     0.01f,
                     {{Priority::Normal, 0.003},
                      {Priority::Normal, 0.003},
                      {Priority::Normal, 0.003},
                      {Priority::Normal, 0.003},
                      {Priority::Normal, 0.003}},
                     0.0f,
                     {1, 1, 1, 1, 2}},
        ScheduleCase{"HigherPriorityFirst",
                     0.01f,
                     {{Priority::Low, 0.012}, {Priority::Normal, 0.012}, {Priority::High, 0.012}},
                     0.0f,
                     {3, 2, 1}},
        ScheduleCase{
            "PressureBetweenPassesCountsAgainstTheNext", 0.01f, {{Priority::Normal, 0.001}}, 0.02f, {2}},
        ScheduleCase{
            "LimitZeroRunsNothing", 0.0f, {{Priority::Normal, 0.0}, {Priority::High, 0.0}}, 0.0f, {0, 0}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

TEST_F(TaskQueueTest, FirstFrameStepAfterCreationRunsNothing)
{
    TaskQueue& queue = Queue();
    // A full second of budget, so only the rule about the first step can be holding the work back.
    queue.SetTaskTimeLimit(1.0f);
    int runs = 0;
    queue.ScheduleAction([&] { ++runs; });
    // The routine gets the counter as a parameter, not a capture. Parameters are kept in the
    // coroutine frame, whereas captures live in the lambda object, a temporary that is gone before
    // the first step. The other routines here follow the same rule.
    queue.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            ++n;
            co_return;
        }(runs));
    RunFrame();
    // Also shows that creating and queueing a routine does not run its body; that waits for the
    // first step.
    EXPECT_EQ(runs, 0);
    RunFrame();
    EXPECT_EQ(runs, 2);
}

TEST_F(TaskQueueTest, WithoutLimitOnlyRealTimeAndDisabledQueueRunAtOnce)
{
    TaskQueue& queue = StartQueue(0.0f);
    std::vector<std::string> ran;
    queue.ScheduleAction([&] { ran.push_back("normal"); });
    queue.ScheduleCoroutine(
        [](std::vector<std::string>& out) -> StepRoutine
        {
            out.push_back("routine");
            co_return;
        }(ran));
    // RealTime work runs inside the call itself, so it needs neither a frame nor a budget.
    queue.ScheduleAction([&] { ran.push_back("realtime"); }, Priority::RealTime);
    EXPECT_EQ(ran, std::vector<std::string>{"realtime"});

    // Acts on submissions made from now on. The two pieces queued earlier are not flushed by it
    // and have still not run three frames later.
    TaskQueue::SetDisableQueue(true);
    queue.ScheduleAction([&] { ran.push_back("disabled"); }, Priority::Low);
    EXPECT_EQ(ran, (std::vector<std::string>{"realtime", "disabled"}));

    RunFrames(3);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(TaskQueueTest, RealTimeAndRunActionChargeTheNextPass)
{
    TaskQueue& queue = StartQueue(0.01f);
    int normalRanIn = 0;
    queue.ScheduleAction([&] { normalRanIn = Frame(); });
    // Either charge of 6 ms alone would leave room in a 10 ms budget. Only together, at 12 ms, do
    // they push the normal action to frame 2.
    queue.ScheduleAction([this] { Spend(0.006); }, Priority::RealTime);
    queue.RunAction([this] { Spend(0.006); });
    EXPECT_NEAR(queue.TaskUsedTime(), 0.012f, 1e-5);
    RunFrames(2);
    EXPECT_EQ(normalRanIn, 2);
}

TEST_F(TaskQueueTest, AddPressureOnlyBetweenTasks)
{
    TaskQueue& queue = StartQueue(0.0f);
    // Pressure reported from inside a running task is ignored, and since this task takes no time
    // the total stays at 0. The same call between tasks is counted in full.
    queue.RunAction([&] { queue.AddPressure(1.0f); });
    EXPECT_FLOAT_EQ(queue.TaskUsedTime(), 0.0f);
    queue.AddPressure(0.25f);
    EXPECT_FLOAT_EQ(queue.TaskUsedTime(), 0.25f);
}

TEST_F(TaskQueueTest, InvalidPriorityThrowsAndQueuesNothing)
{
    TaskQueue& queue = StartQueue(1.0f);
    int runs = 0;
    // One value on either side of the valid range 0 to 3.
    for (int value : {4, -1})
    {
        const std::string expected =
            "invalid priority '" + std::to_string(value) + "' (expect 0 <= priority < 4)";
        const auto priority = static_cast<Priority>(value);
        for (bool subThread : {false, true})
        {
            try
            {
                if (subThread)
                {
                    // The check happens at submission, on the calling thread, so the error reaches
                    // the caller and not the later pass that would run the work.
                    queue.ScheduleActionInSubThread([&] { ++runs; }, priority);
                }
                else
                {
                    queue.ScheduleAction([&] { ++runs; }, priority);
                }
                ADD_FAILURE() << "no exception for " << value;
            }
            catch (const std::out_of_range& e)
            {
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
    // An entry stored before the priority check would run in these frames and raise the counter.
    RunFrames(2);
    EXPECT_EQ(runs, 0);
}

TEST_F(TaskQueueTest, ActionsAddedDuringThePassRunByTheirQueue)
{
    TaskQueue& queue = StartQueue(1.0f);
    std::vector<std::string> ran;
    queue.ScheduleAction(
        [&]
        {
            ran.push_back("normal@" + std::to_string(Frame()));
            // The High queue is already behind the pass when Normal work runs, so this waits for
            // the next frame. Normal and Low are still open and take new work at once.
            queue.ScheduleAction([&] { ran.push_back("high@" + std::to_string(Frame())); }, Priority::High);
            queue.ScheduleAction([&] { ran.push_back("normal2@" + std::to_string(Frame())); });
            queue.ScheduleAction([&] { ran.push_back("low@" + std::to_string(Frame())); }, Priority::Low);
            // The frame number is fixed when the routine is created, so its text alone does not
            // show when it ran. Its place ahead of high@2 does: the routine pass follows the
            // action pass of the same frame.
            queue.ScheduleCoroutine(
                [](std::vector<std::string>& out, int frame) -> StepRoutine
                {
                    out.push_back("routine@" + std::to_string(frame));
                    co_return;
                }(ran, Frame()));
        });
    RunFrames(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"normal@1", "normal2@1", "low@1", "routine@1", "high@2"}));
}

TEST_F(TaskQueueTest, RoutineWaitingSecondsCountsFromThePassStart)
{
    TaskQueue& queue = StartQueue(1.0f);
    std::vector<int> steps;
    queue.ScheduleCoroutine(
        [](TaskQueueTest& t, std::vector<int>& out) -> StepRoutine
        {
            out.push_back(t.Frame());
            t.Spend(0.1); // the wait counts from before this
            // Due 2.5 s after the pass began. The second frame comes at 0.1 + 2.3 = 2.4 s and is
            // too early; the third comes at 2.55 s. Counting from the end of the step would put
            // the due time at 2.6 s, and the third frame would miss it.
            co_yield 2.5f;
            out.push_back(t.Frame());
        }(*this, steps));
    RunFrame();
    Spend(2.3);
    RunFrame();
    EXPECT_EQ(steps, std::vector<int>{1});
    Spend(0.15); // 2.55 s after the pass began, 2.45 s after the step ended
    RunFrame();
    EXPECT_EQ(steps, (std::vector<int>{1, 3}));
}

TEST_F(TaskQueueTest, RoutineYieldingNegativeStepsAgainWhileBudgetLasts)
{
    TaskQueue& queue = StartQueue(0.01f);
    std::vector<int> fast;
    int laterSteps = 0;
    queue.ScheduleCoroutine(
        [](TaskQueueTest& t, std::vector<int>& out) -> StepRoutine
        {
            for (int i = 0; i < 6; ++i)
            {
                out.push_back(t.Frame());
                t.Spend(0.003);
                // A negative wait makes the routine ready again in the same pass, so it may take
                // several steps in a row until the budget is used up.
                co_yield -1.0f;
            }
        }(*this, fast));
    queue.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            // Never ends by itself and takes no time, so the budget cannot stop it. Only the zero
            // yield, which ends its turn for the frame, keeps the pass from spinning here.
            while (true)
            {
                ++n;
                co_yield 0.0f;
            }
        }(laterSteps));
    RunFrame();
    // Steps begin at 0, 3, 6 and 9 ms of a 10 ms budget; the routine after
    // it gets nothing this frame.
    EXPECT_EQ(fast, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(laterSteps, 0);
    // The two remaining steps end at 6 ms and the first routine finishes, which leaves budget for
    // the second one.
    RunFrame();
    EXPECT_EQ(fast, (std::vector<int>{1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(laterSteps, 1);
}

TEST_F(TaskQueueTest, RoutineYieldingZeroStepsOncePerFrame)
{
    TaskQueue& queue = StartQueue(1.0f);
    int steps = 0;
    queue.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            for (int i = 0; i < 3; ++i)
            {
                ++n;
                co_yield 0.0f;
            }
        }(steps));
    RunFrame();
    EXPECT_EQ(steps, 1);
    RunFrames(2);
    EXPECT_EQ(steps, 3);
    // The next resume after the third yield ends the routine. Further frames must not step it
    // again.
    RunFrames(2);
    EXPECT_EQ(steps, 3);
}

// The queue's step follows the late updates of every other component.
class LateScheduler : public Ostrel::Behaviour
{
public:
    // A very high order puts this component behind ordinary ones; the queue's own step has to come
    // later still.
    int ExecutionOrder() const override { return 1000000; }
    // Must be set before the first frame: LateUpdate calls it unconditionally, and an empty
    // std::function throws when called.
    std::function<void()> onLateUpdate;

protected:
    void LateUpdate() override { onLateUpdate(); }
};

TEST_F(TaskQueueTest, DriverRunsAfterAllLateUpdatesAndSurvivesSceneLoads)
{
    TaskQueue& queue = StartQueue(1.0f);
    // Loaded after the queue was started, so its driver object already exists and has to outlast
    // the change of scene.
    Ostrel::Scenes::LoadScene("Next");
    auto* late = Ostrel::SceneObject::Create("Late")->AddComponent<LateScheduler>();
    std::vector<int> ranIn;
    late->onLateUpdate = [&] { queue.ScheduleAction([&] { ranIn.push_back(Frame()); }); };
    RunFrame();
    RunFrame();
    // An action queued in a late update runs in that very frame. Were the driver to step earlier,
    // the first action would not run before frame 2.
    EXPECT_EQ(ranIn, (std::vector<int>{1, 2}));
    // An ASSERT, since the next line dereferences the result.
    ASSERT_NE(Ostrel::SceneObject::Find("TaskQueue"), nullptr);
    EXPECT_NE(Ostrel::SceneObject::Find("TaskQueue")->GetComponent<TaskQueueBehaviour>(), nullptr);
}

TEST_F(TaskQueueTest, ThrowingActionIsLoggedDroppedAndThePassGoesOn)
{
    TaskQueue& queue = StartQueue(1.0f);
    int throws = 0;
    int after = 0;
    queue.ScheduleAction(
        [&]
        {
            ++throws;
            // Time spent before the throw, so that the used time checked below would stay above 0
            // if the failure skipped the end of the pass.
            Spend(0.001);
            throw std::runtime_error("action failed");
        });
    queue.ScheduleAction([&] { ++after; });
    RunFrame();
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "action failed"));
    // The task's entry must be undone on the way out of the exception. A depth left above 0 would
    // make the queue appear to be inside a task for good.
    EXPECT_EQ(queue.TaskDepth(), 0);
    EXPECT_FLOAT_EQ(queue.TaskUsedTime(), 0.0f);
    EXPECT_FALSE(queue.IsDuringUpdate());
    // Two more frames tell a dropped action from one that is kept and tried again.
    RunFrames(2);
    EXPECT_EQ(throws, 1);
}

TEST_F(TaskQueueTest, ThrowingRoutineIsLoggedDroppedAndThePassGoesOn)
{
    TaskQueue& queue = StartQueue(1.0f);
    int steps = 0;
    int otherSteps = 0;
    queue.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            ++n;
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // Without it the lambda would be an ordinary function and would throw right here,
            // before anything was scheduled.
            throw std::runtime_error("routine failed");
            co_return;
        }(steps));
    queue.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            ++n;
            co_return;
        }(otherSteps));
    RunFrame();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(otherSteps, 1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "routine failed"));
    EXPECT_EQ(queue.TaskDepth(), 0);
    EXPECT_FALSE(queue.IsDuringUpdate());
    RunFrames(2);
    EXPECT_EQ(steps, 1);
}

TEST_F(TaskQueueTest, RunActionPassesTheExceptionWithTheAccountingClosed)
{
    TaskQueue& queue = StartQueue(1.0f);
    // Unlike scheduled work, RunAction lets the exception through to its caller. The nested call
    // makes it cross two open levels, and each must lower the depth again.
    EXPECT_THROW(queue.RunAction([&] { queue.RunAction([] { throw std::runtime_error("inner"); }); }),
                 std::runtime_error);
    EXPECT_EQ(queue.TaskDepth(), 0);
}

TEST_F(TaskQueueTest, ClearFromInsideWorkDropsTheRest)
{
    TaskQueue& queue = StartQueue(1.0f);
    int later = 0;
    queue.ScheduleCoroutine(
        [](TaskQueue& q) -> StepRoutine
        {
            q.Clear();
            co_yield 0.0f;
        }(queue));
    queue.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            ++n;
            co_return;
        }(later));
    // The action pass comes before the routine pass, so this Clear is the first to run. It empties
    // the queue while the pass is still working through it, and the action behind it must not
    // follow.
    queue.ScheduleAction([&] { queue.Clear(); });
    queue.ScheduleAction([&] { ++later; });
    RunFrames(2);
    EXPECT_EQ(later, 0);
    // Clear resets the limit as well, so a caller has to set one again before ordinary queued work
    // can run.
    EXPECT_FLOAT_EQ(queue.TaskTimeLimit(), 0.0f);
}

// Work submitted from other threads is first seen by the pass after the
// submission: routines submitted during the action pass by this frame's
// routine pass, actions by the next frame's action pass, RealTime first.
TEST_F(TaskQueueTest, SubThreadWorkWaitsForTheNextPassAndRealTimeGoesFirst)
{
    TaskQueue& queue = StartQueue(1.0f);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::string> ran;
    std::vector<std::vector<int>> order(kThreads);
    int routineSteps = 0;
    queue.ScheduleAction([&] { ran.push_back("low"); }, Priority::Low);
    // High priority makes this run before the Low action, although it was queued second; all
    // submissions below therefore fall inside the action pass.
    queue.ScheduleAction(
        [&]
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
            {
                threads.emplace_back(
                    [&, t]
                    {
                        for (int i = 0; i < kPerThread; ++i)
                        {
                            // The thread and loop numbers are copied, because the action runs a
                            // frame later, when this thread has ended. The containers can be
                            // shared without a lock: only the actions write to them, and those run
                            // in the passes.
                            queue.ScheduleActionInSubThread(
                                [&, t, i]
                                {
                                    ran.push_back("normal");
                                    order[t].push_back(i);
                                });
                            queue.ScheduleCoroutineInSubThread(
                                [](int& n) -> StepRoutine
                                {
                                    ++n;
                                    co_return;
                                }(routineSteps));
                        }
                        queue.ScheduleActionInSubThread([&] { ran.push_back("realtime"); },
                                                        Priority::RealTime);
                    });
            }
            for (std::thread& thread : threads)
            {
                // Joining inside the action ensures that every submission is in before the pass
                // moves on.
                thread.join();
            }
        },
        Priority::High);
    RunFrame();
    // RealTime from another thread does not run at once as it does through ScheduleAction; it
    // waits for the next action pass like the rest.
    EXPECT_EQ(ran, std::vector<std::string>{"low"});
    EXPECT_EQ(routineSteps, kThreads * kPerThread);

    RunFrame();
    std::vector<std::string> expectedRan{"low"};
    // Each thread submitted its RealTime action last, yet all four run before the 200 normal ones.
    expectedRan.insert(expectedRan.end(), kThreads, "realtime");
    expectedRan.insert(expectedRan.end(), kThreads * kPerThread, "normal");
    EXPECT_EQ(ran, expectedRan);
    std::vector<int> expectedOrder(kPerThread);
    for (int i = 0; i < kPerThread; ++i)
    {
        expectedOrder[i] = i;
    }
    // Order is promised only within one thread. How the threads interleave varies from run to run,
    // so each thread's list is checked by itself.
    for (const std::vector<int>& perThread : order)
    {
        EXPECT_EQ(perThread, expectedOrder);
    }
}

TEST_F(TaskQueueTest, SubmissionsFromThreadsWhileFramesRunAllRunOnce)
{
    TaskQueue& queue = StartQueue(1.0f);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Plain integers are enough, as the submitting threads never touch them; the queued work
    // changes them while frames run on this thread.
    int actions = 0;
    int steps = 0;
    std::atomic<int> doneThreads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // The sum modulo 4 steps through all four priorities, RealTime included, and
                    // starts at a different one in each thread.
                    queue.ScheduleActionInSubThread([&] { ++actions; }, static_cast<Priority>((t + i) % 4));
                    // The ordinary ScheduleCoroutine is called from worker threads here, so it too
                    // has to accept submissions while a frame is running.
                    queue.ScheduleCoroutine(
                        [](int& n) -> StepRoutine
                        {
                            ++n;
                            co_yield 0.0f;
                            ++n;
                        }(steps));
                }
                // Raised only after a thread's last submission, so once all four are counted
                // nothing more can arrive.
                ++doneThreads;
            });
    }
    while (doneThreads.load() < kThreads)
    {
        RunFrame();
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // The last submissions may have come after the final pass of the loop. One frame takes them
    // up, and a second gives the latest routines the step after their yield, for 2 * 4 * 200 =
    // 1600 steps in all.
    RunFrames(2);
    EXPECT_EQ(actions, kThreads * kPerThread);
    EXPECT_EQ(steps, 2 * kThreads * kPerThread);
}

TEST_F(TaskQueueTest, GameStopResetDropsWorkAndTheNextUseStartsAfresh)
{
    TaskQueue& old = StartQueue(1.0f);
    // A weak pointer, so that the test itself does not keep the queue alive and expiry shows its
    // real end.
    const std::weak_ptr<TaskQueue> oldQueue = old.weak_from_this();
    const Ostrel::Handle<Ostrel::SceneObject> oldDriver = Ostrel::SceneObject::Find("TaskQueue");
    int runs = 0;
    // Three kinds of pending work, queued, submitted as from another thread, and a routine, so the
    // reset has to empty every store.
    old.ScheduleAction([&] { ++runs; });
    old.ScheduleActionInSubThread([&] { ++runs; });
    old.ScheduleCoroutine(
        [](int& n) -> StepRoutine
        {
            ++n;
            co_return;
        }(runs));

    StopGameCleaner::ClearAll();
    // Nothing else may hold the queue. From here on the reference named old dangles and must not
    // be used.
    EXPECT_TRUE(oldQueue.expired());

    TaskQueue& fresh = Queue();
    EXPECT_FLOAT_EQ(fresh.TaskTimeLimit(), 0.0f);
    // The new queue's idle first step. The old driver object is checked only after this frame, not
    // straight after the reset.
    RunFrame();
    EXPECT_FALSE(oldDriver);
    fresh.SetTaskTimeLimit(1.0f);
    fresh.ScheduleAction([&] { runs += 10; });
    RunFrame();
    // Old work would add 1 for each piece, so exactly 10 shows that none of the three survived
    // into the new queue.
    EXPECT_EQ(runs, 10);
}

} // namespace
