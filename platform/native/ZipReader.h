// Reading zip archives through libarchive: an owning handle, opening an
// archive file for reading, and stepping to the next entry header. Shared by
// the asset layers over zip archives and the zip extraction entry.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>

namespace ZipReader
{

struct ArchiveFree
{
    void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

// A reader of the zip archive at file, or null when it cannot be opened.
ArchiveHandle OpenZip(const std::string& file);

// The next entry header; false at the end, and with error set when the
// archive is damaged.
bool NextHeader(archive* handle, archive_entry*& entry, std::string& error);

} // namespace ZipReader
