// The error of a stream operation that a stream does not provide (writing,
// flushing, changing the length of a read-only stream).
#pragma once

#include <stdexcept>

class NotImplementedException : public std::logic_error
{
public:
    NotImplementedException() : std::logic_error("The method or operation is not implemented.") {}
};
