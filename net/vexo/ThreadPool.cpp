// The pool's threads, task queue and counts, joined at process exit.
#include "net/vexo/ThreadPool.h"

#include "platform/engine/EngineLog.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace VEXO::Common
{

namespace
{

// Holds the queue, the counts and the thread handles that the static ThreadPool functions and each
// thread's loop share. A task goes in at the back and is taken from the front by a waiting thread.
// Ending is a matter of counting: requests raise remove_count, and a thread that sees one after
// its task lowers both counts and leaves. Each of the three mutexes guards its own group of
// fields.
struct PoolState
{
    std::mutex tasksLock;
    std::condition_variable tasksReady;
    std::deque<std::shared_ptr<Runnable>> tasks;

    std::mutex thread_count_locker;
    int thread_count = 0;
    int remove_count = 0;

    std::mutex threadsLock;
    std::vector<std::thread> threads;

    std::atomic<void (*)()> wakeHook{nullptr};

    void WakeWaitingTask()
    {
        // Loaded once, so the pointer tested is the pointer called even if SetWakeHook runs in
        // between.
        if (void (*wake)() = wakeHook.load())
            wake();
    }

    bool RemovalPending()
    {
        std::lock_guard<std::mutex> guard(thread_count_locker);
        return remove_count > 0;
    }

    void WakeAll()
    {
        {
            // remove_count changes under another mutex, so a thread may have just found nothing to
            // do. Holding tasksLock here means that thread is already asleep when the notification
            // comes, and does not miss it.
            std::lock_guard<std::mutex> guard(tasksLock);
            tasksReady.notify_all();
        }
        WakeWaitingTask();
    }

    ~PoolState()
    {
        ThreadPool::ShutDown();
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> guard(threadsLock);
            // The handles are moved out so that threadsLock is not held during the joins.
            running.swap(threads);
        }
        for (std::thread& thread : running)
        {
            // When exit is called from a pool thread, that thread runs this destructor and cannot
            // join itself.
            if (thread.get_id() == std::this_thread::get_id())
            {
                thread.detach();
            }
            else
            {
                thread.join();
            }
        }
    }
};

PoolState& Pool()
{
    static PoolState state;
    return state;
}

void WriteTaskError(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogError(std::string("ThreadPool: a task failed: ") + e.what());
    }
    catch (...)
    {
        Ostrel::EngineLog::LogError("ThreadPool: a task failed: unknown exception");
    }
}

} // namespace

ThreadPool::ThreadPool() = default;

void ThreadPool::AddThread()
{
    PoolState& s = Pool();
    int number;
    {
        // Counted before it starts, so that a shut-down asked for before the
        // new thread runs still reaches it.
        std::lock_guard<std::mutex> guard(s.thread_count_locker);
        number = ++s.thread_count;
    }
    Ostrel::EngineLog::Log("Start thread" + std::to_string(number));
    std::lock_guard<std::mutex> guard(s.threadsLock);
    s.threads.emplace_back(
        []
        {
            ThreadPool pool;
            pool.run();
        });
}

void ThreadPool::AddTask(std::shared_ptr<Runnable> r)
{
    Requeue(std::move(r));
    // The wake follows the queuing, so a thread brought back from a long wait finds the task
    // there.
    Pool().WakeWaitingTask();
}

void ThreadPool::Requeue(std::shared_ptr<Runnable> r)
{
    PoolState& s = Pool();
    std::lock_guard<std::mutex> guard(s.tasksLock);
    s.tasks.push_back(std::move(r));
    s.tasksReady.notify_one();
}

void ThreadPool::SetWakeHook(void (*wake)())
{
    Pool().wakeHook = wake;
}

void ThreadPool::RemoveThread()
{
    PoolState& s = Pool();
    {
        std::lock_guard<std::mutex> guard(s.thread_count_locker);
        // Requests never exceed the threads: with one thread and one request pending, a second
        // call changes nothing.
        if (s.remove_count >= s.thread_count)
        {
            return;
        }
        ++s.remove_count;
    }
    s.WakeAll();
}

int ThreadPool::ThreadCount()
{
    PoolState& s = Pool();
    std::lock_guard<std::mutex> guard(s.thread_count_locker);
    return s.thread_count;
}

void ThreadPool::ShutDown()
{
    PoolState& s = Pool();
    {
        std::lock_guard<std::mutex> guard(s.thread_count_locker);
        // Assigned, not added: with three threads and one request pending the result is 3, not 4.
        s.remove_count = s.thread_count;
    }
    s.WakeAll();
}

void ThreadPool::run()
{
    PoolState& s = Pool();
    for (;;)
    {
        std::shared_ptr<Runnable> task;
        {
            std::unique_lock<std::mutex> lock(s.tasksLock);
            // Takes thread_count_locker inside tasksLock. Code holding thread_count_locker must
            // therefore not take tasksLock, which is why callers release it before WakeAll.
            s.tasksReady.wait(lock, [&s] { return !s.tasks.empty() || s.RemovalPending(); });
            if (!s.tasks.empty())
            {
                task = std::move(s.tasks.front());
                s.tasks.pop_front();
            }
        }
        if (task)
        {
            try
            {
                task->run();
            }
            catch (...)
            {
                WriteTaskError(std::current_exception());
            }
            // Drops the reference before the lock below, so a task destroyed here may call the
            // pool without deadlock.
            task.reset();
        }
        std::lock_guard<std::mutex> guard(s.thread_count_locker);
        // Checked after each task, even with more queued; those stay in the queue for other
        // threads.
        if (s.remove_count >= 1)
        {
            --s.remove_count;
            --s.thread_count;
            return;
        }
    }
}

} // namespace VEXO::Common
