// Utf16Codec: UTF-16 text in either byte order, to and from the host's
// UTF-8. Malformed input becomes U+FFFD; no byte order mark is written or
// looked for (a leading one stays in the text as U+FEFF). The char16_t forms
// carry the zero-terminated texts that cross to the native patcher.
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

    // The same over UTF-16 code units in the host's byte order.
    static std::u16string FromUtf8(std::string_view text);
    // The same into out, replacing its content; reuses its capacity.
    static void FromUtf8(std::string_view text, std::u16string& out);
    // The text up to its zero unit; null gives "".
    static std::string ToUtf8(const char16_t* text);
    static std::string ToUtf8(std::u16string_view text);
};
