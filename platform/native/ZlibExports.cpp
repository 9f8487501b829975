// zlib inflation for the host.
#include "platform/native/ZlibExports.h"

#include "platform/native/NativeLog.h"

#include <zlib.h>

std::int32_t exp_zlib_uncompress(const std::uint8_t* data, std::int32_t dataLength, std::uint8_t* output,
                                 std::int32_t size)
{
    if (data == nullptr || output == nullptr || dataLength < 0 || size < 0)
    {
        return 0;
    }
    uLongf produced = static_cast<uLongf>(size);
    const int result = ::uncompress(output, &produced, data, static_cast<uLong>(dataLength));
    if (result != Z_OK || produced != static_cast<uLongf>(size))
    {
        NativeLogWarning("exp_zlib_uncompress: the stream is corrupt or not of the stated size");
        return 0;
    }
    return 1;
}
