// Utf8Codec: one UTF-8 code point at a time, as the host and the native
// stand-in both read and write text. A malformed sequence is taken as its
// maximal subpart (the longest prefix of a well-formed sequence, or one
// byte), as the Unicode standard recommends for replacement.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Utf8Codec
{
public:
    static constexpr char32_t ReplacementChar = 0xFFFD;

    // The sequence that starts at `pos`: its length in bytes and whether it
    // is well formed.
    struct Sequence
    {
        std::size_t length;
        bool valid;
    };
    // `pos` must lie before the end.
    static Sequence Scan(std::string_view bytes, std::size_t pos);

    // Decodes the code point at `pos` and moves `pos` past it. A malformed
    // sequence gives U+FFFD and `pos` moves past its maximal subpart.
    // `pos` must lie before the end.
    static char32_t DecodeCodePoint(std::string_view bytes, std::size_t& pos);
    // The length in bytes of the well-formed sequence at `pos`, or 0 when the
    // bytes there are malformed. `pos` must lie before the end.
    static std::size_t WellFormedLength(std::string_view bytes, std::size_t pos);
    // Appends the UTF-8 form of a code point (at most U+10FFFF).
    static void AppendCodePoint(char32_t cp, std::string& out);
};
