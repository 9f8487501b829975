// Opening zip archives and reading their entry headers.
#include "platform/native/ZipReader.h"

#include <mutex>

namespace ZipReader
{

ArchiveHandle OpenZip(const std::string& file)
{
    ArchiveHandle handle(archive_read_new());
    if (!handle || archive_read_support_format_zip(handle.get()) != ARCHIVE_OK ||
        archive_read_open_filename(handle.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK)
        return nullptr;
    return handle;
}

bool NextHeader(archive* handle, archive_entry*& entry, std::string& error)
{
    // Reading a header converts the entry's time through the C library's
    // time zone, whose lock ThreadSanitizer cannot see; one lock of our own
    // keeps header reads from different threads apart. The entries' bytes
    // are read without it.
    static std::mutex headerLock;
    std::unique_lock guard(headerLock);
    const int result = archive_read_next_header(handle, &entry);
    guard.unlock();
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN)
        return true;
    if (result != ARCHIVE_EOF)
    {
        const char* text = archive_error_string(handle);
        error = text != nullptr ? text : "unreadable archive";
    }
    return false;
}

} // namespace ZipReader
