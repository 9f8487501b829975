// ThreadPool: the library's threads and their one first-in-first-out queue
// of tasks. A thread runs queued tasks one after another; what a task throws
// is logged as an error and the thread goes on. A thread ends after
// a task once it has been asked to (RemoveThread, ShutDown); an idle thread
// asked to end ends at once. At process exit every thread is asked to end
// and joined. A task that waits without a bound (the reactor) installs a
// wake hook, called whenever another task is queued or a thread is asked to
// end, so that its thread comes back to the queue.
#pragma once

#include "net/vexo/Runnable.h"

#include <memory>

namespace VEXO::Common
{

class ThreadPool
{
public:
    // Logs "Start thread{n}" and starts one more thread.
    static void AddThread();
    // Queues the task and wakes one waiting thread (and the waiting task).
    static void AddTask(std::shared_ptr<Runnable> r);
    // Queues a task again from inside its own run, without the wake hook.
    static void Requeue(std::shared_ptr<Runnable> r);
    // Installs the hook that ends the waiting task's wait; any thread.
    static void SetWakeHook(void (*wake)());
    // Asks one thread to end, if fewer have been asked than are running.
    static void RemoveThread();
    // The threads running.
    static int ThreadCount();
    // Asks every running thread to end.
    static void ShutDown();

private:
    // Made on each pool thread (AddThread has counted it).
    ThreadPool();
    // The loop of one pool thread.
    void run();
};

} // namespace VEXO::Common
