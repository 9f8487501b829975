// MD5 digests over nettle.
#include "resources/MD5Helper.h"

#include "resources/HexText.h"
#include "util/IOErrors.h"

#include <nettle/md5.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace
{

// Computes MD5 with nettle for files, streams and byte arrays, and checks and compares digest
// texts. Each digest method feeds a context of its own on the stack and ends in Finish, which
// turns the 16 digest bytes into 32 digits, so calls share no state. The text checks need no
// context.
std::string Finish(md5_ctx& context)
{
    std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_digest(&context, digest.size(), digest.data());
    return LowerHex(digest);
}

// Closes the descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        // A failed open leaves a negative descriptor, with nothing to close.
        if (m_fd >= 0)
            close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

constexpr std::size_t BlockSize = 1024 * 1024;

} // namespace

std::string MD5Helper::CalcFileMD5(const std::string& filePath)
{
    // O_CLOEXEC keeps the descriptor out of programs the process may start meanwhile.
    const FileDescriptor file(open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw IOException("Could not open file \"" + filePath + "\": " + std::strerror(errno));
    md5_ctx context;
    md5_init(&context);
    std::vector<std::uint8_t> block(BlockSize);
    for (;;)
    {
        const ssize_t got = read(file.Get(), block.data(), block.size());
        if (got < 0)
        {
            // A signal interrupted the read before any data arrived, so repeating it loses
            // nothing.
            if (errno == EINTR)
                continue;
            throw IOException("Could not read file \"" + filePath + "\": " + std::strerror(errno));
        }
        // Only 0 means the end of the file; a short read just goes round again.
        if (got == 0)
            break;
        // Hashes got bytes, not the whole block, whose tail may hold data from an earlier read.
        md5_update(&context, static_cast<std::size_t>(got), block.data());
    }
    return Finish(context);
}

std::string MD5Helper::CalcMD5(Stream& stream)
{
    md5_ctx context;
    md5_init(&context);
    std::vector<std::uint8_t> block(64 * 1024);
    while (const std::int32_t got = stream.Read(block))
        md5_update(&context, static_cast<std::size_t>(got), block.data());
    return Finish(context);
}

std::string MD5Helper::CalcMD5(std::span<const std::uint8_t> data)
{
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, data.size(), data.data());
    return Finish(context);
}

bool MD5Helper::IsMd5Text(std::string_view text)
{
    // The lambda takes unsigned char because isxdigit is undefined for negative char values.
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool MD5Helper::SameMd5(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads b for the full length of a. "AB"
    // matches "ab", but two empty texts do not match.
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}
