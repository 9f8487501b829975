// Whole-text decoding with a named encoding and byte order mark detection.
#include "resources/TextDecoding.h"

#include "platform/base/Utf16Codec.h"
#include "util/ArgumentErrors.h"
#include "util/UTF8StringUtility.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

// Turns the raw bytes of a text into UTF-8. FromName maps a configured name to an encoding, and
// Decode lets a leading byte order mark overrule that choice before passing the remaining bytes to
// the UTF-8 or UTF-16 decoder. The methods share no mutable state and need no set-up call.
std::string TextDecoding::DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian)
{
    return Utf16Codec::Decode(bytes, bigEndian);
}

std::string TextDecoding::DecodeUtf8(std::span<const std::uint8_t> bytes)
{
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The length is worked out first because replacement can grow the text: U+FFFD takes three
    // bytes in UTF-8, so one bad byte may become three. The resize then keeps just the length that
    // ReplaceInvalid reports.
    std::string text(UTF8StringUtility::ReplacedLength(raw), '\0');
    text.resize(UTF8StringUtility::ReplaceInvalid(raw, text.data()));
    return text;
}

TextDecoding::Encoding TextDecoding::FromName(std::string_view name)
{
    std::string lower(name);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::array<std::pair<std::string_view, Encoding>, 7> names{{
        {"utf-8", Encoding::Utf8},
        {"utf8", Encoding::Utf8},
        {"utf-16", Encoding::Utf16LE},
        {"utf-16le", Encoding::Utf16LE},
        {"unicode", Encoding::Utf16LE},
        {"utf-16be", Encoding::Utf16BE},
        {"bigendianunicode", Encoding::Utf16BE},
    }};
    for (const auto& [known, encoding] : names)
        if (lower == known)
            return encoding;
    throw ArgumentException("encoding", "unsupported text encoding '" + std::string(name) +
                                            "' (known: UTF-8, UTF-16LE, UTF-16BE)");
}

std::string TextDecoding::Decode(std::span<const std::uint8_t> bytes, Encoding encoding)
{
    // Checks the length first, so input shorter than the mark, even empty input, is simply no
    // match.
    auto startsWith = [&](std::initializer_list<std::uint8_t> mark)
    { return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin()); };
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return DecodeUtf8(bytes.subspan(3));
    if (startsWith({0xFF, 0xFE}))
        return DecodeUtf16(bytes.subspan(2), false);
    if (startsWith({0xFE, 0xFF}))
        return DecodeUtf16(bytes.subspan(2), true);
    if (encoding == Encoding::Utf8)
        return DecodeUtf8(bytes);
    // Only the two UTF-16 encodings reach this line. The bytes 00 41 read as "A" in big-endian
    // order but as U+4100 in little-endian.
    return DecodeUtf16(bytes, encoding == Encoding::Utf16BE);
}
