// ZlibWrapper: compression and decompression of byte arrays in the zlib
// format (RFC 1950) through the native zlib entries. The caller states the
// output size; the whole buffer of that size is returned (zeros behind the
// produced bytes), since the entries do not report the produced length.
// The stated size comes from outside (a script, a server's reply), so it is
// checked before anything is allocated: never above MaxOutputSize, and for
// decompression never above what the input can inflate to at zlib's largest
// ratio (MaxInflateRatio bytes out for each byte in).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ZlibWrapper
{
public:
    using Bytes = std::vector<std::uint8_t>;

    // The largest output either operation allocates: 64 MiB.
    static constexpr std::int32_t MaxOutputSize = 64 << 20;
    // Deflate's best case: a 258-byte match in two bits.
    static constexpr std::int64_t MaxInflateRatio = 1032;

    // Exactly compressedDataSize bytes holding the zlib stream of data, or
    // none when it does not fit, the size is negative or above
    // MaxOutputSize.
    static std::optional<Bytes> compress(std::span<const std::uint8_t> data, std::int32_t compressedDataSize);
    // Exactly uncompressedDataSize bytes, or none for a corrupt stream, one
    // that inflates to more bytes, a negative size, or a size above
    // MaxOutputSize or above MaxInflateRatio times the input's length.
    static std::optional<Bytes> uncompress(std::span<const std::uint8_t> data,
                                           std::int32_t uncompressedDataSize);
};
