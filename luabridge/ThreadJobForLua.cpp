// The wait of other threads for the worker-thread Lua job.
#include "luabridge/ThreadJobForLua.h"

#include "luabridge/LuaBind.h"

void ThreadJobForLua::SetProcessing(bool processing)
{
    std::lock_guard guard(s_lock);
    s_jobFinished = false;
    s_processing.store(processing, std::memory_order_release);
    if (!processing)
        s_finished.notify_all();
}

void ThreadJobForLua::NotifyJobFinished()
{
    std::lock_guard guard(s_lock);
    s_jobFinished = true;
    s_finished.notify_all();
}

bool ThreadJobForLua::WaitForJobFinish()
{
    std::unique_lock guard(s_lock);
    if (!s_processing.load(std::memory_order_relaxed))
        return false;
    s_finished.wait(guard, [] { return s_jobFinished || !s_processing.load(std::memory_order_relaxed); });
    s_jobFinished = false;
    s_processing.store(false, std::memory_order_release);
    return true;
}

KT_BIND_CLASS(ThreadJobForLua, HostObject, "ThreadJobForLua", true,
              LuaBind::Property<&ThreadJobForLua::Processing, &ThreadJobForLua::SetProcessing>("Processing"));
