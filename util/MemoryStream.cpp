// Streams over bytes in memory.
#include "util/MemoryStream.h"

#include "util/IOErrors.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

// Reads and writes bytes in a shared buffer through a position that Read, ReadByte, Write, Seek
// and SetLength move. The default constructor lets m_buffer and m_own share one growable array, so
// reads see what was written; the other constructor views a window of an existing array. m_length
// marks the end of the content, while the array itself may be larger.
MemoryStream::MemoryStream() : m_own(std::make_shared<Buffer>()), m_writable(true)
{
    m_buffer = m_own;
}

MemoryStream::MemoryStream(std::shared_ptr<const Buffer> buffer, std::int64_t index, std::int64_t count)
    : m_buffer(std::move(buffer)), m_origin(index), m_length(count)
{
    // Tests the member, as the parameter has been moved from. For an array of 10 bytes, index 4
    // allows a count of up to 6.
    if (m_buffer == nullptr || index < 0 || count < 0 ||
        index + count > static_cast<std::int64_t>(m_buffer->size()))
        throw std::out_of_range("MemoryStream: the window lies outside the array");
}

void MemoryStream::SetPosition(std::int64_t value)
{
    if (value < 0)
        throw std::out_of_range("MemoryStream: negative position");
    // A position past the end is allowed: reads there return nothing, and a later Write fills the
    // gap with zeros.
    m_position = value;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    const std::int64_t base = origin == SeekOrigin::Begin     ? 0
                              : origin == SeekOrigin::Current ? m_position
                                                              : m_length;
    // Checked before the position changes, so a failed seek leaves it alone. From base 10, -10
    // reaches 0 and -11 throws.
    if (offset < -base)
        throw IOException("An attempt was made to move the position before the beginning of the stream.");
    m_position = base + offset;
    return m_position;
}

void MemoryStream::CheckWritable() const
{
    if (!m_writable)
        throw std::logic_error("MemoryStream: the stream is not writable");
}

void MemoryStream::SetLength(std::int64_t value)
{
    CheckWritable();
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("MemoryStream: length outside 0..2^31 - 1");
    if (value > static_cast<std::int64_t>(m_own->size()))
        m_own->resize(static_cast<std::size_t>(value));
    // Storage kept from earlier, longer content may hold old bytes: shrinking from 10 to 4 and
    // growing back must read zeros at 4 to 9.
    if (value > m_length)
        std::fill(m_own->begin() + m_length, m_own->begin() + value, 0);
    m_length = value;
    m_position = std::min(m_position, m_length);
}

std::int32_t MemoryStream::Read(std::span<std::uint8_t> buffer)
{
    // Negative when the position is past the end, hence the floor of 0.
    const std::int64_t left = std::max<std::int64_t>(0, m_length - m_position);
    const std::int64_t n = std::min({left, static_cast<std::int64_t>(buffer.size()),
                                     static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max())});
    if (n <= 0)
        return 0;
    const std::uint8_t* from = m_buffer->data() + m_origin + m_position;
    std::copy(from, from + n, buffer.begin());
    m_position += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t MemoryStream::ReadByte()
{
    if (m_position >= m_length)
        return -1;
    return (*m_buffer)[static_cast<std::size_t>(m_origin + m_position++)];
}

void MemoryStream::Write(std::span<const std::uint8_t> buffer)
{
    CheckWritable();
    const std::int64_t end = m_position + static_cast<std::int64_t>(buffer.size());
    // Thrown before anything is modified.
    if (end > std::numeric_limits<std::int32_t>::max())
        throw IOException("Stream was too long.");
    if (end > static_cast<std::int64_t>(m_own->size()))
    {
        // Doubling, as the capacity never shrinks and appends stay amortised.
        std::size_t capacity = std::max<std::size_t>(256, m_own->size());
        // From 256, an end of 1000 gives 1024.
        while (static_cast<std::int64_t>(capacity) < end)
            capacity *= 2;
        m_own->resize(capacity);
    }
    if (m_position > m_length)
        std::fill(m_own->begin() + m_length, m_own->begin() + m_position, 0);
    // The source must not view this stream's own storage, which the resize above may have moved.
    std::copy(buffer.begin(), buffer.end(), m_own->begin() + m_position);
    m_position = end;
    m_length = std::max(m_length, end);
}
