// The Lua entries that the native companion library adds to the stock Lua 5.3
// C interface: a plain protected call, the old argument type error, the
// protected call with traceback, the readers of the Lua vector tables, the
// lookup of an object's userdata, and the library set-up that also installs
// the member-access handlers of the class tables. Plain C functions; none of
// them throws, and only luaL_typerror raises a Lua error.
#pragma once

#include <lua.hpp>

extern "C"
{
    // lua_pcall under the library's own name: calls the function below the
    // nargs arguments with the message handler at errfunc (0: none) and
    // returns the Lua status.
    int luaS_pcall(lua_State* L, int nargs, int nresults, int errfunc);

    // Declared for completeness of the interface; the library has no
    // definition and no caller uses it.
    int luaS_yield(lua_State* L, int nresults);

    // Raises the argument error "TNAME expected, got TYPE" for argument narg,
    // worded as the stock argument checks word it. Does not return.
    int luaL_typerror(lua_State* L, int narg, const char* tname);

    // Prepares pcallWithTraceback for a state. Its message handler is a light
    // C function, so there is nothing to keep per state; the call stays so
    // that the state host's set-up order holds.
    void pcallWithTraceback_init(lua_State* L);

    // Protected call of the function below the nargs arguments with a handler
    // that appends a Lua traceback to the error. True leaves nresults
    // results; false leaves exactly one value, the error text with its
    // traceback.
    bool pcallWithTraceback(lua_State* L, int nargs, int nresults);
    // The message handler of pcallWithTraceback, for a caller that places it
    // once under several values: the error as text followed by the traceback.
    int pcallWithTraceback_handler(lua_State* L);

    // Read the components of the Lua vector table at index (see
    // docs/lua-value-types.md): a table whose metatable field
    // "__wlua_sp_type" is "Vector2", "Vector3" or "Vector4", with the number
    // fields x, y, z, w. A component the table lacks, or holds as something
    // other than a number, reads as 0. For any other value the outputs are 0
    // and the result is false. Never raise; the stack is left as found.
    bool wlua_ReadVector2FromLua(lua_State* L, int index, float* x, float* y);
    bool wlua_ReadVector3FromLua(lua_State* L, int index, float* x, float* y, float* z);
    bool wlua_ReadVector4FromLua(lua_State* L, int index, float* x, float* y, float* z, float* w);

    // Looks handle up in the weak object table held in the registry under
    // weakTableRef. A live userdata there is pushed and true returned;
    // otherwise nothing is pushed and false returned.
    bool wlua_getUserdataByPtr(lua_State* L, int weakTableRef, void* handle);

    // luaL_openlibs, then the global functions hl_index, hl_newindex,
    // hlmt_index and hlmt_newindex that createhltable uses to give class
    // tables their member access. Each takes the class table and the class
    // object and returns a handler:
    //   hl_index      obj.k    -> the class table's k (base classes through
    //                             its metatable chain), else get_k(obj)
    //   hl_newindex   obj.k=v  -> set_k(obj, v)
    //   hlmt_index    Cls.k    -> the class table's k, else get_k()
    //   hlmt_newindex Cls.k=v  -> set_k(v)
    // A key without member or accessor reads as nil; assigning one raises
    // "cannot set 'k' on NAME", NAME being the class object's name field.
    // The class object's own fields (name, __gc, __index, __newindex) are
    // found before any static member of the same name. The handlers keep
    // what they resolve per key; see wlua_ClassTablesChanged.
    void wlua_openlibs(lua_State* L);

    // Tells the member-access handlers that a class table, or the chain of
    // class tables behind one, has changed: each handler resolves every key
    // afresh on its next access. Callers that fill or link class tables call
    // it after the change.
    void wlua_ClassTablesChanged(void);
}
