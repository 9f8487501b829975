// Hand-over of work to the main thread: RunAsync, RunUntilFinish from other
// threads, its cancel flag and its release by the disabled component and by
// the game-stop reset.
#include "EngineTaskFixture.h"

#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "util/MainThreadTask.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{

// Drives work handed from worker threads to the main thread, a part played by the test thread
// because SetUp calls Init on it. Queued work advances when that thread runs frames. A test
// therefore joins its worker at once if the worker has no need of a frame, and otherwise runs
// frames until the worker raises an atomic flag, then joins. The counter fed by Steps shows how
// far a queued routine has come.
class MainThreadTaskTest : public EngineTaskFixture
{
protected:
    void SetUp() override
    {
        EngineTaskFixture::SetUp();
        MainThreadTask::Init();
    }

    // Runs frames until done turns true.
    void RunFramesUntil(const std::atomic<bool>& done)
    {
        while (!done.load())
        {
            RunFrame();
            std::this_thread::yield();
        }
    }

    static MainThreadTask* Component()
    {
        return Ostrel::SceneObject::Find("MainThreadTask")->GetComponent<MainThreadTask>();
    }
};

// Counts before it yields, so every resumption up to count adds one and a further one ends the
// routine. The counter is held by reference and must outlive the routine.
Ostrel::Routine Steps(std::atomic<int>& steps, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ++steps;
        co_yield nullptr;
    }
}

TEST_F(MainThreadTaskTest, IsMainThreadOnlyOnTheInitThread)
{
    EXPECT_TRUE(MainThreadTask::IsMainThread());
    // Starts as true so that the check fails unless the thread really writes false.
    bool onOther = true;
    std::thread([&] { onOther = MainThreadTask::IsMainThread(); }).join();
    EXPECT_FALSE(onOther);
}

TEST_F(MainThreadTaskTest, RunAsyncStartsWorkInTheNextUpdate)
{
    std::atomic<int> steps{0};
    std::thread::id ranOn;
    std::thread(
        [&]
        {
            MainThreadTask::RunAsync([&] { ranOn = std::this_thread::get_id(); });
            MainThreadTask::RunAsync(Steps(steps, 3));
        })
        .join();
    // The worker has already returned, yet no step has run: RunAsync queues the routine without
    // starting it.
    EXPECT_EQ(steps.load(), 0);
    RunFrame();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(steps.load(), 1); // the first step runs when it is started
    // One step in the first frame and one in each of these two give 1 + 2 = 3.
    RunFrames(2);
    EXPECT_EQ(steps.load(), 3);
}

TEST_F(MainThreadTaskTest, OnTheMainThreadActionsRunAtOnceAndRoutinesThrow)
{
    int runs = 0;
    MainThreadTask::RunUntilFinish([&] { ++runs; }, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(MainThreadTask::RunUntilFinish([] { throw std::runtime_error("passes on"); }, nullptr),
                 std::runtime_error);

    std::atomic<int> steps{0};
    try
    {
        MainThreadTask::RunUntilFinish(Steps(steps, 1), nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "can not call this method in main thread, will cause deadlock");
    }
    // These frames would expose a routine that had been queued before the exception was thrown.
    RunFrames(2);
    EXPECT_EQ(steps.load(), 0);
}

TEST_F(MainThreadTaskTest, WaiterReturnsAfterTheLastStepOnTheMainThread)
{
    std::atomic<int> steps{0};
    std::atomic<int> stepsSeenOnReturn{0};
    std::atomic<bool> done{false};
    std::atomic<std::thread::id> actionThread{};
    std::thread waiter(
        [&]
        {
            MainThreadTask::RunUntilFinish(Steps(steps, 3), nullptr);
            stepsSeenOnReturn = steps.load();
            MainThreadTask::RunUntilFinish([&] { actionThread = std::this_thread::get_id(); }, nullptr);
            done = true;
        });
    // Frames must run before the join, since the worker blocks until its work has run here.
    RunFramesUntil(done);
    waiter.join();
    EXPECT_EQ(stepsSeenOnReturn.load(), 3);
    EXPECT_EQ(actionThread.load(), std::this_thread::get_id());
}

TEST_F(MainThreadTaskTest, WaiterIsReleasedWhenAStepThrows)
{
    std::atomic<bool> done{false};
    std::thread waiter(
        [&]
        {
            MainThreadTask::RunUntilFinish([] { throw std::runtime_error("handed-over work failed"); },
                                           nullptr);
            done = true;
        });
    RunFramesUntil(done);
    waiter.join();
    // The exception ends up in the log. Had it reached the waiter, it would have escaped the
    // thread function and terminated the process.
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "handed-over work failed"));
}

TEST_F(MainThreadTaskTest, SetCancelFlagReturnsAndTheWorkStillRuns)
{
    MainThreadTask::Flag cancel;
    cancel.Set();
    std::atomic<int> steps{0};
    // With the flag already set the call needs no frame to return, so joining before RunFrame does
    // not deadlock.
    std::thread([&] { MainThreadTask::RunUntilFinish(Steps(steps, 1), &cancel); }).join();
    EXPECT_EQ(steps.load(), 0);
    RunFrame();
    EXPECT_EQ(steps.load(), 1);
}

TEST_F(MainThreadTaskTest, DisablingTheComponentReleasesWaiters)
{
    std::atomic<int> released{0};
    std::atomic<int> steps{0};
    std::thread first([&] { MainThreadTask::RunUntilFinish(Steps(steps, 1), nullptr), ++released; });
    std::thread second([&] { MainThreadTask::RunUntilFinish(Steps(steps, 1), nullptr), ++released; });
    // Nothing orders this against the two threads, so a wait may begin before or after the
    // component is disabled, and must end in both cases.
    Component()->SetEnabled(false);
    first.join();
    second.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(steps.load(), 0);

    Component()->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(steps.load(), 2); // the routines stayed queued
}

// The reset drops routines not yet started; waiting on one of them must not
// block forever.
TEST_F(MainThreadTaskTest, GameStopResetReleasesWaitersOfDroppedWork)
{
    std::atomic<int> steps{0};
    std::atomic<bool> done{false};
    std::thread waiter(
        [&]
        {
            MainThreadTask::RunUntilFinish(Steps(steps, 1), nullptr);
            done = true;
        });
    // No frame runs: only the reset can release the waiter, once its
    // routine is queued.
    while (!done.load())
    {
        // Repeated because a reset that comes before the routine is queued has nothing of this
        // waiter's to drop.
        StopGameCleaner::ClearAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiter.join();
    RunFrames(2);
    EXPECT_EQ(steps.load(), 0);
}

} // namespace
