// A stream that forwards every operation to a target stream that can be
// changed, so that one binary reader made over it serves many streams: set
// the target before a use, clear it after, so that the stream read last is
// not kept alive. The target is not owned; disposing a StreamEx does not
// reach it. Using a StreamEx without a target raises std::logic_error.
#pragma once

#include "util/Stream.h"

class StreamEx : public Stream
{
public:
    void SetStream(Stream& s) { m_stream = &s; }
    void ClearStream() { m_stream = nullptr; }

    bool CanRead() const override;
    bool CanSeek() const override;
    bool CanTimeout() const override;
    bool CanWrite() const override;
    std::int64_t Length() override;
    std::int64_t Position() override;
    void SetPosition(std::int64_t value) override;
    void Flush() override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    Stream& Target() const;

    Stream* m_stream = nullptr;
};
