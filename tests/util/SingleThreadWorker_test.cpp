// The background worker: order, failures, callbacks, priority and stop.
#include "EngineTaskFixture.h"

#include "util/SingleThreadWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The worker logs from its own thread; the engine delivers such messages in
// the next frame.
class SingleThreadWorkerTest : public EngineTaskFixture
{
protected:
    // Call this on the test thread after the worker has logged and before asking Logged, because
    // the message only becomes visible once a frame has run.
    void DeliverLogs() { RunFrame(); }
};

// Holds a worker task until released.
class Gate
{
public:
    // The flag stays set for good, so an Open that comes before Wait is not lost.
    void Open()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = true;
        // Notifying under the lock keeps a waiter from returning, and from destroying a gate on
        // its stack, while notify_all is still using the condition variable.
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate covers a gate that is already open as well as spurious wake-ups.
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Two producers queue 200 tasks each. The order between the producers is left open; only the order
// within each one is checked.
TEST_F(SingleThreadWorkerTest, TasksFromTwoThreadsRunOneAtATimeInQueueOrder)
{
    constexpr int kPerThread = 200;
    std::vector<std::vector<int>> order(2);
    std::atomic<bool> running{false};
    std::atomic<int> overlaps{0};
    {
        SingleThreadWorker worker;
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kPerThread; ++i)
                    {
                        worker.StartTask(
                            [&, t, i]
                            {
                                // exchange returns the previous value, so true means another task
                                // was still between here and the reset below.
                                if (running.exchange(true))
                                {
                                    ++overlaps;
                                }
                                // This push takes no lock because it relies on the very rule under
                                // test, that tasks never overlap.
                                order[t].push_back(i);
                                running = false;
                            });
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        Gate drained;
        // Queued after both producers have joined, so it stands behind all 400 tasks; once it has
        // run, the results are complete and can be read from this thread.
        worker.StartTask([&] { drained.Open(); });
        drained.Wait();
    }
    EXPECT_EQ(overlaps.load(), 0);
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i)
    {
        expected[i] = i;
    }
    EXPECT_EQ(order[0], expected);
    EXPECT_EQ(order[1], expected);
}

TEST_F(SingleThreadWorkerTest, ThrowingTaskIsLoggedAndTheWorkerGoesOn)
{
    SingleThreadWorker worker;
    Gate after;
    worker.StartTask([] { throw std::runtime_error("task failed"); });
    // This second task can only run if the worker thread survived the throw. Waiting for it also
    // puts the log check after the failed task has been dealt with.
    worker.StartTask([&] { after.Open(); });
    after.Wait();
    DeliverLogs();
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "task failed"));
}

TEST_F(SingleThreadWorkerTest, NullTasksAreRefused)
{
    SingleThreadWorker worker;
    for (const std::function<void()>& start :
         std::vector<std::function<void()>>{[&] { worker.StartTask(nullptr); },
                                            [&]
                                            {
                                                // The result type is spelled out because a null task
                                                // gives the compiler nothing to deduce it from.
                                                worker.StartTaskWithCallback<int>(
                                                    nullptr, [](int) {}, nullptr);
                                            }})
    {
        try
        {
            start();
            // Reached only when the call accepted the null task. It records a failure without
            // leaving the loop, so the other entry point is still tried.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "param 1 can not be null");
        }
    }
}

// Where a result or a failure of StartTaskWithCallback goes.
struct CallbackCase
{
    const char* name;
    bool taskThrows;
    // When false, an empty std::function is passed as the failure callback.
    bool withOnException;
    // The callback records its call before it throws, so the call still appears in expected.
    bool onFinishThrows;
    const char* expected; // what was called, in order
    // Both exception texts contain "failed", so a single search covers a failing task and a
    // failing onFinish.
    bool logged;
};

class SingleThreadWorkerCallbacks : public SingleThreadWorkerTest,
                                    public ::testing::WithParamInterface<CallbackCase>
{
};

