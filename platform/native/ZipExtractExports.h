// The zip extraction entry of the native library: every entry of a zip
// archive written below a target folder.
//
// The archive is refused as a whole, before anything is written, when an
// entry's name is absolute or holds a ".." component, when a link entry's
// target is absolute or holds a ".." component (so no link can lead out of
// the target folder, however links are chained), when an entry is a hard
// link or a special file, or when the archive has more than maxEntries
// entries. While writing, extraction stops when the bytes written would
// pass maxTotalBytes or the free space the target's volume had at the
// start. Each file is written under a temporary name beside its final one
// and renamed only when complete, so a stopped extraction leaves no partial
// file under a final name.
#pragma once

#include <cstdint>
#include <string>

struct ZipExtractLimits
{
    std::uint64_t maxEntries = 100'000;
    std::uint64_t maxTotalBytes = 4ULL * 1024 * 1024 * 1024;
};

// The extraction under the given limits (the entry uses the defaults).
bool ExtractZipArchive(const std::string& zipPath, const std::string& targetDir,
                       const ZipExtractLimits& limits);

extern "C"
{
    // Extracts the zip archive zipPath into targetDir (made when missing);
    // both zero-terminated UTF-8. 1 when the whole archive was extracted,
    // 0 otherwise (a refused archive after a warning).
    std::uint8_t exp_extractZipFile(const char* zipPath, const char* targetDir);
}
