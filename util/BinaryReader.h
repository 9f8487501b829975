// BinaryReader: the little-endian binary reader of the platform library over
// a stream: booleans (one byte, non-zero is true), 8-, 16-, 32- and 64-bit
// integers, IEEE floats, and texts as a 7-bit-encoded byte count followed by
// that many UTF-8 bytes. A value that runs past the end raises
// EndOfStreamException. The stream is shared with the reader's owner.
#pragma once

#include "util/BinaryReaderEx.h"
#include "util/IOErrors.h"
#include "util/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BinaryReader
{
public:
    explicit BinaryReader(std::shared_ptr<Stream> stream);

    Stream& BaseStream() const { return *m_stream; }

    bool ReadBoolean() { return m_ex.ReadByte() != 0; }
    std::uint8_t ReadByte() { return m_ex.ReadByte(); }
    std::int8_t ReadSByte() { return static_cast<std::int8_t>(m_ex.ReadByte()); }
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadLE<std::uint16_t>()); }
    std::uint16_t ReadUInt16() { return ReadLE<std::uint16_t>(); }
    std::int32_t ReadInt32() { return m_ex.ReadInt32(); }
    std::uint32_t ReadUInt32() { return static_cast<std::uint32_t>(m_ex.ReadInt32()); }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadLE<std::uint64_t>()); }
    std::uint64_t ReadUInt64() { return ReadLE<std::uint64_t>(); }
    float ReadSingle();
    double ReadDouble();
    // The 7-bit count, then that many bytes as text (malformed UTF-8 becomes
    // U+FFFD). A negative count is a FormatException; a count beyond the
    // bytes left of a seekable stream fails before anything is allocated.
    std::string ReadString();
    // Up to count bytes; fewer when the stream ends first. A negative count
    // raises ArgumentOutOfRangeException.
    std::vector<std::uint8_t> ReadBytes(std::int32_t count);

private:
    template <class U> U ReadLE()
    {
        std::uint8_t bytes[sizeof(U)];
        if (m_ex.Read(bytes) != static_cast<std::int32_t>(sizeof(U)))
            throw EndOfStreamException();
        U value = 0;
        for (std::size_t i = sizeof(U); i-- > 0;)
            value = static_cast<U>(value << 8 | bytes[i]);
        return value;
    }

    std::shared_ptr<Stream> m_stream;
    BinaryReaderEx m_ex;
};
