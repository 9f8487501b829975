// The per-frame driver of the native Lua profiler.
#include "host/LuaQProfiler.h"

#include "host/KTRuntime.h"
#include "luabridge/LuaBind.h"
#include "luabridge/ThreadJobForLua.h"
#include "platform/engine/Time.h"
#include "platform/native/LuaQProfilerExports.h"

// Switches the native Lua profiler on and off and feeds it from one routine that runs at the end
// of each frame.
void LuaQProfiler::Start(std::int32_t port)
{
    if (exp_lua_qprofiler_listen(port))
        m_isRunning = true;
    // A kept handle means the routine was already started, so a repeated Start just listens again
    // and does not double the updates.
    if (!m_routine)
        m_routine = KTRuntime::Instance().StartRoutine(EndOfFrameRoutine());
}

void LuaQProfiler::Shutdown()
{
    m_isRunning = false;
    exp_lua_qprofiler_shudown();
    if (m_routine)
    {
        KTRuntime::Instance().StopRoutine(*m_routine);
        // Forgotten so that the next Start makes a new routine.
        m_routine.reset();
    }
}

void LuaQProfiler::Update()
{
    const bool running = m_isRunning;
    const int frame = Ostrel::Time::FrameCount();
    if (running)
        exp_lua_qprofiler_update(frame, Ostrel::Time::DeltaTime());
    else
        exp_lua_periodprofiler_update(frame);
}

Ostrel::Routine LuaQProfiler::EndOfFrameRoutine()
{
    for (;;)
    {
        co_yield Ostrel::WaitEndOfFrame{};
        // The worker-thread Lua job is waited for first, so the update does not run beside it.
        if (const std::shared_ptr<ThreadJobForLua> job = ThreadJobForLua::Instance())
            job->WaitForJobFinish();
        Update();
    }
}

KT_BIND_CLASS(LuaQProfiler, HostObject, "LuaQProfiler", true,
              LuaBind::StaticMethod<&LuaQProfiler::Start>("Start"),
              LuaBind::StaticMethod<&LuaQProfiler::Shutdown>("Shutdown"),
              LuaBind::StaticMethod<&LuaQProfiler::Update>("Update"));
