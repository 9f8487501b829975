// File digests read in 64 KiB blocks.
#include "platform/native/NativeMd5.h"

#include <nettle/md5.h>

#include <cstdio>
#include <memory>

std::optional<std::string> NativeFileMd5(const std::string& path, std::int64_t& size)
{
    size = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    md5_ctx ctx;
    md5_init(&ctx);
    constexpr std::size_t kBlock = 65536;
    const auto buffer = std::make_unique<std::uint8_t[]>(kBlock);
    while (true)
    {
        const std::size_t n = std::fread(buffer.get(), 1, kBlock, file.get());
        md5_update(&ctx, n, buffer.get());
        size += static_cast<std::int64_t>(n);
        if (n < kBlock)
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest)
    {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 15]);
    }
    return text;
}
