// Digests fed piece by piece; files are read in 64 KiB blocks.
#include "platform/native/NativeMd5.h"

#include <cstdio>
#include <memory>

// Computes MD5 digests as lower-case hexadecimal text, either from pieces given by the caller or
// from a whole file. NativeFileMd5 drives the same class, feeding it block by block so that memory
// use does not grow with the file.
NativeMd5::NativeMd5()
{
    md5_init(&m_ctx);
}

void NativeMd5::Update(const void* data, std::size_t size)
{
    md5_update(&m_ctx, size, static_cast<const std::uint8_t*>(data));
}

std::string NativeMd5::HexDigest()
{
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&m_ctx, MD5_DIGEST_SIZE, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest)
    {
        // High half first: byte 0xA7 becomes "a7".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 15]);
    }
    return text;
}

std::optional<std::string> NativeFileMd5(const std::string& path, std::int64_t& size)
{
    size = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    NativeMd5 md5;
    constexpr std::size_t kBlock = 65536;
    const auto buffer = std::make_unique<std::uint8_t[]>(kBlock);
    while (true)
    {
        const std::size_t n = std::fread(buffer.get(), 1, kBlock, file.get());
        md5.Update(buffer.get(), n);
        size += static_cast<std::int64_t>(n);
        // A short block means the end or an error, which ferror tells apart below. A file of
        // exactly 65536 bytes takes a second read that returns 0.
        if (n < kBlock)
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return md5.HexDigest();
}
