// The host's abstract byte stream. The package file streams, the forwarding
// stream StreamEx and the game-data decoder's memory stream implement it.
//
// Operations, in this order: the four capability tests, Length, Position
// (read and write), Dispose, Flush, Seek, SetLength, Read, ReadByte, Write.
// Positions and lengths are 64-bit. A stream that cannot do an operation
// raises an error from it. Streams are used by one thread at a time.
#pragma once

#include <cstdint>
#include <span>

enum class SeekOrigin : std::int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};

class Stream
{
public:
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanTimeout() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() = 0;
    virtual std::int64_t Position() = 0;
    virtual void SetPosition(std::int64_t value) = 0;
    // Releases what the stream owns; may be repeated. Streams that own
    // something also release it when destroyed.
    virtual void Dispose() {}
    virtual void Flush() = 0;
    // Moves the position and returns the new one.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(std::int64_t value) = 0;
    // Reads up to buffer.size() bytes (at most INT32_MAX) at the position
    // and advances; returns the number read, 0 at the end. It may return
    // fewer bytes before the end.
    virtual std::int32_t Read(std::span<std::uint8_t> buffer) = 0;
    // The next byte as 0 to 255, or -1 at the end.
    virtual std::int32_t ReadByte() = 0;
    virtual void Write(std::span<const std::uint8_t> buffer) = 0;
};
