// ZlibWrapper: zlib inflation through the native library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ZlibWrapper
{
public:
    // Streams that state a larger inflated size are refused unread.
    static constexpr std::int32_t MaxUncompressedSize = 16 * 1024 * 1024;

    // The whole buffer of size bytes inflated from data, or none when the
    // native call fails or size is negative or above MaxUncompressedSize.
    static std::optional<std::vector<std::uint8_t>> uncompress(std::span<const std::uint8_t> data,
                                                               std::int64_t size);
};
