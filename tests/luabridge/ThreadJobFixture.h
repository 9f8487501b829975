// Shared set-up of the worker-thread Lua job tests: the bridge fixture with
// the job's class and the task queue's Lua class registered, frames run by
// the engine (the job's driver starts and collects it), and the job and the
// task queue ended after each test.
#pragma once

#include "BridgeFixture.h"
#include "host/TaskQueueForLua.h"
#include "luabridge/ThreadJobForLua.h"
#include "util/TaskQueue.h"

#include <string>

class ThreadJobFixture : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),
            &TypeOf<ThreadJobForLua>(),
            &TypeOf<TaskQueueForLua>(),
        };
        return types;
    }

    void TearDown() override
    {
        ThreadJobForLua::Destroy();
        TaskQueue::ClearStaticState();
        TaskQueue::SetDisableQueue(false);
        BridgeFixture::TearDown();
    }

    void RunFrame() { Ostrel::Engine::Instance().RunFrame(); }

    // Makes the job from Lua and runs the frame in which its driver starts.
    void InitJob(bool runInMainThread)
    {
        ASSERT_EQ(Run(std::string("ThreadJobForLua.Init(") + (runInMainThread ? "true" : "false") + ")"),
                  "ok");
        RunFrame();
    }

    // Starts a job now, as the driver's late update does.
    static void StartJobNow()
    {
        ThreadJobForLua::SetHasPendingJob();
        ThreadJobForLua::Instance()->StartJob();
    }

    // Runs the chunk on the main thread through the state host, whose
    // accessor waits for a running job; false when it fails.
    static bool RunThroughHost(const std::string& chunk) { return wLua::L->DoString(chunk, false); }

    // tostring of the Lua expression, read while no job runs.
    std::string Text(const std::string& expression)
    {
        Eval("tostring(" + expression + ")");
        if (HasFatalFailure())
            return "(failed)";
        const std::string text = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        return text;
    }

    int CountLogsWith(Ostrel::LogType type, const std::string& text) const
    {
        return static_cast<int>(std::count_if(m_logs.begin(), m_logs.end(),
                                              [&](const auto& line) {
                                                  return line.first == type &&
                                                         line.second.find(text) != std::string::npos;
                                              }));
    }

    // The job body that runs until somebody waits for it, then appends
    // "job" to the Lua table order.
    static constexpr const char* kUntilWaitedFor =
        "while not ThreadJobForLua.JobTimeLimitReached do end; order[#order + 1] = 'job'";
};
