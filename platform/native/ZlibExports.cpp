// The zlib entries over zlib's one-shot compress2 and uncompress.
#include "platform/native/ZlibExports.h"

#include <zlib.h>

#include <cstring>

namespace
{

// Run calls this before any cast to an unsigned type, so a length of -1 can't reach zlib as a huge
// size.
bool ValidArguments(const void* data, std::int32_t dataLength, const void* output, std::int32_t outputSize)
{
    // A null pointer passes only together with length 0; a negative length is refused even when
    // its pointer is valid.
    return (data != nullptr || dataLength == 0) && dataLength >= 0 &&
           (output != nullptr || outputSize == 0) && outputSize >= 0;
}

// Zeroes output behind the first produced bytes; all of it on failure.
std::int32_t Finish(int result, void* output, std::int32_t outputSize, uLongf produced)
{
    // After a failure zlib's count can't be relied on, and partial output may be in the buffer; a
    // count of 0 makes the fill below cover all of it.
    if (result != Z_OK)
        produced = 0;
    // With outputSize 100 and 40 bytes produced, bytes 40 to 99 are zeroed. A full buffer skips
    // the fill, and so does a null output of size 0.
    if (static_cast<uLongf>(outputSize) > produced)
        std::memset(static_cast<unsigned char*>(output) + produced, 0,
                    static_cast<std::size_t>(outputSize) - produced);
    return result == Z_OK ? 1 : 0;
}

// Runs one zlib call into output when the arguments are sound; zeroes what
// it did not produce.
template <class Call>
std::int32_t Run(const void* data, std::int32_t dataLength, void* output, std::int32_t outputSize, Call call)
{
    if (!ValidArguments(data, dataLength, output, outputSize))
    {
        // The refusal may be due to data alone, so output is still zeroed when it is usable
        // itself.
        if (output != nullptr && outputSize > 0)
            std::memset(output, 0, static_cast<std::size_t>(outputSize));
        return 0;
    }
    // Goes in as the room in output and comes back as the number of bytes zlib wrote.
    uLongf produced = static_cast<uLongf>(outputSize);
    const int result = call(static_cast<Bytef*>(output), &produced, static_cast<const Bytef*>(data),
                            static_cast<uLong>(dataLength));
    return Finish(result, output, outputSize, produced);
}

} // namespace

extern "C" std::int32_t exp_zlib_compress(const void* data, std::int32_t dataLength, void* output,
                                          std::int32_t outputSize)
{
    return Run(data, dataLength, output, outputSize,
               [](Bytef* out, uLongf* produced, const Bytef* in, uLong inLength)
               { return compress2(out, produced, in, inLength, Z_DEFAULT_COMPRESSION); });
}

extern "C" std::int32_t exp_zlib_uncompress(const void* data, std::int32_t dataLength, void* output,
                                            std::int32_t uncompressedSize)
{
    // uncompress2 writes the number of input bytes it consumed into inLength, the lambda's own
    // copy, so that count is dropped. A stream that inflates to fewer than uncompressedSize bytes
    // still succeeds, with the rest zeroed by Finish.
    return Run(data, dataLength, output, uncompressedSize,
               [](Bytef* out, uLongf* produced, const Bytef* in, uLong inLength)
               { return uncompress2(out, produced, in, &inLength); });
}
