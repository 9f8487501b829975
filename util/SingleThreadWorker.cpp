// The background worker thread with its queue of actions.
#include "util/SingleThreadWorker.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Lifecycle.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Nice values of the priority scale.
int NiceOf(ThreadPriority priority)
{
    switch (priority)
    {
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::AboveNormal:
        // Negative nice values raise the priority, which the system may refuse to a process
        // without the privilege; SetThreadPriority then logs a warning.
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}

} // namespace

SingleThreadWorker::SingleThreadWorker()
{
    std::promise<pid_t> started;
    std::future<pid_t> threadId = started.get_future();
    m_thread = std::thread(
        [this, &started]
        {
            started.set_value(gettid());
            WorkerProc();
        });
    // Blocks until the worker has reported its own id, so m_threadId is set before a caller can
    // reach SetThreadPriority.
    m_threadId = threadId.get();
}

SingleThreadWorker::~SingleThreadWorker()
{
    Stop();
    if (m_thread.get_id() == std::this_thread::get_id())
    {
        m_thread.detach();
        return;
    }
    Join();
}

void SingleThreadWorker::StartTask(Task task)
{
    if (!task)
    {
        throw std::invalid_argument("param 1 can not be null");
    }
    {
        std::lock_guard<std::mutex> guard(m_taskQueueLock);
        m_taskQueue.push_back(std::move(task));
    }
    // Set after the push, so the woken worker finds the task. If it is still draining, the event
    // stays set and its next WaitOne returns at once.
    m_newTaskEvent.Set();
}

void SingleThreadWorker::SetThreadPriority(ThreadPriority priority)
{
    // On Linux, PRIO_PROCESS with a thread id changes that one thread, not the whole process.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(m_threadId), NiceOf(priority)) != 0)
    {
        // Saved first, because building the message may overwrite errno.
        const int error = errno;
        Ostrel::EngineLog::LogWarning(std::string("SingleThreadWorker: could not set the thread priority: ") +
                                      std::strerror(error));
    }
}

void SingleThreadWorker::Stop()
{
    // The flag must be set before the event; otherwise the worker could wake, still read false and
    // go back to sleep.
    m_stopFlag.store(true);
    // Wakes an idle worker, which would otherwise wait for a task forever.
    m_newTaskEvent.Set();
}

void SingleThreadWorker::Join()
{
    // After a first join the thread is no longer joinable, so a repeated call does nothing.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
    {
        m_thread.join();
    }
}

bool SingleThreadWorker::TryDequeue(Task& task)
{
    std::lock_guard<std::mutex> guard(m_taskQueueLock);
    if (m_taskQueue.empty())
    {
        return false;
    }
    // Moved out under the lock and run by WorkerProc without it, so a running task can itself call
    // StartTask.
    task = std::move(m_taskQueue.front());
    m_taskQueue.pop_front();
    return true;
}

void SingleThreadWorker::WorkerProc()
{
    while (!m_stopFlag.load())
    {
        Task task;
        while (TryDequeue(task))
        {
            try
            {
                task();
            }
            catch (...)
            {
                Ostrel::Lifecycle::LogCallbackException(std::current_exception());
            }
            // Frees what the task captured now; otherwise the last task's captures would live on
            // while the worker sleeps in WaitOne.
            task = nullptr;
        }
        m_newTaskEvent.WaitOne();
    }
}
