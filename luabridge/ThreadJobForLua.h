// The worker-thread Lua job's hold on the Lua state: while a job is
// processing, every thread but the job's worker that asks the state host for
// the state waits until the job's finish is collected. Only this wait is
// built so far, with the Processing flag as its Lua member; a later step
// completes the job itself (start, worker thread, time limit and the rest of
// its Lua members).
#pragma once

#include "luabridge/HostType.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class ThreadJobForLua
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~ThreadJobForLua() = default;

    // True from the moment the worker is signalled until the finish is
    // collected by WaitForJobFinish.
    static bool Processing() { return s_processing.load(std::memory_order_acquire); }
    static void SetProcessing(bool processing);

    // The worker thread, which passes the state accessor without waiting.
    static std::thread::id ThreadId() { return s_threadId.load(std::memory_order_acquire); }
    static void SetThreadId(std::thread::id id) { s_threadId.store(id, std::memory_order_release); }

    // Called by the worker when its job has ended.
    static void NotifyJobFinished();

    // Collects a running job: waits for its finish, then clears Processing.
    // True when it waited; false, changing nothing, when no job was running.
    static bool WaitForJobFinish();

private:
    static inline std::atomic<bool> s_processing{false};
    static inline std::atomic<std::thread::id> s_threadId{};
    static inline std::mutex s_lock;
    static inline std::condition_variable s_finished;
    static inline bool s_jobFinished = false;
};

KT_HOST_TYPE(ThreadJobForLua);
