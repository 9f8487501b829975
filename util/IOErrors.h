// Errors of reading bytes: a failed or refused read (IOException), a stream
// that ends before the bytes a reader needs (EndOfStreamException) and bytes
// that do not have the expected form (FormatException).
#pragma once

#include <stdexcept>
#include <string>

class IOException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EndOfStreamException : public IOException
{
public:
    EndOfStreamException() : IOException("Read beyond the end of the stream.") {}
};

class FormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
