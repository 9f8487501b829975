// TaskQueueForLua: the scripts' door to the main-thread task queue. Lua
// functions go to the queue as pooled one-shot actions (ScheduleAction,
// RunAction) or, as a step function with a finish function, as a step
// routine (ScheduleCoroutine); AddPressure charges outside work to the
// frame's budget and the property DisableQueue switches the queue's disable
// mode. A Lua function handed over is held as a registry reference until it
// is called; the reference is released just before the call, which goes
// through the state host's logged call.
//
// Threads: the queue's action queues are not locked, so every function but
// ScheduleCoroutine (whose list is locked) fails with a Lua error naming it
// when called by the worker-thread Lua job.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaTruth.h"
#include "util/StepRoutine.h"

class TaskQueueForLua
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~TaskQueueForLua() = default;

    static bool DisableQueue();
    // Lua sets it as Lua truth (nil and false clear it).
    static void SetDisableQueue(LuaTruth disable);
    // Charges seconds to the frame's used budget while no task runs.
    static void AddPressure(float seconds);

    // The routine bridge over two registry references of the current state:
    // each step calls the step function (no arguments, one result): nil
    // finishes it successfully, a number (or a numeric text) is yielded as
    // the wait in seconds, anything else logs "ScheduleCoroutine coroutine
    // function return value has wrong type" and a failed call is logged;
    // both finish it unsuccessfully. On finishing both references are
    // released and the finish function is called with the success flag.
    static StepRoutine CoroutineForLua(int coroutineFuncRef, int onFinishRef);
};

KT_HOST_TYPE(TaskQueueForLua);
