// The task queue's Lua functions and the routine bridge.
#include "host/TaskQueueForLua.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaState.h"
#include "luabridge/ThreadJobForLua.h"
#include "platform/engine/EngineLog.h"
#include "util/ActionCache.h"
#include "util/TaskQueue.h"

#include <stdexcept>
#include <string>

namespace
{

// The functions that use the queue's unlocked state.
void RefuseOnWorker(const char* function)
{
    if (ThreadJobForLua::IsWorkerThread())
        throw std::logic_error(std::string("TaskQueueForLua.") + function +
                               " is main-thread only; it was called by the worker-thread Lua job");
}

// A reference to a copy of the function at index.
int RefFunction(lua_State* L, int index)
{
    // luaL_ref pops the copy, so the argument stays at its index and the stack keeps its height.
    // The caller owns the reference and must see that it is released.
    LuaDLL::lua_pushvalue(L, index);
    return LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
}

// The shared executor of the one-shot Lua actions.
void CallLuaAction(int functionRef)
{
    LuaState* const lua = wLua::L.get();
    lua_State* const L = lua != nullptr ? lua->L() : nullptr;
    if (L == nullptr)
        return;
    // The function is on the stack before its reference is released, which keeps it alive for the
    // call. Releasing first means that an error in the function cannot leak the reference; it also
    // means that an action can run only once.
    LuaDLL::lua_getref(L, functionRef);
    LuaDLL::lua_unref(L, functionRef);
    lua->Call(0);
}

TaskQueue::Action MakeLuaAction(lua_State* L)
{
    return ActionCache<>::Generate(RefFunction(L, 1), &CallLuaAction);
}

int ScheduleActionBody(lua_State* L)
{
    RefuseOnWorker("ScheduleAction");
    LuaStatic::CheckFunction(L, 1);
    // A missing or nil second argument means Normal.
    const auto priority = static_cast<TaskQueuePriority>(
        LuaDLL::luaL_optinteger(L, 2, static_cast<std::int32_t>(TaskQueuePriority::Normal)));
    // Checked before the reference is taken, so a refused priority leaves
    // nothing behind.
    TaskQueue::CheckPriority(priority);
    TaskQueue::Instance().ScheduleAction(MakeLuaAction(L), priority);
    return 0;
}

int RunActionBody(lua_State* L)
{
    RefuseOnWorker("RunAction");
    LuaStatic::CheckFunction(L, 1);
    TaskQueue::Instance().RunAction(MakeLuaAction(L));
    return 0;
}

int ScheduleCoroutineBody(lua_State* L)
{
    // Both arguments are checked before either reference is made; otherwise a bad second argument
    // would leave the first reference behind.
    LuaStatic::CheckFunction(L, 1);
    LuaStatic::CheckFunction(L, 2);
    // Making the queue makes engine objects, which the worker may not.
    if (ThreadJobForLua::IsWorkerThread() && !TaskQueue::HasInstance())
        throw std::logic_error(
            "TaskQueueForLua.ScheduleCoroutine: the task queue is made on the main thread, and "
            "there is none yet");
    // The routine takes over both references and releases them when it finishes.
    const int coroutineFuncRef = RefFunction(L, 1);
    const int onFinishRef = RefFunction(L, 2);
    TaskQueue::Instance().ScheduleCoroutine(TaskQueueForLua::CoroutineForLua(coroutineFuncRef, onFinishRef));
    return 0;
}

} // namespace

bool TaskQueueForLua::DisableQueue()
{
    RefuseOnWorker("DisableQueue");
    return TaskQueue::DisableQueue();
}

void TaskQueueForLua::SetDisableQueue(LuaTruth disable)
{
    // The refusal names the property that scripts see, not this setter.
    RefuseOnWorker("DisableQueue");
    TaskQueue::SetDisableQueue(disable);
}

void TaskQueueForLua::AddPressure(float seconds)
{
    RefuseOnWorker("AddPressure");
    TaskQueue::Instance().AddPressure(seconds);
}

// Calls the Lua function once per step: a number is yielded as the wait, nil ends with success,
// and a failed call or another type ends without it. A function that returns 0.5, 0.5 and then nil
// gives two waits, then onFinish(true).
StepRoutine TaskQueueForLua::CoroutineForLua(int coroutineFuncRef, int onFinishRef)
{
    bool success = false;
    while (true)
    {
        // The current state at every step: the queue drops its routines
        // when the game stops, before the state goes.
        LuaState* const lua = wLua::L.get();
        lua_State* const L = lua != nullptr ? lua->L() : nullptr;
        // Without a state there is nobody to notify and no registry to release the references
        // from, so onFinish is not called.
        if (L == nullptr)
            co_return;
        LuaDLL::lua_getref(L, coroutineFuncRef);
        if (!lua->Call(0, 1))
            break;
        if (LuaDLL::lua_isnil(L, -1))
        {
            LuaDLL::lua_pop(L, 1);
            success = true;
            break;
        }
        // Lua also counts a numeric string as a number here, so "0.5" is accepted as a wait.
        if (!LuaDLL::lua_isnumber(L, -1))
        {
            LuaDLL::lua_pop(L, 1);
            Ostrel::EngineLog::LogError("ScheduleCoroutine coroutine function return value has wrong type");
            break;
        }
        const float wait = LuaDLL::lua_tofloat(L, -1);
        // The stack is shared with other Lua calls, so the result must be off it before the
        // routine suspends.
        LuaDLL::lua_pop(L, 1);
        co_yield wait;
    }
    LuaState* const lua = wLua::L.get();
    lua_State* const L = lua->L();
    // onFinish is pushed before its reference is released, so it survives until the call. Both
    // references are gone by the time it runs, so an error in it leaks neither. The boolean goes
    // on top, as its only argument.
    LuaDLL::lua_getref(L, onFinishRef);
    LuaDLL::lua_unref(L, coroutineFuncRef);
    LuaDLL::lua_unref(L, onFinishRef);
    LuaDLL::lua_pushboolean(L, success);
    lua->Call(1);
}

// The Function entries read the Lua stack themselves, because their function arguments must become
// registry references.
KT_BIND_CLASS(
    TaskQueueForLua, HostObject, "TaskQueueForLua", true,
    LuaBind::Property<&TaskQueueForLua::DisableQueue, &TaskQueueForLua::SetDisableQueue>("DisableQueue"),
    LuaBind::Function("ScheduleAction", &LuaCFunction<&ScheduleActionBody>),
    LuaBind::Function("RunAction", &LuaCFunction<&RunActionBody>),
    LuaBind::StaticMethod<&TaskQueueForLua::AddPressure>("AddPressure"),
    LuaBind::Function("ScheduleCoroutine", &LuaCFunction<&ScheduleCoroutineBody>));
