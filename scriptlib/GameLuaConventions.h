// The conventions every "GameUtil" function follows, as shared helpers: the
// library's own argument errors ("Name: param N must be TYPE", "Name: #N
// param must be TYPE"), the checked text readers, one-shot Lua callbacks
// kept as registry references, warnings about a script's own call with its
// traceback, and multi-frame work as routines of the entry component.
// Main thread only.
#pragma once

#include "platform/engine/Routine.h"

#include <string>
#include <string_view>

struct lua_State;
class EntryPoint;

namespace GameLuaConventions
{

// Throws LuaFixedError "func: param n must be type".
[[noreturn]] void ThrowParamError(std::string_view func, int n, std::string_view type);
// Throws LuaFixedError "func: #n param must be type".
[[noreturn]] void ThrowNumberedParamError(std::string_view func, int n, std::string_view type);

// The text of argument n (a string or a number, read as UTF-8); otherwise
// ThrowParamError(func, n, "string").
std::string CheckStringParam(lua_State* L, std::string_view func, int n);
// The bytes of argument n (a string or a number), exactly; otherwise
// ThrowNumberedParamError(func, n, "string").
std::string CheckBytesParam(lua_State* L, std::string_view func, int n);
// The text of argument n read leniently: none, nil and other non-strings read
// as the empty text.
std::string ToText(lua_State* L, int n);
// The bytes of argument n read leniently (empty for a non-string).
std::string ToBytes(lua_State* L, int n);
// Argument n read leniently where the function cannot go on without it: the
// text of a string or number; nil or any other value throws
// ArgumentNullException(paramName).
std::string RequireText(lua_State* L, int n, const char* paramName);
// As RequireText for binary input, through the binding's byte reader: the
// exact bytes of a string or number, or of a ByteArray.
std::string RequireBytes(lua_State* L, int n, const char* paramName);
// Pushes the bytes as a Lua string of exactly their length.
void PushBytes(lua_State* L, std::string_view bytes);

// A registry reference to a copy of argument index (LUA_REFNIL for nil or
// none).
int KeepValue(lua_State* L, int index);
// The one-shot call of a kept callback: in the live Lua state, pushes the
// value of ref and frees ref at once. True leaves the value on the stack when
// it is a function; otherwise it is popped and false returned. Without a live
// state nothing is pushed and false is returned.
bool PushOnceCallback(lua_State*& L, int ref);
// The live Lua state, or null once it is closed.
lua_State* LiveState();

// Logs text followed by the calling script's Lua traceback as a warning.
void WarnWithTraceback(lua_State* L, const std::string& text);

// The entry component; throws std::logic_error while there is none.
EntryPoint& RequireEntry();

// Starts the routine on the entry component, so that a game stop or restart
// ends it; without an entry component the routine is dropped.
void StartEntryRoutine(Ostrel::Routine routine);

} // namespace GameLuaConventions
