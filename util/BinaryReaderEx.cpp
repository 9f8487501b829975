// Reading of bytes, little-endian integers and 7-bit-encoded integers.
#include "util/BinaryReaderEx.h"

#include "util/IOErrors.h"

// Turns stream bytes into integers and blocks without keeping state of its own beyond the stream
// reference. The fixed-size and 7-bit reads raise EndOfStreamException when bytes run out, while
// Read reports a short count and leaves that decision to its caller.
std::uint8_t BinaryReaderEx::ReadByte()
{
    std::int32_t b = m_Stream.ReadByte();
    if (b < 0)
        throw EndOfStreamException();
    return static_cast<std::uint8_t>(b);
}

std::int32_t BinaryReaderEx::ReadInt32()
{
    std::uint8_t bytes[4];
    if (Read(bytes) != 4)
        throw EndOfStreamException();
    // Each byte is widened before shifting; 78 56 34 12 (hex) gives 0x12345678.
    std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                          static_cast<std::uint32_t>(bytes[2]) << 16 |
                          static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

std::int32_t BinaryReaderEx::Read7BitEncodedInt()
{
    std::uint32_t value = 0;
    // Handles the first four groups: AC 02 (hex) gives 0x2C + (2 << 7) = 300.
    for (int shift = 0; shift < 28; shift += 7)
    {
        std::uint8_t b = ReadByte();
        value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return static_cast<std::int32_t>(value);
    }
    // The fifth byte carries the top four bits and ends the value.
    std::uint8_t last = ReadByte();
    // One test rejects both a continuation bit and surplus value bits. FF FF FF FF 0F (hex) passes
    // and yields -1.
    if (last > 0x0F)
        throw FormatException("7-bit encoded integer longer than 32 bits");
    value |= static_cast<std::uint32_t>(last) << 28;
    return static_cast<std::int32_t>(value);
}

std::int32_t BinaryReaderEx::Read(std::span<std::uint8_t> buffer)
{
    std::size_t total = 0;
    while (total < buffer.size())
    {
        std::int32_t got = m_Stream.Read(buffer.subspan(total));
        // Zero or less ends the loop, otherwise it would spin at the end of the stream.
        if (got <= 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<std::int32_t>(total);
}
