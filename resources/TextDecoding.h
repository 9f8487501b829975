// Decoding the bytes of a whole text file into host text (UTF-8) with a
// named encoding: UTF-8 or UTF-16 in either byte order, a byte order mark at
// the start choosing the encoding over the named one and being dropped.
// Malformed sequences become U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TextDecoding
{
public:
    enum class Encoding
    {
        Utf8,
        Utf16LE,
        Utf16BE,
    };

    // The encoding of a name, compared without regard to case: "utf-8" and
    // "utf8"; "utf-16", "utf-16le" and "unicode" (little-endian);
    // "utf-16be" and "bigendianunicode". ArgumentException("encoding", ...)
    // for any other name.
    static Encoding FromName(std::string_view name);

    // The bytes as UTF-8, a byte order mark kept as U+FEFF.
    static std::string DecodeUtf8(std::span<const std::uint8_t> bytes);
    static std::string Decode(std::span<const std::uint8_t> bytes, Encoding encoding);
    // UTF-16 in the given byte order, no byte order mark looked for:
    // unpaired surrogates and an odd last byte become U+FFFD.
    static std::string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian);
};
