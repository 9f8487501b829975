// The zlib entries of the native library: one-shot compression and
// decompression of a whole zlib stream (RFC 1950) into a buffer that the
// caller allocates and sizes. Neither entry reports the length it produced;
// the bytes of the buffer behind the output are set to zero, so the caller
// never reads memory it did not write.
#pragma once

#include <cstdint>

extern "C"
{
    // Compresses dataLength bytes of data into output (outputSize bytes).
    // Non-zero on success; zero when the stream does not fit or an argument
    // is null or negative (the buffer is then zeroed when it can be).
    std::int32_t exp_zlib_compress(const void* data, std::int32_t dataLength, void* output,
                                   std::int32_t outputSize);
    // Inflates the zlib stream in data into output (uncompressedSize bytes).
    // Non-zero when the whole stream inflated and fits; zero for a corrupt or
    // truncated stream, one that inflates to more than uncompressedSize
    // bytes, or a null or negative argument.
    std::int32_t exp_zlib_uncompress(const void* data, std::int32_t dataLength, void* output,
                                     std::int32_t uncompressedSize);
}
