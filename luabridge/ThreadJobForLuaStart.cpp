// The driver component of the worker-thread Lua job.
#include "luabridge/ThreadJobForLuaStart.h"

#include "luabridge/ThreadJobForLua.h"

void ThreadJobForLuaStart::Start()
{
    StartRoutine(CollectAtEndOfFrame());
}

void ThreadJobForLuaStart::LateUpdate()
{
    // Held for the call: a main-thread job may destroy the instance.
    if (const std::shared_ptr<ThreadJobForLua> job = ThreadJobForLua::Instance())
        job->StartJob();
}

void ThreadJobForLuaStart::OnApplicationQuit()
{
    ThreadJobForLua::Destroy();
}

Ostrel::Routine ThreadJobForLuaStart::CollectAtEndOfFrame()
{
    while (true)
    {
        co_yield Ostrel::WaitEndOfFrame{};
        if (const std::shared_ptr<ThreadJobForLua> job = ThreadJobForLua::Instance())
            job->WaitForJobFinish();
    }
}
