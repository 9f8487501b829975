// An in-memory Stream over a byte vector for tests and fuzz targets: it can
// pose as a stream that cannot seek, deliver reads in short pieces, and
// records the largest read it was asked for.
#pragma once

#include "util/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// Serves reads from a vector it owns, moving one position that Read, ReadByte and Seek share. The
// seekable flag affects only Length, Position, SetPosition and Seek, which throw when it is false;
// reading works either way. Writing and SetLength always throw. The counters let a test check
// afterwards how its reader used the stream.
class VectorStream : public Stream
{
public:
    explicit VectorStream(std::vector<std::uint8_t> bytes, bool seekable = true,
                          std::size_t maxPiece = SIZE_MAX)
        : m_Bytes(std::move(bytes)), m_Seekable(seekable), m_MaxPiece(maxPiece)
    {
    }

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return m_Seekable; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override
    {
        RequireSeek();
        return static_cast<std::int64_t>(m_Bytes.size());
    }
    std::int64_t Position() override
    {
        RequireSeek();
        return m_Position;
    }
    void SetPosition(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    // Only counts: the bytes and the position stay as they are, so a test can tell no call, one
    // call and repeated calls apart.
    void Dispose() override { ++m_DisposeCount; }
    void Flush() override {}
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
    {
        RequireSeek();
        std::int64_t base = origin == SeekOrigin::Begin     ? 0
                            : origin == SeekOrigin::Current ? m_Position
                                                            : static_cast<std::int64_t>(m_Bytes.size());
        // A position past the end is accepted; Read then delivers 0 bytes and ReadByte returns -1.
        // With 10 bytes, offset -3 from the end gives 7.
        m_Position = base + offset;
        return m_Position;
    }
    void SetLength(std::int64_t) override { throw std::logic_error("not supported"); }
    std::int32_t Read(std::span<std::uint8_t> buffer) override
    {
        // Recorded before any clipping, so it shows what the caller asked for, not what it got.
        // ReadByte does not count here.
        m_MaxReadRequest = std::max(m_MaxReadRequest, buffer.size());
        // The comparison comes first because the unsigned subtraction would wrap for a position
        // past the end.
        std::size_t left = m_Position < static_cast<std::int64_t>(m_Bytes.size())
                               ? m_Bytes.size() - static_cast<std::size_t>(m_Position)
                               : 0;
        // With 10 bytes, position 7, a buffer of 8 and a piece limit of 2, this is min(8, 3, 2) =
        // 2. A short read therefore does not mean the end; only 0 for a non-empty buffer does,
        // given a piece limit above 0.
        std::size_t n = std::min({buffer.size(), left, m_MaxPiece});
        if (n > 0)
            std::memcpy(buffer.data(), m_Bytes.data() + m_Position, n);
        m_Position += static_cast<std::int64_t>(n);
        return static_cast<std::int32_t>(n);
    }
    std::int32_t ReadByte() override
    {
        if (m_Position >= static_cast<std::int64_t>(m_Bytes.size()))
            return -1;
        return m_Bytes[static_cast<std::size_t>(m_Position++)];
    }
    void Write(std::span<const std::uint8_t>) override { throw std::logic_error("not supported"); }

    // The position whether or not the stream poses as seekable.
    std::int64_t RawPosition() const { return m_Position; }
    std::size_t MaxReadRequest() const { return m_MaxReadRequest; }
    int DisposeCount() const { return m_DisposeCount; }

private:
    void RequireSeek() const
    {
        if (!m_Seekable)
            throw std::logic_error("stream cannot seek");
    }

    std::vector<std::uint8_t> m_Bytes;
    bool m_Seekable;
    std::size_t m_MaxPiece;
    std::int64_t m_Position = 0;
    std::size_t m_MaxReadRequest = 0;
    int m_DisposeCount = 0;
};
