// ANativeRuntime: the host's side of the native companion library's view of
// the host: it mounts the application's data package, registers the two log
// callbacks through which native messages reach the engine log, and tells
// the native side when a Lua state is made and when it is gone (so it never
// holds a closed one).
#pragma once

struct lua_State;

class ANativeRuntime
{
public:
    // Once, at the utilities set-up: the data package as asset-file layer 0
    // (its result ignored), then InitEncodingConvertor.
    static void Init();
    // Registers OstrelLog, then OstrelException.
    static void InitEncodingConvertor();
    // Native log callback: types above 4 (negative ones too) are ignored, a
    // null text is "<log is null>"; warnings and plain messages are dropped
    // while KTDebug's suppress switch is on; errors, asserts and exceptions
    // are logged as errors. Any thread.
    static void OstrelLog(int logType, const char* log);
    // Native exception callback: an engine error.
    static void OstrelException(const char* log);

    static void exp_setup_luastate(lua_State* L);
    static void exp_clear_luastate();
};
