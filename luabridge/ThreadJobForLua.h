// ThreadJobForLua: the worker-thread Lua job. Scripts call Init once and
// SetHasPendingJob in each frame in which the Lua global DoThreadJob is to
// run; the driver component on the holder object "ThreadJobForLua" starts
// the job after all frame updates (StartJob, in its late update) and
// collects it at the end of the frame (WaitForJobFinish, in its end-of-frame
// routine). In worker mode the job runs on a thread of its own on the
// current Lua state, overlapping the rest of the frame; in main-thread mode
// the late update calls DoThreadJob directly.
//
// While a job runs in worker mode it holds the Lua state alone: the state
// host's accessor (LuaState::L) makes every thread but the worker wait for
// the job first (WaitForRunningJob), and JobTimeLimitReached reads true
// while somebody waits, so that the script can finish early.
//
// The job survives a stop and restart of the game: no static-state reset is
// registered, and the worker asks for the current state at every job.
//
// Threads: everything but the worker's body runs on the main thread. Lua
// code on the worker may read the members; the writes that could let two
// threads into the Lua state, or make a thread wait for a job that is not
// running, are ignored with a warning, and Destroy and WaitForJobFinish
// called on the worker fail instead of waiting for themselves.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/LuaTruth.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "util/AutoResetEvent.h"

#include <atomic>
#include <memory>
#include <thread>

class ThreadJobForLua : public HostObject, public std::enable_shared_from_this<ThreadJobForLua>
{
public:
    ThreadJobForLua(const ThreadJobForLua&) = delete;
    ThreadJobForLua& operator=(const ThreadJobForLua&) = delete;
    // Ends a worker that Destroy did not end (the process going away).
    ~ThreadJobForLua() override;

    // Creates the instance, its worker (unless runInMainThread) and the
    // holder object; nothing when an instance exists, whatever its mode.
    // Lua passes the mode as Lua truth: Init() starts the worker.
    static void Init(LuaTruth runInMainThread);
    // Asks for a job at the next late update; nothing without an instance.
    static void SetHasPendingJob();
    // Ends the job and the worker (joined), destroys the holder object at
    // once and forgets the instance; nothing without an instance. Throws
    // std::logic_error on the worker thread.
    static void Destroy();

    // The instance; null before Init and after Destroy.
    static std::shared_ptr<ThreadJobForLua> Instance() { return m_Instance; }
    // The instance's time-limit flag; throws without an instance.
    static bool JobTimeLimitReached();

    // True from the moment the worker is signalled until WaitForJobFinish
    // collects the finish.
    static bool Processing() { return s_processing.load(); }
    // The script's write: ignored with a warning while a job runs and when
    // it would set the flag with no job started.
    static void SetProcessing(bool processing);

    // The integer id of the calling thread, given on first use (from 1).
    static int CurrentThreadId();
    // True on the worker thread of the job.
    static bool IsWorkerThread();

    // The waiting rule of the state accessor: while a job runs, a thread
    // other than the worker waits until it has finished. Returns at once
    // on the worker and when no job runs.
    static void WaitForRunningJob();

    // The worker's thread id, written by the worker when it starts; 0 in
    // main-thread mode.
    int ThreadId() const { return m_ThreadId.load(); }
    // The script's write: ignored with a warning while a job runs and for
    // the main thread's id.
    void SetThreadId(int threadId);

    // Starts the pending job: signals the worker, or in main-thread mode
    // runs DoThreadJob now. Nothing without a pending job, while the job
    // runs, or after Destroy.
    void StartJob();
    // StartJob as Lua calls it: in worker mode the calling script's thread
    // is inside the Lua state, so it waits for the job it started.
    void StartJobFromScript();
    // Collects a running job: true when it waited, and always true in
    // main-thread mode; false, changing nothing, when no job was running.
    // Throws std::logic_error on the worker thread.
    bool WaitForJobFinish();

    const HostType& GetHostType() const override;

private:
    explicit ThreadJobForLua(bool runInMainThread);

    // WaitForJobFinish without the check of the calling thread.
    bool CollectJob();
    void WorkerProc();
    // Pushes the Lua global DoThreadJob of the current state and calls it
    // through the logged call; nothing without a state.
    static void RunDoThreadJob();

    static inline std::shared_ptr<ThreadJobForLua> m_Instance;
    static inline std::atomic<bool> s_processing{false};

    Ostrel::Handle<Ostrel::SceneObject> m_HolderGo;
    std::thread m_Thread;
    AutoResetEvent m_StartEvent;
    AutoResetEvent m_FinishEvent;
    // Set and read on the main thread; atomic because a script on the
    // worker may ask for a job too.
    std::atomic<bool> m_HasPendingJob{false};
    const bool m_RunInMainThread;
    // The id of the thread that made the instance, refused as ThreadId.
    const int m_MainThreadId;
    std::atomic<bool> m_QuitFlag{false};
    std::atomic<bool> m_JobTimeLimitReached{false};
    std::atomic<int> m_ThreadId{0};
    // Set by Destroy: StartJob does nothing afterwards.
    std::atomic<bool> m_Destroyed{false};
};

KT_HOST_TYPE(ThreadJobForLua);
