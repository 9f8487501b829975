// Base64 over nettle.
#include "scriptlib/Base64Codec.h"

#include <nettle/base64.h>

namespace Base64Codec
{

std::string Encode(std::span<const std::uint8_t> bytes)
{
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    if (!bytes.empty())
        base64_encode_raw(text.data(), bytes.size(), bytes.data());
    return text;
}

std::vector<std::uint8_t> Decode(std::string_view text)
{
    // nettle accepts text without padding and skips white space; RFC 4648
    // text is padded to whole groups of four.
    if (text.size() % 4 != 0)
        throw Base64Error("invalid Base64 text: its length is not a multiple of 4");
    std::vector<std::uint8_t> bytes(BASE64_DECODE_LENGTH(text.size()));
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::size_t length = bytes.size();
    const bool ok = base64_decode_update(&ctx, &length, bytes.data(), text.size(), text.data()) == 1 &&
                    base64_decode_final(&ctx) == 1;
    if (!ok || text.find_first_of(" \t\r\n") != std::string_view::npos)
        throw Base64Error("invalid Base64 text");
    bytes.resize(length);
    return bytes;
}

} // namespace Base64Codec
