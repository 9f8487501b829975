// Writes a new pack file entry by entry: the pack tool, the tests and the
// creation of empty packs use it. The pack is written beside its final name
// and replaces any file there only when Finish succeeds, so a reader that
// has the old file open keeps reading the old bytes.
#pragma once

#include "platform/native/PackFormat.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class PackWriter
{
public:
    PackWriter() = default;
    PackWriter(const PackWriter&) = delete;
    PackWriter& operator=(const PackWriter&) = delete;
    // Removes the unfinished file.
    ~PackWriter();

    // Starts the pack that Finish will put at `file`.
    bool Open(const std::filesystem::path& file, std::string& error);
    // Appends an entry under the unified form of logicalPath (see
    // LogicalPath::Unify), stored raw or compressed with zlib. A refused or
    // empty path, or one already added, is an error.
    bool Add(std::string_view logicalPath, std::span<const std::uint8_t> bytes, bool compress,
             std::string& error);
    // Writes the index and the header and moves the pack to its name.
    bool Finish(std::string& error);

    const std::vector<PackEntry>& Entries() const { return m_entries; }

private:
    bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error);
    void Abandon();

    std::FILE* m_stream = nullptr;
    std::filesystem::path m_file;
    std::filesystem::path m_partFile;
    std::uint64_t m_end = PackFormat::HeaderSize;
    std::vector<PackEntry> m_entries;
    std::unordered_set<std::string> m_paths;
};
