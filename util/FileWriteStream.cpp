// The write-only file stream.
#include "util/FileWriteStream.h"

#include "util/IOErrors.h"

// Writes a file through C stdio, where m_file doubles as the open flag: null means disposed.
// Failures surface as IOException from opening, Write, Flush or Dispose, and the reading and
// seeking calls throw unconditionally.
FileWriteStream::FileWriteStream(const std::string& path)
    : m_path(path), m_file(std::fopen(path.c_str(), "wb"))
{
    if (m_file == nullptr)
        throw IOException("cannot create file: " + path);
}

FileWriteStream::~FileWriteStream()
{
    // A destructor must not throw, so a failed close goes unreported here; call Dispose first to
    // learn of it.
    if (m_file != nullptr)
        std::fclose(m_file);
}

void FileWriteStream::Dispose()
{
    if (m_file == nullptr)
        return;
    const bool flushed = std::fflush(m_file) == 0;
    // Runs even after a failed flush, so the handle is released either way.
    const bool closed = std::fclose(m_file) == 0;
    // Cleared before the throw, so neither a second Dispose nor the destructor closes the file
    // again.
    m_file = nullptr;
    if (!flushed || !closed)
        throw IOException("cannot write file: " + m_path);
}

void FileWriteStream::Flush()
{
    // Does nothing once the file is closed, unlike Write, which throws.
    if (m_file != nullptr && std::fflush(m_file) != 0)
        throw IOException("cannot write file: " + m_path);
}

void FileWriteStream::SetPosition(std::int64_t)
{
    throw IOException("FileWriteStream cannot seek");
}

std::int64_t FileWriteStream::Seek(std::int64_t, SeekOrigin)
{
    throw IOException("FileWriteStream cannot seek");
}

void FileWriteStream::SetLength(std::int64_t)
{
    throw IOException("FileWriteStream cannot set its length");
}

std::int32_t FileWriteStream::Read(std::span<std::uint8_t>)
{
    throw IOException("FileWriteStream cannot read");
}

std::int32_t FileWriteStream::ReadByte()
{
    throw IOException("FileWriteStream cannot read");
}

void FileWriteStream::Write(std::span<const std::uint8_t> buffer)
{
    if (m_file == nullptr)
        throw IOException("cannot write a closed file: " + m_path);
    if (std::fwrite(buffer.data(), 1, buffer.size(), m_file) != buffer.size())
        throw IOException("cannot write file: " + m_path);
    // Reached only after a full write, so a failed one does not advance Length or Position.
    m_written += static_cast<std::int64_t>(buffer.size());
}
