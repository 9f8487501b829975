// A read-only window [start, start + length) over another stream, which the
// window owns: disposing the window disposes the inner stream unless it was
// taken back with Detach. The inner stream's position is the window's read
// position; the window seeks it only when its own position is set.
#pragma once

#include "util/Stream.h"

#include <memory>

class PartialStream : public Stream
{
public:
    // A window without an inner stream; every operation but Dispose and
    // Detach then raises std::logic_error.
    PartialStream() = default;
    // ArgumentNullException("originalStream") without a stream;
    // ArgumentOutOfRangeException naming "startIndex" for a negative start,
    // "length" for a negative length or a window that passes the inner
    // stream's end. The inner stream is then positioned at the window start.
    PartialStream(std::unique_ptr<Stream> originalStream, std::int64_t startIndex, std::int64_t length);
    PartialStream(const PartialStream&) = delete;
    PartialStream& operator=(const PartialStream&) = delete;
    ~PartialStream() override;

    std::int64_t StartIndex() const { return m_startIndex; }
    // Returns the inner stream and forgets it.
    std::unique_ptr<Stream> Detach();

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override { return m_length; }
    std::int64_t Position() override;
    void SetPosition(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    void Dispose() override;
    void Flush() override;
    // The new window position (it may lie past the window's end); a negative
    // one raises ArgumentException "negative stream pos" and leaves the
    // position as it was; another origin raises IOException "SeekOrigin
    // wrong".
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    // Reads at most the bytes left in the window.
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    // -1 at or past the window's end, even when the inner stream goes on.
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    Stream& Inner() const;

    std::unique_ptr<Stream> m_originalStream;
    std::int64_t m_startIndex = 0;
    std::int64_t m_length = 0;
};
