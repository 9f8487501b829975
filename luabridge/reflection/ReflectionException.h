// ReflectionException: a failure of the reflection path (a type, member or
// constructor not found, an argument count or value that does not fit, a
// conversion out of range). Its message is the text scripts see.
#pragma once

#include <stdexcept>

class ReflectionException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
