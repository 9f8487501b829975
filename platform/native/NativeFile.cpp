// Native file handles over descriptors with their own positions.
#include "platform/native/NativeFile.h"

#include "platform/native/AssetRealFile.h"
#include "platform/native/FdIo.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Hands out file handles that carry their own read or write position and keeps the number of open
// handles within an adjustable limit. Open takes a place in s_openCount before it touches the
// file, and a failed open gives that place back. A handle that was returned keeps its place until
// Close deletes it. Read and Write work at m_position and advance it, while Seek only changes the
// number. The two atomics are shared by all threads, but a handle's position has no lock.
std::atomic<int> s_openCount = 0;
std::atomic<int> s_maxOpen = NativeFile::DefaultMaxOpen;

} // namespace

NativeFile* NativeFile::Open(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    int flags = 0;
    if (std::strcmp(mode, "rb") == 0)
        flags = O_RDONLY;
    else if (std::strcmp(mode, "wb") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else
        return nullptr;
    // Comes before the open call, because O_TRUNC would empty an existing file, and before a place
    // is taken, so there is none to return.
    if (flags != O_RDONLY && AssetRealFile::RefuseWrite(path, "exp_af_fopen"))
        return nullptr;
    // Reserve a place within the limit before opening.
    int count = s_openCount.load();
    do
    {
        // A failed exchange reloads count, so the limit is tested again on every pass. With 511 of
        // 512 places taken, one of two racing threads gets the last place and the other then sees
        // 512 and returns null.
        if (count >= s_maxOpen.load())
            return nullptr;
    } while (!s_openCount.compare_exchange_weak(count, count + 1));
    const int fd =
        flags == O_RDONLY ? AssetRealFile::OpenForReading(path) : open(path, flags | O_CLOEXEC, 0644);
    struct stat info = {};
    // A directory can be opened for reading, so it has to be turned away here by its type.
    if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)))
    {
        close(fd);
        --s_openCount;
        return nullptr;
    }
    if (fd < 0)
    {
        --s_openCount;
        return nullptr;
    }
    return new NativeFile(fd, flags != O_RDONLY);
}

void NativeFile::Close(NativeFile* file)
{
    delete file;
}

NativeFile::~NativeFile()
{
    // The descriptor is closed before its place is released to another Open.
    close(m_fd);
    --s_openCount;
}

int NativeFile::SetMaxOpen(int maximum)
{
    if (maximum < 1 || maximum > MaxOpenLimit)
        return -1;
    // Lowering the limit closes nothing; Open refuses until enough handles are closed.
    s_maxOpen = maximum;
    return maximum;
}

int NativeFile::OpenCount()
{
    return s_openCount;
}

std::int32_t NativeFile::Read(void* buffer, std::int32_t size)
{
    if (m_forWrite || buffer == nullptr || size < 0)
        return -1;
    ssize_t got = 0;
    do
        got = pread(m_fd, buffer, static_cast<std::size_t>(size), m_position);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    m_position += got;
    return static_cast<std::int32_t>(got);
}

std::int32_t NativeFile::Write(const void* buffer, std::int32_t size)
{
    if (!m_forWrite || buffer == nullptr || size < 0)
        return -1;
    const auto done = static_cast<std::int32_t>(
        PwriteAll(m_fd, static_cast<std::uint64_t>(m_position),
                  std::span(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(size))));
    m_position += done;
    // A partial write returns the bytes done, so -1 means that none of a non-empty request was
    // written; size 0 gives 0.
    return done < size && done == 0 ? -1 : done;
}

std::int32_t NativeFile::Seek(std::int64_t offset, std::int32_t origin)
{
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = m_position;
    else if (origin == SEEK_END)
    {
        struct stat info = {};
        if (fstat(m_fd, &info) != 0)
            return -1;
        base = info.st_size;
    }
    else if (origin != SEEK_SET)
        return -1;
    // Compares without overflowing: the sum is formed only for a negative offset, and the upper
    // bound by subtraction. From base 100, offset -101 is refused and -100 gives 0. A position
    // past the end is accepted.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return -1;
    m_position = base + offset;
    return 0;
}

std::int32_t NativeFile::ReadByte()
{
    // Unsigned, so that byte 0xFF comes back as 255 and not as -1.
    unsigned char byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}
