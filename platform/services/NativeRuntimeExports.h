// The native runtime's exported entries that keep the native library's view
// of the host: its log callbacks and the current Lua state; its crash entry
// and its Lua dead-lock hook. The stand-in records each call (service
// "ANativeRuntime") and keeps what it was given, so a test can tell that it
// never holds a closed state; its crash ends the process with SIGABRT.
#pragma once

struct lua_State;

extern "C"
{
    using OstrelLogCallback = void (*)(int logType, const char* log);
    using OstrelExceptionCallback = void (*)(const char* log);

    void exp_init_OstrelLog(OstrelLogCallback callback);
    void exp_init_OstrelException(OstrelExceptionCallback callback);
    void exp_setup_luastate(lua_State* L);
    void exp_clear_luastate();
    // Ends the process at once (after recording the call).
    [[noreturn]] void exp_crash();
    // Sets up the native side's dead-lock hook on the current Lua state; the
    // stand-in only records the call. Any thread.
    void lua_setup_hook_deadlock();
}

// What the native side holds now.
lua_State* NativeRuntimeLuaState();
OstrelLogCallback NativeRuntimeLogCallback();
OstrelExceptionCallback NativeRuntimeExceptionCallback();
