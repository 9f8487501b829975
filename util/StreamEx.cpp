// Forwarding of every stream operation to the current target.
#include "util/StreamEx.h"

#include <stdexcept>

// The forwarding methods fetch the stream here anew on each call and keep no copy, so a SetStream
// or ClearStream between two calls takes effect from the next one.
Stream& StreamEx::Target() const
{
    if (m_stream == nullptr)
        throw std::logic_error("StreamEx has no target stream");
    return *m_stream;
}

bool StreamEx::CanRead() const
{
    return Target().CanRead();
}

bool StreamEx::CanSeek() const
{
    return Target().CanSeek();
}

bool StreamEx::CanTimeout() const
{
    return Target().CanTimeout();
}

bool StreamEx::CanWrite() const
{
    return Target().CanWrite();
}

std::int64_t StreamEx::Length()
{
    return Target().Length();
}

std::int64_t StreamEx::Position()
{
    return Target().Position();
}

void StreamEx::SetPosition(std::int64_t value)
{
    // The position lives in the target alone, so changing the target also changes the position
    // that later reads continue from.
    Target().SetPosition(value);
}

void StreamEx::Flush()
{
    Target().Flush();
}

std::int64_t StreamEx::Seek(std::int64_t offset, SeekOrigin origin)
{
    return Target().Seek(offset, origin);
}

void StreamEx::SetLength(std::int64_t value)
{
    Target().SetLength(value);
}

std::int32_t StreamEx::Read(std::span<std::uint8_t> buffer)
{
    // The target's count is passed on as it is. A short read is not repeated here, so the caller
    // must compare the count with what it asked for.
    return Target().Read(buffer);
}

std::int32_t StreamEx::ReadByte()
{
    return Target().ReadByte();
}

void StreamEx::Write(std::span<const std::uint8_t> buffer)
{
    Target().Write(buffer);
}
