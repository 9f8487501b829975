// PatchVersionList: the patcher's version list (docs/patch-format.md): per
// resource version, the pack files that change in it, each with its size and
// MD5. The reader checks every line before it keeps anything, and refuses a
// path that could leave the folder it is installed into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PatchFile
{
    // Relative, "/" separated, no empty, "." or ".." segment.
    std::string path;
    std::int64_t size = 0;
    // 32 lower-case hexadecimal digits.
    std::string md5;
};

struct PatchVersion
{
    int version = 0;
    std::vector<PatchFile> files;
};

// One file to fetch for an update: the newest entry of its path and the
// version that entry belongs to.
struct PatchFileOfVersion
{
    PatchFile file;
    int version = 0;
};

class PatchVersionList
{
public:
    static constexpr std::size_t kMaxTextSize = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxFiles = 100000;
    static constexpr std::size_t kMaxPathLength = 1024;
    static constexpr std::int64_t kMaxFileSize = std::int64_t(1) << 40;

    // False with a message naming the line for text that breaks the format;
    // the list is then empty.
    bool Parse(std::string_view text, std::string& error);

    const std::vector<PatchVersion>& Versions() const { return m_versions; }
    // The newest version listed; -1 for an empty list.
    int NewestVersion() const;
    // The files that change after `localVersion` up to the newest version,
    // each path once with its newest entry, in the order of first mention.
    std::vector<PatchFileOfVersion> FilesAfter(int localVersion) const;

    // Whether a path from the list is one the patcher may install: relative,
    // "/" separated, no empty, "." or ".." segment, no backslash, colon or
    // control character, at most kMaxPathLength bytes.
    static bool IsSafeRelativePath(std::string_view path);

private:
    std::vector<PatchVersion> m_versions;
};
