// A read-only stream over a window of a byte array that the caller keeps and
// may re-target; the game-data decoder reuses one to read command bodies.
// Positions and lengths are 32-bit.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <span>

class AMemoryStream : public Stream
{
public:
    AMemoryStream() = default;

    // Targets the count bytes of buffer from index, position 0.
    // ArgumentException "SetBuffer, wrong param" when index or count is
    // negative or the window passes the array's end.
    void SetBuffer(std::span<const std::uint8_t> buffer, std::int32_t index, std::int32_t count);
    // Forgets the buffer; start, length and position become 0.
    void ClearBuffer();
    bool HasBuffer() const { return m_hasBuffer; }

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override { return m_buffler_len; }
    std::int64_t Position() override { return m_buffler_cur_pos; }
    void SetPosition(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    void Flush() override;
    // offset truncated to 32 bits plus the base of the origin (wrapping at
    // 32 bits); a negative result raises ArgumentException "negative stream
    // pos" and leaves the position unchanged; another origin raises
    // IOException "SeekOrigin wrong". The position may pass the window.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Sets the window's length; ArgumentOutOfRangeException("value") when
    // it is negative or the window would pass the array's end.
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    std::span<const std::uint8_t> m_buffer;
    bool m_hasBuffer = false;
    std::int32_t m_buffler_start = 0;
    std::int32_t m_buffler_len = 0;
    std::int32_t m_buffler_cur_pos = 0;
};
