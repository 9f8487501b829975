// The worker-thread Lua job: creation, the worker, starting and collecting
// a job, the waiting rule of the state accessor, the guarded script writes
// and the end.
#include "luabridge/ThreadJobForLua.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/ThreadJobForLuaStart.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/Scene.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace
{

// Runs the Lua global DoThreadJob on request, either on a worker thread or directly inside the
// main thread's call. In worker mode two events carry control: StartJob raises s_processing and
// signals the start, WorkerProc runs the job and signals the finish, and CollectJob waits for that
// signal and lowers the flags. Because s_processing stays true until the finish is collected, a
// second start cannot overtake an uncollected one. Init has to come first, since the other static
// calls work on the instance it makes.
std::atomic<int> s_nextThreadId{1};
thread_local int t_threadId = 0;
thread_local bool t_isJobWorker = false;

// The bound functions that would wait for the job they run in.
void RefuseOnWorker(const char* function)
{
    // The flag is thread-local and set only in WorkerProc, so it identifies the calling thread
    // itself, whatever a script has written to ThreadId.
    if (t_isJobWorker)
        throw std::logic_error(std::string("ThreadJobForLua.") + function +
                               " called on the job's worker thread, which would wait for itself");
}

} // namespace

ThreadJobForLua::ThreadJobForLua(bool runInMainThread)
    : m_RunInMainThread(runInMainThread), m_MainThreadId(CurrentThreadId())
{
}

ThreadJobForLua::~ThreadJobForLua()
{
    // A std::thread destroyed while still joinable terminates the process. The quit flag is set
    // before the signal so that the woken worker sees it and leaves its loop instead of running a
    // job.
    if (m_Thread.joinable())
    {
        m_QuitFlag = true;
        m_StartEvent.Set();
        m_Thread.join();
    }
}

int ThreadJobForLua::CurrentThreadId()
{
    // Zero means that this thread has no id yet. The first thread to ask gets 1, the next 2, and
    // the atomic counter keeps two threads from getting the same number.
    if (t_threadId == 0)
        t_threadId = s_nextThreadId.fetch_add(1);
    return t_threadId;
}

bool ThreadJobForLua::IsWorkerThread()
{
    return t_isJobWorker;
}

void ThreadJobForLua::Init(LuaTruth runInMainThread)
{
    if (m_Instance)
        return;
    // The constructor is private, so std::make_shared cannot reach it. The shared_ptr is needed
    // because StartJob calls shared_from_this.
    m_Instance = std::shared_ptr<ThreadJobForLua>(new ThreadJobForLua(runInMainThread));
    // The worker gets a raw pointer and holds no share of the instance, so the thread must be
    // joined before the instance is freed.
    if (!runInMainThread)
        m_Instance->m_Thread = std::thread(&ThreadJobForLua::WorkerProc, m_Instance.get());
    Ostrel::SceneObject* holder = Ostrel::SceneObject::Create("ThreadJobForLua");
    Ostrel::Scenes::DontDestroyOnLoad(holder);
    m_Instance->m_HolderGo = holder;
    holder->AddComponent<ThreadJobForLuaStart>();
}

void ThreadJobForLua::SetHasPendingJob()
{
    if (const std::shared_ptr<ThreadJobForLua> job = m_Instance)
        job->m_HasPendingJob = true;
}

bool ThreadJobForLua::JobTimeLimitReached()
{
    if (!m_Instance)
        throw NullReferenceError("ThreadJobForLua.JobTimeLimitReached: there is no instance (Init first)");
    return m_Instance->m_JobTimeLimitReached;
}

void ThreadJobForLua::SetProcessing(bool processing)
{
    // Neither branch stores anything. Writing false while no job runs passes silently, as the flag
    // is false already.
    if (Processing())
        Ostrel::EngineLog::LogWarning("ThreadJobForLua.Processing is not written while a job runs");
    else if (processing)
        Ostrel::EngineLog::LogWarning("ThreadJobForLua.Processing = true is ignored: no job was started");
}

void ThreadJobForLua::SetThreadId(int threadId)
{
    if (Processing())
        Ostrel::EngineLog::LogWarning("ThreadJobForLua.ThreadId is not written while a job runs");
    else if (threadId == m_MainThreadId)
        Ostrel::EngineLog::LogWarning("ThreadJobForLua.ThreadId = " + std::to_string(threadId) +
                                      " is ignored: it is the main thread's id");
    else
        m_ThreadId = threadId;
}

void ThreadJobForLua::WaitForRunningJob()
{
    // The worker is told by the thread itself, not by the script-writable
    // ThreadId, so that no write can let another thread in or make the
    // worker wait for its own job.
    if (t_isJobWorker)
        return;
    if (const std::shared_ptr<ThreadJobForLua> job = m_Instance)
        job->CollectJob();
}

