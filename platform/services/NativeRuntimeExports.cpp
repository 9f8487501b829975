// The recording native runtime hooks.
#include "platform/services/NativeRuntimeExports.h"

#include "platform/services/ServiceRecorder.h"

#include <atomic>
#include <cstdlib>

namespace
{

constexpr const char* kService = "ANativeRuntime";

// Borrowed, never closed here: the host has to call exp_clear_luastate before it closes the state,
// or NativeRuntimeLuaState would hand out a dangling pointer. Each atomic stands alone; the three
// are not updated as a group.
std::atomic<lua_State*> s_luaState = nullptr;
std::atomic<OstrelLogCallback> s_logCallback = nullptr;
std::atomic<OstrelExceptionCallback> s_exceptionCallback = nullptr;

} // namespace

extern "C"
{
    void exp_init_OstrelLog(OstrelLogCallback callback)
    {
        // Replaces the earlier callback, and null removes it. It is only held here, not called.
        s_logCallback = callback;
        ServiceRecorder::Record(kService, "exp_init_OstrelLog");
    }

    void exp_init_OstrelException(OstrelExceptionCallback callback)
    {
        s_exceptionCallback = callback;
        ServiceRecorder::Record(kService, "exp_init_OstrelException");
    }

    void exp_setup_luastate(lua_State* L)
    {
        s_luaState = L;
        ServiceRecorder::Record(kService, "exp_setup_luastate");
    }

    void exp_clear_luastate()
    {
        s_luaState = nullptr;
        ServiceRecorder::Record(kService, "exp_clear_luastate");
    }

    void exp_crash()
    {
        // Recorded first, because abort ends the process without returning.
        ServiceRecorder::Record(kService, "exp_crash");
        std::abort();
    }

    void lua_setup_hook_deadlock()
    {
        // Neither reads nor needs the stored Lua state, so it may be called before one is set.
        ServiceRecorder::Record(kService, "lua_setup_hook_deadlock");
    }
}

lua_State* NativeRuntimeLuaState()
{
    return s_luaState;
}

OstrelLogCallback NativeRuntimeLogCallback()
{
    return s_logCallback;
}

OstrelExceptionCallback NativeRuntimeExceptionCallback()
{
    return s_exceptionCallback;
}
