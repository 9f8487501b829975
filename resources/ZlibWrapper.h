// ZlibWrapper: compression and decompression of byte arrays in the zlib
// format (RFC 1950) through the native zlib entries. The caller states the
// output size; the whole buffer of that size is returned (zeros behind the
// produced bytes), since the entries do not report the produced length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ZlibWrapper
{
public:
    using Bytes = std::vector<std::uint8_t>;

    // Exactly compressedDataSize bytes holding the zlib stream of data, or
    // none when it does not fit or the size is negative.
    static std::optional<Bytes> compress(std::span<const std::uint8_t> data, std::int32_t compressedDataSize);
    // Exactly uncompressedDataSize bytes, or none for a corrupt stream, one
    // that inflates to more bytes, or a negative size.
    static std::optional<Bytes> uncompress(std::span<const std::uint8_t> data,
                                           std::int32_t uncompressedDataSize);
};
