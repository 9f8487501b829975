// FileWriteStream: a write-only stream that creates (or replaces) a file of
// the device file system and appends to it, for the files that host code
// records as it goes. Not seekable.
#pragma once

#include "util/Stream.h"

#include <cstdio>
#include <memory>
#include <string>

class FileWriteStream : public Stream
{
public:
    // Creates or truncates path; IOException "cannot create file: " + path
    // when it cannot.
    explicit FileWriteStream(const std::string& path);
    FileWriteStream(const FileWriteStream&) = delete;
    FileWriteStream& operator=(const FileWriteStream&) = delete;
    ~FileWriteStream() override;

    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanTimeout() const override { return false; }
    bool CanWrite() const override { return m_file != nullptr; }
    // The number of bytes written.
    std::int64_t Length() override { return m_written; }
    std::int64_t Position() override { return m_written; }
    void SetPosition(std::int64_t value) override;
    // Flushes and closes the file once.
    void Dispose() override;
    // IOException when the buffered bytes cannot be written.
    void Flush() override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t value) override;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    // IOException when the bytes cannot be written or the stream is closed.
    void Write(std::span<const std::uint8_t> buffer) override;

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
    std::int64_t m_written = 0;
};
