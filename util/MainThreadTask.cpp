// Hand-over of routines and actions from any thread to the main thread.
#include "util/MainThreadTask.h"

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "util/StopGameCleaner.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace
{

// Carries routines from any thread to the main thread through one locked queue. The RunAsync and
// RunUntilFinish calls put routines in, and Update takes them out and starts them. A blocked
// caller polls a shared finish flag, which is set when its routine ends, throws or is destroyed
// unfinished. Init has to run on the main thread first, because the thread checks compare against
// the id it records.
struct HandOverState
{
    std::atomic<std::thread::id> mainThreadId{};
    std::mutex taskQueueLock;
    std::deque<Ostrel::Routine> taskQueue;
    // The size of taskQueue, changed under the lock and read without it, so
    // a frame with nothing queued takes no lock.
    std::atomic<std::size_t> queued{0};
    // True while the component is disabled.
    std::atomic<bool> stopped{false};
};

HandOverState& State()
{
    // A function-local static is built on first use, so it is ready even for calls made during
    // static initialisation.
    static HandOverState state;
    return state;
}

[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&MainThreadTask::ClearStaticState);

constexpr auto kWaitPoll = std::chrono::milliseconds(20);

} // namespace

void MainThreadTask::Init()
{
    State().mainThreadId.store(std::this_thread::get_id());
    Ostrel::SceneObject* sceneObject = Ostrel::SceneObject::Create("MainThreadTask");
    Ostrel::Scenes::DontDestroyOnLoad(sceneObject);
    sceneObject->AddComponent<MainThreadTask>();
}

bool MainThreadTask::IsMainThread()
{
    return State().mainThreadId.load() == std::this_thread::get_id();
}

void MainThreadTask::RunAsync(Action action)
{
    Enqueue(MakeCoroutineFromAction(std::move(action)));
}

void MainThreadTask::RunAsync(Ostrel::Routine routine)
{
    Enqueue(std::move(routine));
}

void MainThreadTask::RunUntilFinish(Action action, const Flag* cancelFlag)
{
    if (IsMainThread())
    {
        // Queueing here would block the very thread whose Update has to start the work.
        action();
        return;
    }
    RunUntilFinish(MakeCoroutineFromAction(std::move(action)), cancelFlag);
}

void MainThreadTask::RunUntilFinish(Ostrel::Routine routine, const Flag* cancelFlag)
{
    if (IsMainThread())
    {
        throw std::logic_error("can not call this method in main thread, will cause deadlock");
    }
    // Shared ownership, because a cancelled waiter may return while the queued routine still holds
    // the flag.
    auto finished = std::make_shared<Flag>();
    Enqueue(WrapCoroutineAndSetFinishFlag(std::move(routine), FinishFlagSetter(finished)));
    while (true)
    {
        // While the component is disabled nothing drains the queue, so waiting on could last for
        // ever. The caller is not told which condition ended the wait.
        if ((cancelFlag != nullptr && cancelFlag->IsSet()) || finished->IsSet() || State().stopped.load())
        {
            return;
        }
        std::this_thread::sleep_for(kWaitPoll);
    }
}

void MainThreadTask::ClearStaticState()
{
    std::deque<Ostrel::Routine> dropped;
    {
        std::lock_guard<std::mutex> guard(State().taskQueueLock);
        // Swapping keeps the lock short and lets destructors run without it; one that queued new
        // work would otherwise lock the same mutex twice.
        dropped.swap(State().taskQueue);
        State().queued.store(0);
    }
    // Destroyed outside the lock: their finish flags release the waiters.
}

void MainThreadTask::OnEnable()
{
    State().stopped.store(false);
}

void MainThreadTask::OnDisable(Ostrel::DisableReason /*reason*/)
{
    State().stopped.store(true);
}

void MainThreadTask::Update()
{
    Ostrel::Routine routine;
    while (TryDequeue(routine))
    {
        // The lock is already released here, so a routine may queue further work; this loop picks
        // that up too.
        StartRoutine(std::move(routine));
    }
}

Ostrel::Routine MainThreadTask::MakeCoroutineFromAction(Action action)
{
    action();
    co_return;
}

Ostrel::Routine MainThreadTask::WrapCoroutineAndSetFinishFlag(Ostrel::Routine routine,
                                                              FinishFlagSetter finishFlag)
{
    try
    {
        while (routine.MoveNext())
        {
            co_yield std::move(routine.Current());
        }
    }
    catch (...)
    {
        // The waiter is released but does not see the exception, which goes on to whoever steps
        // this routine.
        finishFlag.Set();
        throw;
    }
    // Releases the waiter now instead of when the coroutine frame is destroyed.
    finishFlag.Set();
}

void MainThreadTask::Enqueue(Ostrel::Routine routine)
{
    std::lock_guard<std::mutex> guard(State().taskQueueLock);
    State().taskQueue.push_back(std::move(routine));
    State().queued.store(State().taskQueue.size());
}

bool MainThreadTask::TryDequeue(Ostrel::Routine& routine)
{
    // A stale zero only postpones the routine to a later Update.
    if (State().queued.load() == 0)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(State().taskQueueLock);
    // ClearStaticState may have emptied the queue between the count check and the lock.
    if (State().taskQueue.empty())
    {
        return false;
    }
    routine = std::move(State().taskQueue.front());
    State().taskQueue.pop_front();
    State().queued.store(State().taskQueue.size());
    return true;
}
