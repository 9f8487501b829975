// Utf16Codec: UTF-8 host text to and from the zero-terminated UTF-16 texts
// that cross to the native patcher. Malformed UTF-8 and unpaired surrogates
// become U+FFFD.
#pragma once

#include <string>
#include <string_view>

class Utf16Codec
{
public:
    static std::u16string FromUtf8(std::string_view text);
    // The text up to its zero unit; null gives "".
    static std::string ToUtf8(const char16_t* text);
    static std::string ToUtf8(std::u16string_view text);
};
