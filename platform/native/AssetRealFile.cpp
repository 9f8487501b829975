// Asset real paths read through the asset layers into in-memory files.
#include "platform/native/AssetRealFile.h"

#include "platform/native/AssetFileLayers.h"
#include "platform/native/FdIo.h"
#include "platform/native/LogicalPath.h"
#include "platform/native/NativeLog.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

bool AssetRealFile::IsAssetPath(std::string_view path)
{
    return path.starts_with(AssetFileLayers::Scheme);
}

int AssetRealFile::OpenForReading(const char* path)
{
    if (!IsAssetPath(path))
        return open(path, O_RDONLY | O_CLOEXEC);
    // A refused path, a missing asset and an unreadable one all look alike here, so each is
    // reported as ENOENT.
    const auto bytes = AssetFileLayers::Instance().ReadFileAllBytes(path);
    if (!bytes)
    {
        errno = ENOENT;
        return -1;
    }
    const int fd = memfd_create("asset", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    // PwriteAll can stop short without setting errno; clearing it first keeps an older, unrelated
    // value from being reported, and EIO stands in when it is still 0.
    errno = 0;
    if (PwriteAll(fd, 0, *bytes) != bytes->size())
    {
        // Saved because close may overwrite errno.
        const int saved = errno;
        close(fd);
        errno = saved != 0 ? saved : EIO;
        return -1;
    }
    // Stream readers start at the descriptor's offset.
    if (lseek(fd, 0, SEEK_SET) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// False, without a warning, tells the caller that the path is an ordinary one and the write may go
// on.
bool AssetRealFile::RefuseWrite(std::string_view path, std::string_view entry)
{
    if (!IsAssetPath(path))
        return false;
    NativeLogWarning(std::string(entry) + ": asset path " + LogicalPath::Quoted(path) + " is read-only");
    return true;
}
