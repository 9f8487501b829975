// The native library's MD5 (RFC 1321) of a whole file, over nettle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// 32 lower-case hexadecimal digits and the file's length; none when the file
// cannot be opened or read.
std::optional<std::string> NativeFileMd5(const std::string& path, std::int64_t& size);
