// A binary reader over a stream (in use, a StreamEx that is re-targeted for
// every read): single bytes, little-endian 32-bit integers, 7-bit-encoded
// integers and byte blocks. It never reads ahead, so the stream stands right
// after the last value read. The stream is not owned.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <span>

class BinaryReaderEx
{
public:
    explicit BinaryReaderEx(Stream& stream) : m_Stream(stream) {}

    Stream& BaseStream() const { return m_Stream; }

    // One byte; EndOfStreamException at the end.
    std::uint8_t ReadByte();
    // Four bytes, least significant first; EndOfStreamException when fewer.
    std::int32_t ReadInt32();
    // A 32-bit value in groups of 7 bits, least significant group first, a
    // set top bit meaning another byte follows; taken as signed, so a large
    // value arrives negative. At most five bytes: a fifth byte with its top
    // bit set, or with bits above the 32 of the value, is a FormatException.
    std::int32_t Read7BitEncodedInt();
    // Fills `buffer` from the stream, reading again after short reads until
    // it is full or the stream ends; returns the number of bytes read.
    std::int32_t Read(std::span<std::uint8_t> buffer);

private:
    Stream& m_Stream;
};
