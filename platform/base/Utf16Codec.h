// Utf16Codec: UTF-16 text in either byte order, to and from the host's
// UTF-8. Malformed input becomes U+FFFD; no byte order mark is written or
// looked for (a leading one stays in the text as U+FEFF).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Utf16Codec
{
public:
    // The UTF-16 little-endian bytes of the UTF-8 text; a malformed sequence
    // becomes one U+FFFD.
    static std::vector<std::uint8_t> EncodeLittleEndian(std::string_view utf8);
    // The UTF-8 text of UTF-16 bytes in the given byte order: unpaired
    // surrogates and an odd last byte become U+FFFD.
    static std::string Decode(std::span<const std::uint8_t> bytes, bool bigEndian);
};
