// The zlib entries of the native library.
#pragma once

#include <cstdint>

extern "C"
{
    // Inflates the zlib stream of dataLength bytes into the caller's buffer
    // of exactly size bytes; non-zero only when the stream is whole, valid
    // and inflates to exactly size bytes.
    std::int32_t exp_zlib_uncompress(const std::uint8_t* data, std::int32_t dataLength, std::uint8_t* output,
                                     std::int32_t size);
}
