// ANativeRuntime: the host's side of the native companion library's view of
// the host: it mounts the application's data package, registers the two log
// callbacks through which native messages reach the engine log, and tells
// the native side when a Lua state is made and when it is gone (so it never
// holds a closed one). It also gives the dead-lock watchdog the native crash
// entry, and offers the two code-page text converters of the native side.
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
    // Ends the process natively.
    [[noreturn]] static void exp_crash();

    // Code-page converters: inLen UTF-16 code units to the code page's
    // bytes, and inLen bytes of the code page to UTF-16 code units. Code
    // page 936 is taken as UTF-8; any other goes through iconv as "CP<n>".
    // A null output asks for the needed length; otherwise the result is
    // copied without terminator and its length returned. -1 when the result
    // does not fit in outSize units (the buffer is left untouched), for a
    // negative length or size, a code page iconv does not know, or input
    // that does not convert.
    static int WcsToMbsConverter(int codePage, const char16_t* inStr, int inLen, char* outBuffer,
                                 int outSize);
    static int MbsToWcsConverter(int codePage, const char* inStr, int inLen, char16_t* outBuffer,
                                 int outSize);
};
