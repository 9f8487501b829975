// The exception types at the boundary between host code and Lua:
// LuaException for Lua failures seen from the host, and the two errors a
// Lua C function body throws to make its Lua caller fail in a given shape
// (see LuaCFunction.h).
#pragma once

#include <stdexcept>
#include <string>

// A Lua failure seen from host code, such as a Lua error in a raw interface
// call that ran under LuaProtectedCall.
class LuaException : public std::runtime_error
{
public:
    LuaException() : std::runtime_error("LuaException") {}
    explicit LuaException(const std::string& message) : std::runtime_error(message) {}
};

// An argument error: raised as Lua's standard argument error, so the message
// names the position and the function ("bad argument #2 to 'f' (TEXT)").
// With ExpectedType the text is the name of the expected type and the error
// is raised through luaL_typerror ("TEXT expected, got nil").
class LuaArgError : public std::runtime_error
{
public:
    enum class Kind
    {
        Message,
        ExpectedType
    };

    LuaArgError(int position, const std::string& text, Kind kind = Kind::Message)
        : std::runtime_error(text), m_position(position), m_kind(kind)
    {
    }

    int Position() const { return m_position; }
    Kind GetKind() const { return m_kind; }

private:
    int m_position;
    Kind m_kind;
};

// An error whose text reaches Lua exactly as given: no position prefix and no
// traceback ("SetSoundMute: param 2 must be boolean").
class LuaFixedError : public std::runtime_error
{
public:
    explicit LuaFixedError(const std::string& text) : std::runtime_error(text) {}
};