void ThreadJobForLua::StartJob()
{
    if (m_Destroyed || !m_HasPendingJob)
        return;
    if (!m_RunInMainThread)
    {
        // The last job is still running or its finish is not collected yet. The request stays
        // pending and nothing is signalled.
        if (Processing())
            return;
        // Set before the signal, so every later request for the state waits.
        s_processing = true;
        m_StartEvent.Set();
        return;
    }
    // A main-thread job that asks for itself again runs once.
    if (m_JobTimeLimitReached)
        return;
    // DoThreadJob may call Destroy, which resets m_Instance; this reference keeps the members
    // valid for the writes after the call.
    const std::shared_ptr<ThreadJobForLua> keepAlive = shared_from_this();
    // In this mode the flag also guards against re-entry: a nested StartJob finds it true and
    // returns. Scripts therefore read JobTimeLimitReached as true during the whole job.
    m_JobTimeLimitReached = true;
    RunDoThreadJob();
    m_JobTimeLimitReached = false;
    m_HasPendingJob = false;
}

void ThreadJobForLua::StartJobFromScript()
{
    StartJob();
    if (!m_RunInMainThread)
        CollectJob();
}

bool ThreadJobForLua::WaitForJobFinish()
{
    RefuseOnWorker("WaitForJobFinish");
    return CollectJob();
}

bool ThreadJobForLua::CollectJob()
{
    if (m_RunInMainThread)
        return true;
    // With no job running no finish signal is due, so a wait here would not end; on the worker it
    // would be a wait for itself.
    if (t_isJobWorker || !Processing())
        return false;
    // Raised before the wait so that a script polling JobTimeLimitReached on the worker can stop
    // early, and lowered once the finish has arrived.
    m_JobTimeLimitReached = true;
    m_FinishEvent.WaitOne();
    m_JobTimeLimitReached = false;
    // This also drops a request made while the job was running, so the next job needs a new
    // SetHasPendingJob.
    m_HasPendingJob = false;
    s_processing = false;
    return true;
}

void ThreadJobForLua::Destroy()
{
    RefuseOnWorker("Destroy");
    // The local reference outlives the reset at the end, so the steps in between work on a live
    // object even if this is its last owner.
    const std::shared_ptr<ThreadJobForLua> job = m_Instance;
    if (!job)
        return;
    job->m_QuitFlag = true;
    job->m_Destroyed = true;
    if (!job->CollectJob() && job->m_Thread.joinable())
        job->m_StartEvent.Set(); // an idle worker wakes, sees the quit flag and ends
    if (job->m_Thread.joinable())
        job->m_Thread.join();
    job->m_HasPendingJob = false;
    if (Ostrel::SceneObject* holder = job->m_HolderGo.Get())
        Ostrel::Object::DestroyImmediate(holder);
    job->m_HolderGo = nullptr;
    LuaStatic::RemoveObjRefByObject(ObjectRef(job));
    m_Instance.reset();
}

void ThreadJobForLua::WorkerProc()
{
    // Set before any job runs, so that Lua code in the job passes WaitForRunningJob without
    // waiting and is refused by Destroy and WaitForJobFinish.
    t_isJobWorker = true;
    m_ThreadId = CurrentThreadId();
    while (!m_QuitFlag)
    {
        m_StartEvent.WaitOne();
        // Tested again after the wait because the wake-up may come from the shutdown rather than
        // from StartJob.
        if (m_QuitFlag)
            break;
        // An exception leaving the thread function would terminate the process. Catching it here
        // also lets the loop reach the finish signal, without which CollectJob would wait forever.
        try
        {
            RunDoThreadJob();
        }
        catch (...)
        {
            Ostrel::Lifecycle::LogCallbackException(std::current_exception());
        }
        m_FinishEvent.Set();
    }
    m_FinishEvent.Set();
}

void ThreadJobForLua::RunDoThreadJob()
{
    LuaState* const lua = wLua::L.get();
    lua_State* const L = lua != nullptr ? lua->L() : nullptr;
    if (L == nullptr)
        return;
    try
    {
        // A failed lookup is logged and ends the job early but normally, so the worker still
        // signals its finish.
        LuaProtectedGetGlobal(L, "DoThreadJob");
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + e.what());
        return;
    }
    lua->Call(0);
}

// The Lua name StartJob maps to StartJobFromScript, not to the StartJob that the driver component
// calls. Instance and JobTimeLimitReached have no setter.
KT_BIND_CLASS(ThreadJobForLua, HostObject, "ThreadJobForLua", true,
              LuaBind::StaticMethod<&ThreadJobForLua::Init>("Init"),
              LuaBind::StaticMethod<&ThreadJobForLua::SetHasPendingJob>("SetHasPendingJob"),
              LuaBind::StaticMethod<&ThreadJobForLua::Destroy>("Destroy"),
              LuaBind::Property<&ThreadJobForLua::Instance, nullptr>("Instance"),
              LuaBind::Property<&ThreadJobForLua::JobTimeLimitReached, nullptr>("JobTimeLimitReached"),
              LuaBind::Property<&ThreadJobForLua::Processing, &ThreadJobForLua::SetProcessing>("Processing"),
              LuaBind::Property<&ThreadJobForLua::ThreadId, &ThreadJobForLua::SetThreadId>("ThreadId"),
              LuaBind::Method<&ThreadJobForLua::StartJobFromScript>("StartJob"),
              LuaBind::Method<&ThreadJobForLua::WaitForJobFinish>("WaitForJobFinish"));

const HostType& ThreadJobForLua::GetHostType() const
{
    return TypeOf<ThreadJobForLua>();
}