TEST_P(SingleThreadWorkerCallbacks, RouteTheResultOrTheFailure)
{
    const CallbackCase& c = GetParam();
    // Written by the callbacks and read here only after the drain task has run, which is why it
    // needs no lock.
    std::string calls;
    {
        SingleThreadWorker worker;
        std::function<void(std::exception_ptr)> onException;
        if (c.withOnException)
        {
            onException = [&](std::exception_ptr ex)
            {
                try
                {
                    // An exception_ptr gives no direct access to its exception; rethrowing it is
                    // the way to read the message.
                    std::rethrow_exception(ex);
                }
                catch (const std::exception& e)
                {
                    calls += std::string("onException(") + e.what() + ")";
                }
            };
        }
        worker.StartTaskWithCallback<int>(
            [&]
            {
                if (c.taskThrows)
                {
                    throw std::runtime_error("task failed");
                }
                return 7;
            },
            [&](int result)
            {
                calls += "onFinish(" + std::to_string(result) + ")";
                if (c.onFinishThrows)
                {
                    throw std::runtime_error("onFinish failed");
                }
            },
            onException);
        // Tasks run in queue order, so once this one opens the gate the task above and its
        // callback are finished, whichever route was taken.
        Gate drained;
        worker.StartTask([&] { drained.Open(); });
        drained.Wait();
    }
    DeliverLogs();
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(Logged(Ostrel::LogType::Exception, "failed"), c.logged);
}

// In the last case the task returns 7, onFinish records "onFinish(7)" and then throws. Although
// onException is set, it must not be called, so the calls stay "onFinish(7)" and the failure shows
// up in the log instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleThreadWorkerCallbacks,
    ::testing::Values(
        CallbackCase{"ResultGoesToOnFinish", false, true, false, "onFinish(7)", false},
        CallbackCase{"FailureGoesToOnException", true, true, false, "onException(task failed)", false},
        CallbackCase{"FailureWithoutOnExceptionIsLogged", true, false, false, "", true},
        CallbackCase{"OnFinishFailureIsLoggedNotRouted", false, true, true, "onFinish(7)", true}),
    [](const ::testing::TestParamInfo<CallbackCase>& info) { return info.param.name; });

TEST_F(SingleThreadWorkerTest, LowerPriorityAppliesToTheWorkerThread)
{
    SingleThreadWorker worker;
    worker.SetThreadPriority(ThreadPriority::BelowNormal);
    // Nice values run from -20 to 19, so -100 cannot be mistaken for a value that was read.
    std::atomic<int> nice{-100};
    Gate read;
    worker.StartTask(
        [&]
        {
            // On Linux, PRIO_PROCESS with a thread id reads the nice value of that one thread, so
            // gettid has to be called inside the task.
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            read.Open();
        });
    read.Wait();
    // BelowNormal is expected to become nice 5. The check after it needs a test process that was
    // itself started at nice 0.
    EXPECT_EQ(nice.load(), 5);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0); // this thread is untouched
}

TEST_F(SingleThreadWorkerTest, StopEndsAnIdleWorkerAndLaterTasksDoNotRun)
{
    SingleThreadWorker worker;
    Gate ran;
    // Proves the thread is up and has emptied its queue, so that Stop meets an idle worker rather
    // than one still starting.
    worker.StartTask([&] { ran.Open(); });
    ran.Wait();
    // Gives the worker time to fall asleep on its event; the outcome does
    // not depend on it, only the chance to catch a Stop that cannot wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.Stop();
    worker.Join(); // returns only when the idle thread woke and ended
    // A plain bool is enough, since the worker thread has already ended and nothing else could
    // write it.
    bool ranAfterStop = false;
    worker.StartTask([&] { ranAfterStop = true; });
    EXPECT_FALSE(ranAfterStop);
}

TEST_F(SingleThreadWorkerTest, StopFinishesTheDrainUnderWay)
{
    SingleThreadWorker worker;
    Gate started;
    Gate gate;
    std::atomic<int> ran{0};
    worker.StartTask(
        [&]
        {
            started.Open();
            // Holds the first task so that Stop arrives with one task running and two more queued.
            gate.Wait();
            ++ran;
        });
    worker.StartTask([&] { ++ran; });
    worker.StartTask([&] { ++ran; });
    // Without this wait Stop could come before the worker had picked up anything, and no drain
    // would be under way.
    started.Wait();
    worker.Stop();
    // Must come before Join, which would otherwise wait forever for the held task.
    gate.Open();
    worker.Join();
    // The held task and the two queued behind it all count, although Stop was called before any of
    // them had finished.
    EXPECT_EQ(ran.load(), 3);
}

} // namespace
