// A plain Lua 5.3 state with LPeg loaded ("require 'lpeg'", the lua-lpeg
// package of scripts/install-deps.sh), for comparing the pattern library
// with LPeg in tests and benchmarks. Header only: the benchmarks use it too.
#pragma once

#include <lua.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

class LpegState
{
public:
    LpegState() : m_L(luaL_newstate())
    {
        luaL_openlibs(m_L);
        // Debian's lua-lpeg installs lpeg.so in the multiarch Lua folder,
        // which the default search path of liblua5.3 names.
        if (luaL_dostring(m_L, "lpeg = require 'lpeg'") != LUA_OK)
        {
            m_error = std::string("LPeg could not be loaded (install lua-lpeg: scripts/install-deps.sh): ") +
                      lua_tostring(m_L, -1);
            lua_pop(m_L, 1);
        }
    }
    ~LpegState() { lua_close(m_L); }
    LpegState(const LpegState&) = delete;
    LpegState& operator=(const LpegState&) = delete;

    bool Loaded() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    lua_State* L() const { return m_L; }

    // Compiles a Lua expression over P, R, S, V, C, Cs (LPeg's functions)
    // into a pattern kept in the registry; returns its reference.
    int Compile(const std::string& expression)
    {
        const std::string chunk =
            "local P, R, S, V, Cs = lpeg.P, lpeg.R, lpeg.S, lpeg.V, lpeg.Cs\nreturn " + expression;
        if (luaL_loadstring(m_L, chunk.c_str()) != LUA_OK || lua_pcall(m_L, 0, 1, 0) != LUA_OK)
        {
            std::string message = lua_tostring(m_L, -1);
            lua_pop(m_L, 1);
            throw std::runtime_error("LPeg expression " + expression + ": " + message);
        }
        return luaL_ref(m_L, LUA_REGISTRYINDEX);
    }

    void Release(int ref) { luaL_unref(m_L, LUA_REGISTRYINDEX, ref); }

    // Pushes lpeg.match, the pattern and the subject, and calls it; the
    // results stay on the stack (the caller pops them).
    void CallMatch(int ref, int subjectRef)
    {
        lua_getglobal(m_L, "lpeg");
        lua_getfield(m_L, -1, "match");
        lua_remove(m_L, -2);
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, ref);
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, subjectRef);
        if (lua_pcall(m_L, 2, 1, 0) != LUA_OK)
        {
            std::string message = lua_tostring(m_L, -1);
            lua_pop(m_L, 1);
            throw std::runtime_error("lpeg.match: " + message);
        }
    }

    // A Lua string kept in the registry.
    int String(std::string_view text)
    {
        lua_pushlstring(m_L, text.data(), text.size());
        return luaL_ref(m_L, LUA_REGISTRYINDEX);
    }

    // The end of the match (code units from the start), or -1.
    int MatchEnd(int ref, int subjectRef)
    {
        CallMatch(ref, subjectRef);
        const int end = lua_isinteger(m_L, -1) ? static_cast<int>(lua_tointeger(m_L, -1)) - 1 : -1;
        lua_pop(m_L, 1);
        return end;
    }

    // The string result of a match (lpeg.Cs), or "<no match>".
    std::string MatchText(int ref, int subjectRef)
    {
        CallMatch(ref, subjectRef);
        std::string text = lua_type(m_L, -1) == LUA_TSTRING ? lua_tostring(m_L, -1) : "<no match>";
        lua_pop(m_L, 1);
        return text;
    }

private:
    lua_State* m_L;
    std::string m_error;
};
