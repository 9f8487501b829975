// One background thread that runs queued actions one at a time, in the
// order queued. The thread starts with the object and sleeps on an
// auto-reset event while idle. What an action throws is written to the
// engine log as an exception and the worker goes on. Stop ends the thread
// after the tasks already being drained; it also wakes an idle worker.
// Every operation may be called from any thread; destroying the worker
// stops it and waits for its thread (never from inside one of its tasks).
#pragma once

#include "util/AutoResetEvent.h"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/types.h>
#include <thread>
#include <utility>

// The platform's thread-priority scale.
enum class ThreadPriority
{
    Lowest = 0,
    BelowNormal = 1,
    Normal = 2,
    AboveNormal = 3,
    Highest = 4,
};

class SingleThreadWorker
{
public:
    using Task = std::function<void()>;

    SingleThreadWorker();
    ~SingleThreadWorker();
    SingleThreadWorker(const SingleThreadWorker&) = delete;
    SingleThreadWorker& operator=(const SingleThreadWorker&) = delete;

    // Throws std::invalid_argument "param 1 can not be null" for an empty
    // task; nothing is queued then.
    void StartTask(Task task);
    // On the worker: result = task(); onFinish(result) when it returned and
    // onFinish is set. When task throws, onException gets the exception, or
    // with no onException the worker logs it. What onFinish throws is logged.
    template <class T>
    void StartTaskWithCallback(std::function<T()> task, std::function<void(T)> onFinish,
                               std::function<void(std::exception_ptr)> onException);

    // Applies the priority to the worker thread's scheduling; a refusal by
    // the system is logged as a warning.
    void SetThreadPriority(ThreadPriority priority);
    // The thread ends once the drain under way is over, or at once when it
    // is idle; tasks queued later are not run.
    void Stop();
    // Waits for the thread to end (after Stop). Not from the worker itself.
    void Join();

private:
    void WorkerProc();
    bool TryDequeue(Task& task);

    std::atomic<bool> m_stopFlag{false};
    std::mutex m_taskQueueLock;
    std::deque<Task> m_taskQueue;
    AutoResetEvent m_newTaskEvent;
    // The system's id of the worker thread, for its priority.
    pid_t m_threadId = 0;
    std::thread m_thread;
};

template <class T>
void SingleThreadWorker::StartTaskWithCallback(std::function<T()> task, std::function<void(T)> onFinish,
                                               std::function<void(std::exception_ptr)> onException)
{
    if (!task)
    {
        throw std::invalid_argument("param 1 can not be null");
    }
    StartTask(
        [task = std::move(task), onFinish = std::move(onFinish), onException = std::move(onException)]
        {
            std::optional<T> result;
            try
            {
                result.emplace(task());
            }
            catch (...)
            {
                if (!onException)
                {
                    throw;
                }
                onException(std::current_exception());
                return;
            }
            // Outside the try: what onFinish throws goes to the worker loop.
            if (onFinish)
            {
                onFinish(std::move(*result));
            }
        });
}
