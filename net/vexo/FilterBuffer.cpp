// The filters' byte buffer: capacity rule, growth and exchange.
#include "net/vexo/FilterBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace VEXO::Common
{

namespace
{

// Keeps one owned array and a count of the valid bytes at its front. Growth goes through reserve,
// which allocates the new array before it gives up the old one, so a failed allocation leaves the
// buffer unchanged; resize and insert change the count only after it. The limit is the largest
// power of two an int holds, so capacities up to it can be reached by doubling without overflow.
constexpr int kMaxCapacity = 1 << 30;

// Doubles from 16 until size fits: 100 gives 128, 128 stays 128 and 129 gives 256. Callers check
// size against kMaxCapacity first, because beyond it the doubling would overflow.
int RoundUp(int size)
{
    int capacity = 16;
    while (capacity < size)
    {
        capacity *= 2;
    }
    return capacity;
}

} // namespace

FilterBuffer::FilterBuffer() : m_buffer(new std::uint8_t[DEFAULT_SIZE]()), m_capacity(DEFAULT_SIZE) {}

FilterBuffer::FilterBuffer(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > static_cast<std::size_t>(kMaxCapacity))
    {
        throw std::length_error("FilterBuffer: too many bytes");
    }
    const int count = static_cast<int>(bytes.size());
    m_capacity = RoundUp(count);
    m_buffer.reset(new std::uint8_t[static_cast<std::size_t>(m_capacity)]());
    std::copy(bytes.begin(), bytes.end(), m_buffer.get());
    m_count = count;
}

FilterBuffer::FilterBuffer(const FilterBuffer& rhs)
    : FilterBuffer(std::span<const std::uint8_t>(rhs.buffer(), static_cast<std::size_t>(rhs.size())))
{
}

FilterBuffer& FilterBuffer::operator=(const FilterBuffer& rhs)
{
    if (this != &rhs)
    {
        // The copy is made before anything here changes, so an exception leaves this buffer
        // intact; after the swap the temporary frees the old storage.
        FilterBuffer copy(rhs);
        swap(copy);
    }
    return *this;
}

FilterBuffer& FilterBuffer::reserve(int size)
{
    if (size <= m_capacity)
    {
        return *this;
    }
    if (size > kMaxCapacity)
    {
        throw std::length_error("FilterBuffer: capacity beyond 2^30 bytes");
    }
    const int capacity = RoundUp(size);
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[static_cast<std::size_t>(capacity)]());
    if (m_count > 0)
    {
        std::memcpy(grown.get(), m_buffer.get(), static_cast<std::size_t>(m_count));
    }
    m_buffer = std::move(grown);
    m_capacity = capacity;
    return *this;
}

FilterBuffer& FilterBuffer::resize(int size)
{
    // reserve would accept a negative size as one that already fits, so it has to be refused here.
    if (size < 0)
    {
        throw std::length_error("FilterBuffer: negative size");
    }
    reserve(size);
    m_count = size;
    return *this;
}

FilterBuffer& FilterBuffer::clear()
{
    m_count = 0;
    return *this;
}

FilterBuffer& FilterBuffer::swap(FilterBuffer& rhs) noexcept
{
    std::swap(m_buffer, rhs.m_buffer);
    std::swap(m_capacity, rhs.m_capacity);
    std::swap(m_count, rhs.m_count);
    return *this;
}

FilterBuffer& FilterBuffer::insert(int from, const std::uint8_t* data, int size)
{
    // The limit is tested by subtraction because m_count + size could overflow an int.
    if (from < 0 || from > m_count || size < 0 || size > kMaxCapacity - m_count)
    {
        throw std::out_of_range("FilterBuffer: insert outside the buffer");
    }
    if (size == 0)
    {
        return *this;
    }
    reserve(m_count + size);
    std::uint8_t* at = m_buffer.get() + from;
    // The ranges may overlap, hence memmove. With 5 bytes, from 2 and size 3, bytes 2 to 4 move to
    // 5 to 7 and data fills 2 to 4.
    std::memmove(at + size, at, static_cast<std::size_t>(m_count - from));
    std::memcpy(at, data, static_cast<std::size_t>(size));
    m_count += size;
    return *this;
}

} // namespace VEXO::Common
