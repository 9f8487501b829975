// Little-endian values written to a stream.
#include "util/BinaryWriter.h"

#include "util/ArgumentErrors.h"

#include <bit>
#include <limits>

// Encodes values as bytes and passes them straight to the shared stream, holding none back.
// Floating-point values go out as their raw bit patterns through WriteLE. A null stream is refused
// at construction.
BinaryWriter::BinaryWriter(std::shared_ptr<Stream> stream)
    : m_stream(stream != nullptr ? std::move(stream) : throw ArgumentNullException("stream"))
{
}

void BinaryWriter::WriteSingle(float value)
{
    WriteLE(std::bit_cast<std::uint32_t>(value));
}

void BinaryWriter::WriteDouble(double value)
{
    WriteLE(std::bit_cast<std::uint64_t>(value));
}

void BinaryWriter::Write7BitEncodedInt(std::int32_t value)
{
    // Unsigned, so the shifts bring in zeros and the loop ends for negative values too; -1 takes
    // all five bytes.
    auto v = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[5];
    std::size_t n = 0;
    while (v >= 0x80)
    {
        // The cast keeps the low eight bits: 300 is written as AC, then 02 (hex).
        bytes[n++] = static_cast<std::uint8_t>(v | 0x80);
        v >>= 7;
    }
    bytes[n++] = static_cast<std::uint8_t>(v);
    m_stream->Write(std::span<const std::uint8_t>(bytes, n));
}

void BinaryWriter::WriteString(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ArgumentOutOfRangeException("text", "The text is longer than 2^31 - 1 bytes.");
    // An empty text is written as a single zero byte.
    Write7BitEncodedInt(static_cast<std::int32_t>(text.size()));
    m_stream->Write(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
