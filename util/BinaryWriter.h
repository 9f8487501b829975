// BinaryWriter: the little-endian binary writer of the platform library over
// a stream, writing the formats BinaryReader reads. The stream is shared
// with the writer's owner.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class BinaryWriter
{
public:
    explicit BinaryWriter(std::shared_ptr<Stream> stream);

    Stream& BaseStream() const { return *m_stream; }

    void WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
    void WriteByte(std::uint8_t value) { m_stream->Write(std::span<const std::uint8_t>(&value, 1)); }
    void WriteSByte(std::int8_t value) { WriteByte(static_cast<std::uint8_t>(value)); }
    void WriteInt16(std::int16_t value) { WriteLE(static_cast<std::uint16_t>(value)); }
    void WriteUInt16(std::uint16_t value) { WriteLE(value); }
    void WriteInt32(std::int32_t value) { WriteLE(static_cast<std::uint32_t>(value)); }
    void WriteUInt32(std::uint32_t value) { WriteLE(value); }
    void WriteInt64(std::int64_t value) { WriteLE(static_cast<std::uint64_t>(value)); }
    void WriteUInt64(std::uint64_t value) { WriteLE(value); }
    void WriteSingle(float value);
    void WriteDouble(double value);
    // The byte count in 7-bit groups, low group first, then the UTF-8 bytes.
    void WriteString(std::string_view text);
    void Write7BitEncodedInt(std::int32_t value);
    void WriteBytes(std::span<const std::uint8_t> bytes) { m_stream->Write(bytes); }

private:
    template <class U> void WriteLE(U value)
    {
        std::uint8_t bytes[sizeof(U)];
        for (std::size_t i = 0; i < sizeof(U); ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        m_stream->Write(bytes);
    }

    std::shared_ptr<Stream> m_stream;
};
