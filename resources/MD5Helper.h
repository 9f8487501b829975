// MD5Helper: MD5 digests (RFC 1321) of files, streams and byte arrays as 32
// lower-case hexadecimal digits, and the one check and comparison of digest
// texts that come from outside. Any thread.
#pragma once

#include "util/Stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class MD5Helper
{
public:
    // The digest of the whole file; the file is closed again whatever
    // happens. Throws IOException when it cannot be opened or read.
    static std::string CalcFileMD5(const std::string& filePath);
    // The digest of the stream from its position to its end.
    static std::string CalcMD5(Stream& stream);
    static std::string CalcMD5(std::span<const std::uint8_t> data);

    // 32 hexadecimal digits of either case.
    static bool IsMd5Text(std::string_view text);
    // The same digest whatever the case of its digits; an empty digest (of a
    // file that could not be read) matches nothing.
    static bool SameMd5(std::string_view a, std::string_view b);
};
