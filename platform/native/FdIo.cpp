// Whole descriptor reads and writes.
#include "platform/native/FdIo.h"

#include <cerrno>
#include <unistd.h>

std::size_t PreadAll(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // After 4 of 10 bytes the next call asks for 6 at offset + 4. pread leaves the
        // descriptor's own offset alone.
        const ssize_t got =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        // An interrupted call transferred nothing, so the same range is asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t PwriteAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t put =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        // Stopping at 0 as well keeps a write that makes no progress from looping forever.
        if (put <= 0)
            break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}
