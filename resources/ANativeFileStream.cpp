// Streams over private native file handles.
#include "resources/ANativeFileStream.h"

#include "platform/native/NativeFileExports.h"
#include "resources/AFileWrapper.h"
#include "resources/NotImplementedException.h"
#include "util/IOErrors.h"

#include <algorithm>
#include <stdexcept>

// Owns one native file handle from Open until Dispose or the destructor closes it. Operations
// fetch the handle through Handle(), so use after Dispose throws std::logic_error instead of
// passing null to the native calls. The stream keeps no position of its own, and bulk reads go
// through ReadFully, which also accepts a handle owned elsewhere.
std::unique_ptr<ANativeFileStream> ANativeFileStream::Open(const std::string& path, bool for_read)
{
    void* fp = exp_af_fopen(AFileWrapper::StringToAnsiRetInnerBuffer(path).Data(), for_read ? "rb" : "wb");
    if (fp == nullptr)
        throw IOException("failed to call exp_af_fopen: " + path);
    // Until the stream object exists nothing else owns fp, so a failed allocation has to close it
    // here.
    try
    {
        return std::unique_ptr<ANativeFileStream>(new ANativeFileStream(fp));
    }
    catch (...)
    {
        exp_af_fclose(fp);
        throw;
    }
}

ANativeFileStream::~ANativeFileStream()
{
    Dispose();
}

void* ANativeFileStream::Handle() const
{
    if (m_fp == nullptr)
        throw std::logic_error("ANativeFileStream is disposed");
    return m_fp;
}

std::int64_t ANativeFileStream::Length()
{
    void* fp = Handle();
    // The size is found by moving to the end (2) and back to the saved place (0). The handle
    // really moves meanwhile, so a concurrent read on it could start at the wrong offset.
    const std::int64_t position = exp_af_ftell(fp);
    exp_af_fseek(fp, 0, 2);
    const std::int64_t end = exp_af_ftell(fp);
    exp_af_fseek(fp, position, 0);
    return end;
}

std::int64_t ANativeFileStream::Position()
{
    return exp_af_ftell(Handle());
}

void ANativeFileStream::Dispose()
{
    if (m_fp == nullptr)
        return;
    exp_af_fclose(m_fp);
    // Null marks the stream as disposed; without it the destructor would close the handle a second
    // time.
    m_fp = nullptr;
}

void ANativeFileStream::Flush()
{
    throw NotImplementedException();
}

std::int64_t ANativeFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    void* fp = Handle();
    // The enum's number goes straight to the native call, so SeekOrigin's values must match the
    // native origins.
    if (exp_af_fseek(fp, offset, static_cast<std::int32_t>(origin)) != 0)
        throw IOException("ANativeFileStream seek failed");
    return exp_af_ftell(fp);
}

void ANativeFileStream::SetLength(std::int64_t)
{
    throw NotImplementedException();
}

std::int32_t ANativeFileStream::ReadFully(void* fp, std::span<std::uint8_t> buffer)
{
    std::size_t total = 0;
    while (total < buffer.size())
    {
        const auto ask = static_cast<std::int32_t>(std::min<std::size_t>(buffer.size() - total, INT32_MAX));
        const std::int32_t got = exp_af_fread(buffer.data() + total, ask, fp);
        if (got < 1)
            break;
        total += static_cast<std::size_t>(got);
        // A short read ends the loop without another attempt: asking for 100 bytes and getting 40
        // returns 40.
        if (got < ask)
            break;
    }
    return static_cast<std::int32_t>(total);
}

std::int32_t ANativeFileStream::Read(std::span<std::uint8_t> buffer)
{
    return ReadFully(Handle(), buffer);
}

std::int32_t ANativeFileStream::ReadByte()
{
    return exp_af_read_byte(Handle());
}

void ANativeFileStream::Write(std::span<const std::uint8_t>)
{
    throw NotImplementedException();
}
