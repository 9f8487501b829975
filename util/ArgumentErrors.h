// Argument errors of the host's own routines: a wrong argument names its
// parameter; and the invalid cast of an object handed over as an opaque
// value. The Lua bridge turns these into Lua errors like any other host
// exception.
#pragma once

#include <stdexcept>
#include <string>

// A wrong argument. `what()` is the message followed by " (Parameter 'name')"
// when a parameter is named.
class ArgumentException : public std::invalid_argument
{
public:
    ArgumentException(const std::string& paramName, const std::string& message);

    const std::string& ParamName() const { return m_ParamName; }

private:
    std::string m_ParamName;
};

// A required argument that is null.
class ArgumentNullException : public ArgumentException
{
public:
    explicit ArgumentNullException(const std::string& paramName);
    ArgumentNullException(const std::string& paramName, const std::string& message);
};

// An index, count or value outside its allowed range. Made without arguments
// it names no parameter and carries the general range message.
class ArgumentOutOfRangeException : public ArgumentException
{
public:
    ArgumentOutOfRangeException();
    ArgumentOutOfRangeException(const std::string& paramName, const std::string& message);
};

// An opaque object that is not of the kind the call needs.
class InvalidCastException : public std::runtime_error
{
public:
    InvalidCastException();
    explicit InvalidCastException(const std::string& message) : std::runtime_error(message) {}
};
