// FilterBuffer: the byte buffer that the stream filters transform in place,
// a byte array with a count of valid bytes. Its members carry the names and
// the capacity rule of the library's byte buffer, so that one can stand in
// for the other.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace VEXO::Common
{

class FilterBuffer
{
public:
    // The capacity of a buffer made without a size.
    static constexpr int DEFAULT_SIZE = 128;

    FilterBuffer();
    // A copy of the bytes.
    explicit FilterBuffer(std::span<const std::uint8_t> bytes);
    FilterBuffer(const FilterBuffer& rhs);
    FilterBuffer& operator=(const FilterBuffer& rhs);
    FilterBuffer(FilterBuffer&&) noexcept = default;
    FilterBuffer& operator=(FilterBuffer&&) noexcept = default;

    int size() const { return m_count; }
    int capacity() const { return m_capacity; }
    // Capacity at least size: the smallest of 16, 32, 64, ... that holds it.
    // The valid bytes are kept. Throws std::length_error past 2^30 bytes.
    FilterBuffer& reserve(int size);
    // reserve(size), then size valid bytes; new bytes are left as they were.
    FilterBuffer& resize(int size);
    FilterBuffer& clear();
    // Exchanges storage and count.
    FilterBuffer& swap(FilterBuffer& rhs) noexcept;
    // Moves the bytes from `from` on up by size and copies size bytes of data
    // to `from`.
    FilterBuffer& insert(int from, const std::uint8_t* data, int size);
    // The storage, capacity() bytes long.
    std::uint8_t* buffer() { return m_buffer.get(); }
    const std::uint8_t* buffer() const { return m_buffer.get(); }

private:
    std::unique_ptr<std::uint8_t[]> m_buffer;
    int m_capacity = 0;
    int m_count = 0;
};

} // namespace VEXO::Common
