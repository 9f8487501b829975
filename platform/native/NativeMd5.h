// The native library's MD5 (RFC 1321) over nettle: a digest fed piece by
// piece, and the digest of a whole file.
#pragma once

#include <nettle/md5.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A running digest: feed it bytes in any pieces, then take the text.
class NativeMd5
{
public:
    NativeMd5();
    void Update(const void* data, std::size_t size);
    // 32 lower-case hexadecimal digits of what was fed; the digest starts
    // over afterwards.
    std::string HexDigest();

private:
    md5_ctx m_ctx;
};

// 32 lower-case hexadecimal digits and the file's length; none when the file
// cannot be opened or read.
std::optional<std::string> NativeFileMd5(const std::string& path, std::int64_t& size);
