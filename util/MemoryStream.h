// MemoryStream: a stream over bytes in memory. Either a read-only window on
// a shared byte array (no copy: the stream holds a share of the array, so
// the owner may replace or drop its array meanwhile) or a growable, writable
// stream over an array of its own, whose capacity never shrinks.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class MemoryStream : public Stream
{
public:
    using Buffer = std::vector<std::uint8_t>;

    // Empty, growable and writable.
    MemoryStream();
    // Read-only over count bytes of buffer from index; std::out_of_range
    // unless they lie inside the array.
    MemoryStream(std::shared_ptr<const Buffer> buffer, std::int64_t index, std::int64_t count);

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return m_writable; }
    std::int64_t Length() override { return m_length; }
    std::int64_t Position() override { return m_position; }
    void SetPosition(std::int64_t value) override;
    void Flush() override {}
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Writable streams only; bytes past the old length read as zero.
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

    // The bytes from 0 to the length.
    std::span<const std::uint8_t> Bytes() const
    {
        return {m_buffer->data() + m_origin, static_cast<std::size_t>(m_length)};
    }

private:
    void CheckWritable() const;

    std::shared_ptr<const Buffer> m_buffer;
    // The stream's own array when it is writable (the same as m_buffer).
    std::shared_ptr<Buffer> m_own;
    std::int64_t m_origin = 0;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    bool m_writable = false;
};
