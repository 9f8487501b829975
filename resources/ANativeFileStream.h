// A stream over a native file handle of its own (opened for reading or for
// writing); the handle's position is the stream's.
#pragma once

#include "util/Stream.h"

#include <memory>
#include <string>

class ANativeFileStream : public Stream
{
public:
    // Opens path with "rb" when for_read, else "wb"; IOException
    // "failed to call exp_af_fopen: " + path when it cannot be opened.
    static std::unique_ptr<ANativeFileStream> Open(const std::string& path, bool for_read);
    // Reads from the native handle into buffer in pieces of at most
    // INT32_MAX bytes until it is full or the handle runs short; returns the
    // number read.
    static std::int32_t ReadFully(void* fp, std::span<std::uint8_t> buffer);

    ANativeFileStream(const ANativeFileStream&) = delete;
    ANativeFileStream& operator=(const ANativeFileStream&) = delete;
    ~ANativeFileStream() override;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override;
    std::int64_t Position() override;
    void SetPosition(std::int64_t value) override { Seek(value, SeekOrigin::Begin); }
    // Closes the handle once.
    void Dispose() override;
    void Flush() override;
    // The native seek with the origin unchanged; IOException
    // "ANativeFileStream seek failed" when it fails (an unknown origin or a
    // position below 0).
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    explicit ANativeFileStream(void* fp) : m_fp(fp) {}
    void* Handle() const;

    void* m_fp;
};
