// Reading a native whole-file buffer as a stream.
#include "resources/AFileMemoryStream.h"

#include "platform/native/PackageFileExports.h"
#include "resources/NotImplementedException.h"
#include "util/IOErrors.h"
#include "util/SeekPosition.h"

#include <algorithm>
#include <cstring>

// Takes over the buffer without copying it; from here on the caller must not release it.
AFileWrapper::AFileMemoryStream::AFileMemoryStream(void* pBuffer, std::int64_t length)
    : m_pBuffer(pBuffer), m_length(length)
{
}

AFileWrapper::AFileMemoryStream::~AFileMemoryStream()
{
    Dispose();
}

void AFileWrapper::AFileMemoryStream::Dispose()
{
    // The null pointer marks a disposed stream, so the destructor can follow an explicit Dispose
    // without a second release.
    if (m_pBuffer == nullptr)
        return;
    exp_af_ReleaseFileBuffer(m_pBuffer);
    m_pBuffer = nullptr;
    // Zero length and position make later reads report the end of the stream before they touch the
    // null buffer.
    m_length = 0;
    m_position = 0;
}

void AFileWrapper::AFileMemoryStream::Flush()
{
    throw NotImplementedException();
}

// Turns the origin into a base position and adds the offset. With a length of 100, Seek(-10, End)
// gives 90.
std::int64_t AFileWrapper::AFileMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = m_position;
    else if (origin == SeekOrigin::End)
        base = m_length;
    else if (origin != SeekOrigin::Begin)
        throw IOException("SeekOrigin wrong");
    // The member is assigned only after the check returns, so a rejected seek leaves the position
    // as it was.
    m_position = SeekPosition(base, offset, INT64_MAX, "stream position out of range");
    return m_position;
}

void AFileWrapper::AFileMemoryStream::SetLength(std::int64_t)
{
    throw NotImplementedException();
}

std::int32_t AFileWrapper::AFileMemoryStream::Read(std::span<std::uint8_t> buffer)
{
    // The position may lie past the end, so this test also keeps the remainder below from going
    // negative.
    if (m_position >= m_length)
        return 0;
    // The count is the smallest of the buffer size, the bytes left and the largest value the
    // return type holds. At position 90 of 100, a 64-byte buffer receives 10 bytes.
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>({static_cast<std::int64_t>(buffer.size()), m_length - m_position, INT32_MAX}));
    std::memcpy(buffer.data(), static_cast<const std::uint8_t*>(m_pBuffer) + m_position, n);
    m_position += static_cast<std::int64_t>(n);
    return static_cast<std::int32_t>(n);
}

std::int32_t AFileWrapper::AFileMemoryStream::ReadByte()
{
    if (m_position >= m_length)
        return -1;
    return static_cast<const std::uint8_t*>(m_pBuffer)[m_position++];
}

void AFileWrapper::AFileMemoryStream::Write(std::span<const std::uint8_t>)
{
    throw NotImplementedException();
}
