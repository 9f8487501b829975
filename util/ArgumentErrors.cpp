// Message forms of the host's argument errors.
#include "util/ArgumentErrors.h"

namespace
{

// Builds the texts of the argument errors. Each argument error is constructed through
// ArgumentException, which passes FullMessage's result to std::invalid_argument and keeps the bare
// name for ParamName. An empty name adds no suffix.
std::string FullMessage(const std::string& paramName, const std::string& message)
{
    if (paramName.empty())
        return message;
    return message + " (Parameter '" + paramName + "')";
}

} // namespace

// With "count" and "Too big." what() returns "Too big. (Parameter 'count')".
ArgumentException::ArgumentException(const std::string& paramName, const std::string& message)
    : std::invalid_argument(FullMessage(paramName, message)), m_ParamName(paramName)
{
}

ArgumentNullException::ArgumentNullException(const std::string& paramName)
    : ArgumentException(paramName, "Argument is null.")
{
}

ArgumentNullException::ArgumentNullException(const std::string& paramName, const std::string& message)
    : ArgumentException(paramName, message)
{
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException()
    : ArgumentException("", "Argument is out of range.")
{
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName,
                                                         const std::string& message)
    : ArgumentException(paramName, message)
{
}

// Derives from std::runtime_error, so a handler for ArgumentException or std::invalid_argument
// does not catch it.
InvalidCastException::InvalidCastException() : std::runtime_error("Specified cast is not valid.") {}
