// LuaStatic: the static side of the Lua bridge. This file holds the members
// that belong to the Lua state (the module base folder, the chunk loader,
// the module loader, the replaced globals print, warn, loadfile and dofile,
// the Debug table's functions, the panic handler and the traceback text) and
// the least of the object bridge and of the error marshalling that they
// need; a later step completes those.
//
// Every Lua C function here is a LuaCFunction trampoline (LuaCFunction.h)
// around a body of its own.
#pragma once

#include "luabridge/LuaDLL.h"
#include "util/NullableString.h"

#include <string_view>

class LuaStatic
{
public:
    // The folder under which the module loader looks for Lua files ("Lua"
    // once the start-up has set it); null until then.
    static const KTString& BaseDir() { return m_strBaseDir; }
    static void SetBaseDir(KTString dir) { m_strBaseDir = std::move(dir); }

    // Loads buff (its UTF-8 bytes, no terminator) as a chunk named name and
    // returns the load status; the chunk or the error text is left on the
    // stack.
    static int loadbuffer(lua_State* L, std::string_view buff, std::string_view name);

    // debug.traceback(err, 1) of the calling Lua code as text (err null:
    // nil); the stack is left as found. Runs under LuaProtectedCall, so a
    // failing traceback throws LuaException.
    static KTString GetTraceBack(lua_State* L, const KTString& err);

    // Reads the file whose path is the text on top of the stack (used as it
    // is) from the package files and loads it under "@" + path; path is set
    // to it. Returns the load status with the chunk or the error text on
    // the stack, or LUA_ERRSYNTAX with "loadfileFromAssetsPath failed to read
    // file with path: " + path when the file cannot be read.
    static int loadfileFromAssetsPath(lua_State* L, KTString& path);

    // The panic function. Never reached by design (every host entry into Lua
    // is protected): it logs the error and aborts.
    static int panic(lua_State* L);

    // The replaced Lua globals.
    static int print(lua_State* L);
    static int warn(lua_State* L);
    static int loadfile(lua_State* L);
    static int dofile(lua_State* L);
    // The module searcher in front of package.searchers: module a.b read from
    // BaseDir/a/b.lua, or the text "loader failed to read file with path: "
    // + path.
    static int loader(lua_State* L);

    // The functions of the Lua table Debug.
    static int Debug_GetObjectCount(lua_State* L);
    static int Debug_LogError(lua_State* L);
    static int Debug_LogWarning(lua_State* L);
    static int Debug_LogInfo(lua_State* L);
    static int Debug_LogErrorCode(lua_State* L);

@@BRIDGE@@
    static inline KTString m_strBaseDir;
};
