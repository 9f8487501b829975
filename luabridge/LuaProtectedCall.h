// The protected wrapper for raw Lua interface calls that host code makes
// outside any Lua C function (see LuaCFunction.h for the rules inside one),
// and the host's one look-up of a Lua global in that form.
//
//     int n = LuaProtectedCall(L, 1, 1, [&](lua_State* L) {
//         LuaDLL::lua_gettable(L, ...); // may run a metamethod
//         return 1;
//     });
//
// The body runs as the C function of a lua_pcall: the top nargs values of
// the caller's stack are its arguments 1..nargs, and the values it returns
// (its last nresults, or all of them for LUA_MULTRET) replace them on the
// caller's stack. Inside the body the rules of a Lua C function body hold.
//
// A Lua error inside the body throws LuaException with the text
// "unprotected error in call to Lua API (ERROR)", the text the panic
// handler would have reported; a host exception thrown by the body passes
// to the caller unchanged. Either way the caller's stack is left without the
// nargs arguments. The panic handler is therefore never reached.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

struct lua_State;

class LuaProtectedCallContext
{
public:
    template <class Body>
    explicit LuaProtectedCallContext(Body& body)
        : m_body(&body), m_invoke([](void* b, lua_State* L) { return (*static_cast<Body*>(b))(L); })
    {
    }

    // Runs the protected call; returns the number of results it left.
    int Run(lua_State* L, int nargs, int nresults);

private:
    static int Thunk(lua_State* L);

    void* m_body;
    int (*m_invoke)(void*, lua_State*);
    std::exception_ptr m_error;
};

template <class Body> int LuaProtectedCall(lua_State* L, int nargs, int nresults, Body&& body)
{
    static_assert(std::is_invocable_r_v<int, Body&, lua_State*>,
                  "the body takes the state and returns a count");
    LuaProtectedCallContext context(body);
    return context.Run(L, nargs, nresults);
}

// Pushes the Lua global name, as lua_getglobal does, and returns the type of
// the value pushed. A metatable on the globals may run Lua code, even raise,
// so the look-up is a protected call then: a raise throws LuaException (see
// above) with nothing pushed, and the caller logs it. Without a metatable on
// the globals no Lua code can run, and the look-up is direct.
int LuaProtectedGetGlobal(lua_State* L, const char* name);
