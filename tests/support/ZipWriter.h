// Writes small zip archives for tests of the asset layers and of zip
// extraction.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A file, or a symbolic link to linkTarget when that is set, or a folder
// when the name ends with "/".
struct ZipEntry
{
    std::string name;
    std::string content;
    std::string linkTarget = {};
};

// Writes a zip archive of entries, in their order, to file, every entry
// deflated or every entry stored.
inline void WriteZip(const std::string& file, const std::vector<ZipEntry>& entries, bool deflated = true)
{
    archive* zip = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(zip), ARCHIVE_OK);
    ASSERT_EQ(archive_write_set_format_option(zip, "zip", "compression", deflated ? "deflate" : "store"),
              ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(zip, file.c_str()), ARCHIVE_OK);
    for (const ZipEntry& e : entries)
    {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        const bool folder = !e.name.empty() && e.name.back() == '/';
        archive_entry_set_filetype(entry, !e.linkTarget.empty() ? AE_IFLNK : folder ? AE_IFDIR : AE_IFREG);
        if (!e.linkTarget.empty())
            archive_entry_set_symlink(entry, e.linkTarget.c_str());
        archive_entry_set_perm(entry, folder ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(zip, e.content.data(), e.content.size()),
                  static_cast<la_ssize_t>(e.content.size()));
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(zip), ARCHIVE_OK);
    archive_write_free(zip);
}
