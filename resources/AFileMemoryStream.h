// A read-only stream over a native buffer of a whole-file read, which it
// owns and releases with exp_af_ReleaseFileBuffer when disposed (once, however
// often it is disposed) or destroyed.
#pragma once

#include "resources/AFileWrapper.h"
#include "util/Stream.h"

class AFileWrapper::AFileMemoryStream : public Stream
{
public:
    AFileMemoryStream(void* pBuffer, std::int64_t length);
    AFileMemoryStream(const AFileMemoryStream&) = delete;
    AFileMemoryStream& operator=(const AFileMemoryStream&) = delete;
    ~AFileMemoryStream() override;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override { return m_length; }
    std::int64_t Position() override { return m_position; }
    void SetPosition(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    void Dispose() override;
    void Flush() override;
    // A negative result raises ArgumentException "negative stream pos"; a
    // position past the end is allowed.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    void* m_pBuffer;
    std::int64_t m_length;
    std::int64_t m_position = 0;
};
