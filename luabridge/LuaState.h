// LuaState: the host of the one Lua virtual machine, and wLua, the static
// holder of the current host. The constructor creates and bootstraps the
// machine; afterwards every subsystem calls Lua through the host's logged
// protected call with traceback.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaL_Reg.h"
#include "luabridge/ThreadJobForLua.h"
#include "util/NullableString.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LuaState
{
public:
    // Creates the machine and bootstraps it: the standard libraries, the
    // registry flag "HOSTBRIDGE LOADED", the panic handler, the globals warn,
    // print, loadfile and dofile, the traceback call, the bootstrap text
    // (createhltable), the Debug table and the module loader. A failing
    // bootstrap text logs "Init mtindex error" and leaves out the Debug
    // table and the loader, with the error value left on the stack.
    // Throws LuaException when the machine cannot be made.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The raw state; null once closed. While the worker-thread Lua job holds
    // the state, a thread other than the job's worker first waits for the job
    // to finish. Every operation below reads the state through it.
    lua_State* L() const
    {
        if (ThreadJobForLua::Processing())
            ThreadJobForLua::WaitForRunningJob();
        return globalL;
    }

    // The logged call: calls the function below the nArgs arguments with a
    // traceback handler. True leaves nResults results; false logs the error
    // "LuaError: " + message with traceback, pops it and leaves the stack as
    // it was before the function was pushed.
    bool Call(int nArgs) { return Call(nArgs, 0); }
    bool Call(int nArgs, int nResults) { return Call(L(), nArgs, nResults); }
    // The logged call on a raw state (a Lua C function's own).
    static bool Call(lua_State* L, int nArgs, int nResults);
    // The logged call of the Lua global name with the nArgs arguments on top,
    // as PushGlobalToCall and Call would make it: the traceback handler is
    // pushed once, and with no metatable on the globals (nothing can run
    // there) the look-up is direct and the call is the one protected call.
    // Throws LuaException, the arguments popped, when a protected look-up
    // raises.
    static bool CallGlobal(lua_State* L, const char* name, int nArgs, int nResults);
    // Pushes the Lua global name (LuaProtectedGetGlobal) for a call. A value
    // that cannot be called (no function, no __call metamethod) is pushed as
    // a function raising Lua's own error for it, with the name of the
    // global: "attempt to call a nil value (global 'StartGame')".
    static void PushGlobalToCall(lua_State* L, const char* name);
    // The same without logging; on false the error text is left on top.
    bool PCall(int nArgs, int nResults);
    // For a function pushed twice: on failure the error text is replaced by
    // "ERROR\ncallback: DESCRIPTION" of the lower copy, which stays below it.
    bool PCallWithFunctionInfo(int nArgs, int nResults);
    // Describes the value on top (popped): "not function", the result of the
    // Lua global FormatFunctionInfo, its error text, or "failed to call
    // FormatFunctionInfo" when that global is no function.
    KTString GetFunctionInfo();
    KTString GetRegistryFunctionInfo(int ref);

    // Loads and runs chunk through Call; the stack is set back to its height
    // before, whatever popResult says. A chunk that does not load gives false
    // without logging.
    bool DoString(std::string_view chunk, bool popResult) { return DoString(chunk, "chunk", popResult); }
    bool DoString(std::string_view chunk, std::string_view chunkName, bool popResult);
    // Requires the five value modules of the game's scripts.
    bool Preload() { return DoString(preload, true); }

    // Registers every bound class and seals the class-name table.
    void RegisterHLFuncs();
    // Empties the class-name table and the object bridge.
    void ClearHLFuncs();
    // Closes the machine; nothing when already closed.
    void Close();

    static void pcallWithTraceback_init(lua_State* L) { LuaDLL::pcallWithTraceback_init(L); }
    static bool pcallWithTraceback(lua_State* L, int nargs, int nresults)
    {
        return LuaDLL::pcallWithTraceback(L, nargs, nresults);
    }

    // The bootstrap text, also its chunk name's source, and the preload text.
    const std::string mtindex2;
    const std::string preload;
    // The functions of the Lua table Debug.
    const std::vector<LuaL_Reg> Debug_funcs;

private:
    // Steps 3 to 9 of the bootstrap, run under a protected call; returns the
    // number of values left (1: the bootstrap text's error).
    int Bootstrap(lua_State* L);

    lua_State* globalL = nullptr;
};

// The current host of the Lua state: null before the start-up creates it and
// after the game stops; replaced at each restart.
class wLua
{
public:
    static inline std::unique_ptr<LuaState> L;

    // The raw state of L; null when there is no host or its state is closed.
    static lua_State* Current() { return L != nullptr ? L->L() : nullptr; }
};
