// The native statistics of resource loading: while started, the package file
// system counts its location queries, whole-file reads with their bytes, and
// the copies it adds to the cache layer; finishing writes the counts to a
// text file, one "name value" line each.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

class ResLoadingStats
{
public:
    static ResLoadingStats& Instance();

    // Zeroes the counts and starts counting.
    void Start();
    // Stops counting and writes the counts to file; false when it cannot be
    // written or counting was not started.
    bool Finish(const std::filesystem::path& file);

    void CountLocationQuery();
    void CountWholeFileRead(std::uint64_t bytes);
    void CountCacheCopy();

private:
    ResLoadingStats() = default;

    std::atomic<bool> m_active = false;
    std::atomic<std::uint64_t> m_locationQueries = 0;
    std::atomic<std::uint64_t> m_wholeFileReads = 0;
    std::atomic<std::uint64_t> m_bytesRead = 0;
    std::atomic<std::uint64_t> m_cacheCopies = 0;
};
