// A re-targetable window over a byte array.
#include "resources/AMemoryStream.h"

#include "resources/NotImplementedException.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <algorithm>
#include <cstring>

// Serves bytes from a slice of an array it borrows without copying, so that array must stay alive
// while the slice is in use. SetBuffer fixes the slice and rewinds; Seek moves a position counted
// from the slice's start; Read and ReadByte fetch at start plus position and advance it. Flush and
// Write throw NotImplementedException.
void AMemoryStream::SetBuffer(std::span<const std::uint8_t> buffer, std::int32_t index, std::int32_t count)
{
    // The sign tests run first, so the widened 64-bit sum can't wrap. For a 10-byte array, index 4
    // with count 6 passes and count 7 throws. Throwing before the assignments keeps the previous
    // window intact.
    if (index < 0 || count < 0 ||
        static_cast<std::uint64_t>(index) + static_cast<std::uint64_t>(count) > buffer.size())
        throw ArgumentException("", "SetBuffer, wrong param");
    m_buffer = buffer;
    m_hasBuffer = true;
    m_buffler_start = index;
    m_buffler_len = count;
    m_buffler_cur_pos = 0;
}

void AMemoryStream::ClearBuffer()
{
    m_buffer = {};
    m_hasBuffer = false;
    m_buffler_start = 0;
    m_buffler_len = 0;
    m_buffler_cur_pos = 0;
}

void AMemoryStream::Flush()
{
    throw NotImplementedException();
}

std::int64_t AMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    // Unsigned arithmetic makes wrapping well defined, which is how negative offsets work: length
    // 10, End and -3 give 4294967293 + 10, which wraps to 7.
    std::uint32_t base = 0;
    if (origin == SeekOrigin::End)
        base = static_cast<std::uint32_t>(m_buffler_len);
    else if (origin == SeekOrigin::Current)
        base = static_cast<std::uint32_t>(m_buffler_cur_pos);
    else if (origin != SeekOrigin::Begin)
        throw IOException("SeekOrigin wrong");
    const auto position = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) + base);
    if (position < 0)
        throw ArgumentException("", "negative stream pos");
    m_buffler_cur_pos = position;
    return position;
}

void AMemoryStream::SetLength(std::int64_t value)
{
    // The position is not adjusted; if the new length falls at or below it, reads report the end.
    if (value < 0 ||
        static_cast<std::uint64_t>(m_buffler_start) + static_cast<std::uint64_t>(value) > m_buffer.size())
        throw ArgumentOutOfRangeException("value",
                                          "Specified argument was out of the range of valid values.");
    m_buffler_len = static_cast<std::int32_t>(value);
}

std::int32_t AMemoryStream::Read(std::span<std::uint8_t> buffer)
{
    // Seek may leave the position past the window, so this test must precede the subtraction
    // below, whose negative result would become a huge size_t.
    if (buffer.empty() || m_buffler_cur_pos >= m_buffler_len)
        return 0;
    const auto n =
        std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(m_buffler_len - m_buffler_cur_pos));
    std::memcpy(buffer.data(), m_buffer.data() + m_buffler_start + m_buffler_cur_pos, n);
    m_buffler_cur_pos += static_cast<std::int32_t>(n);
    return static_cast<std::int32_t>(n);
}

std::int32_t AMemoryStream::ReadByte()
{
    if (m_buffler_cur_pos >= m_buffler_len)
        return -1;
    return m_buffer[static_cast<std::size_t>(m_buffler_start + m_buffler_cur_pos++)];
}

void AMemoryStream::Write(std::span<const std::uint8_t>)
{
    throw NotImplementedException();
}
