// The error boundary of every Lua-facing function of the host.
//
// Debian's Lua is built as C: a Lua error unwinds with longjmp and skips C++
// destructors. So every Lua C function is written as a plain C++ body that
// returns its number of results and reports failures by throwing,
//
//     int PrintBody(lua_State* L);
//
// and handed to Lua as the trampoline around it:
//
//     LuaDLL::lua_pushcfunction(L, LuaCFunction<&PrintBody>);
//
// The trampoline runs the body inside try. When the body throws, the error's
// text is kept aside outside the body's frame, the body's objects and the
// exception are destroyed, and only then is the Lua error raised, in one of
// three shapes:
//   LuaArgError         -> Lua's standard argument error, through
//                          luaL_argerror or luaL_typerror:
//                          "bad argument #2 to 'f' (number expected, got nil)"
//   LuaFixedError       -> its text exactly, through lua_error
//   any other exception -> its full text ("TypeName: what()") followed by
//                          the Lua traceback
//                          (LuaStatic::PushExceptionTracebackToLua)
//
// Rules for a body:
//   - Fail by throwing. The LuaDLL check forms (luaL_checkinteger,
//     luaL_checkstring, luaL_argerror, ...) throw LuaArgError for this.
//   - Raise nothing itself (lua_error, the native luaL_check* entries)
//     while an object with a destructor is alive in its frame.
//   - Make an unprotected call into Lua (lua_call, a get or set that may run
//     a metamethod) only where no object with a destructor is alive in its
//     frame; a Lua error from that call passes to the body's caller as it is.
//
// Host code outside any Lua C function reaches Lua only through a protected
// form: LuaState::Call and PCall, a plain lua_pcall, or LuaProtectedCall for
// raw interface calls.
#pragma once

#include <exception>
#include <string>

struct lua_State;

// The error of a failed body, kept per thread between the catch and the
// raise. Used by LuaCFunction; not meant for direct calls.
class LuaPendingError
{
public:
    // Records the exception being handled. Call only inside a catch block.
    static void CaptureCurrent() noexcept;

    // Raises the recorded error as a Lua error. Does not return.
    [[noreturn]] static void Raise(lua_State* L);
};

// The full text of a host exception: its demangled type name, ": " and its
// message.
std::string ExceptionFullText(const std::exception& e);

template <int (*Body)(lua_State*)> int LuaCFunction(lua_State* L)
{
    try
    {
        return Body(L);
    }
    catch (...)
    {
        LuaPendingError::CaptureCurrent();
    }
    LuaPendingError::Raise(L);
}
