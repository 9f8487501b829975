// One pack file opened by the package file system: its checked index, whole
// reads of its entries (inflating compressed ones), and the stored copies
// that the cache layer adds to it. Reads use pread on one descriptor, so any
// number of threads may read at once; adding and flushing are serialised
// per pack.
#pragma once

#include "platform/native/PackFormat.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class PackFile
{
public:
    // The pack at `file`. Nothing when the file does not exist (error left
    // empty) or when it cannot be read or is not a well-formed pack of the
    // package algorithm PackFormat::AlgorithmId (the reason in error).
    static std::shared_ptr<PackFile> Open(const std::filesystem::path& file, std::string& error);

    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;
    // Closes the descriptors; changes not flushed are lost.
    ~PackFile();

    // The path of the pack as opened, in UTF-8.
    const std::string& RealPath() const { return m_realPath; }

    // The entry of a unified logical path, if the pack holds it.
    std::optional<PackEntry> Find(std::string_view unifiedPath) const;
    // Every entry, in path order.
    std::vector<PackEntry> Entries() const;

    // The whole (inflated) bytes of one of this pack's entries in a new
    // malloc'd buffer of at least one byte. False, with the reason, when the
    // bytes cannot be read or do not inflate to the recorded size.
    bool ReadAll(const PackEntry& entry, void** data, std::int32_t* length, std::string& error) const;

    // Appends bytes as a stored entry of path (unified), replacing the entry
    // the pack had for it. Readers see the entry once its bytes are written.
    bool AddStored(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);
    // Writes the index of the entries added since the last flush and then
    // the header that points to it; true when there was nothing to write.
    bool Flush(std::string& error);

private:
    struct PathHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
    };

    PackFile(int fd, std::string realPath, std::uint64_t end);

    bool WriteAll(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error);

    const int m_fd;
    const std::string m_realPath;
    mutable std::shared_mutex m_lock; // the entries and m_end
    std::unordered_map<std::string, PackEntry, PathHash, std::equal_to<>> m_entries;
    std::uint64_t m_end;
    std::mutex m_writeLock; // serialises AddStored and Flush
    int m_writeFd = -1;
    bool m_changed = false;
};
