// Little-endian values read from a stream.
#include "util/BinaryReader.h"

#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"
#include "util/UTF8StringUtility.h"

#include <bit>
#include <stdexcept>

// Decodes values from a shared stream by way of m_ex, which refers to the same stream and gathers
// short reads. m_stream must stay declared before m_ex, because m_ex is bound to *m_stream during
// construction. A null stream throws before that happens.
BinaryReader::BinaryReader(std::shared_ptr<Stream> stream)
    : m_stream(stream != nullptr ? std::move(stream) : throw ArgumentNullException("stream")), m_ex(*m_stream)
{
}

float BinaryReader::ReadSingle()
{
    return std::bit_cast<float>(ReadUInt32());
}

double BinaryReader::ReadDouble()
{
    return std::bit_cast<double>(ReadUInt64());
}

std::string BinaryReader::ReadString()
{
    const std::int32_t count = m_ex.Read7BitEncodedInt();
    if (count < 0)
        throw FormatException("invalid string length " + std::to_string(count));
    if (m_stream->CanSeek() && count > m_stream->Length() - m_stream->Position())
        throw EndOfStreamException();
    std::string raw(static_cast<std::size_t>(count), '\0');
    if (m_ex.Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(raw.data()), raw.size())) != count)
        throw EndOfStreamException();
    // Replacement can change the length, since U+FFFD takes three bytes in UTF-8. The buffer is
    // therefore sized from ReplacedLength, then cut to the count actually written.
    std::string text(UTF8StringUtility::ReplacedLength(raw), '\0');
    text.resize(UTF8StringUtility::ReplaceInvalid(raw, text.data()));
    return text;
}

std::vector<std::uint8_t> BinaryReader::ReadBytes(std::int32_t count)
{
    if (count < 0)
        throw ArgumentOutOfRangeException("count", "Non-negative number required.");
    std::int64_t wanted = count;
    if (m_stream->CanSeek())
        wanted = std::min(wanted, std::max<std::int64_t>(0, m_stream->Length() - m_stream->Position()));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted));
    // Trims the buffer when the stream delivers fewer bytes than wanted.
    bytes.resize(static_cast<std::size_t>(m_ex.Read(bytes)));
    return bytes;
}
