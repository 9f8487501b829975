// Counting and writing the resource loading statistics.
#include "platform/native/ResLoadingStats.h"

#include <fstream>

// Holds one process-wide set of atomic counters that move only between Start and Finish; outside
// that span the counting calls do nothing.
ResLoadingStats& ResLoadingStats::Instance()
{
    static ResLoadingStats instance;
    return instance;
}

void ResLoadingStats::Start()
{
    m_locationQueries = 0;
    m_wholeFileReads = 0;
    m_bytesRead = 0;
    m_cacheCopies = 0;
    // Raised last, so a count arriving during the reset is not half wiped.
    m_active = true;
}

bool ResLoadingStats::Finish(const std::filesystem::path& file)
{
    // The exchange lets only one of two concurrent calls write the file.
    if (!m_active.exchange(false))
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "location_queries " << m_locationQueries << "\n"
        << "whole_file_reads " << m_wholeFileReads << "\n"
        << "bytes_read " << m_bytesRead << "\n"
        << "cache_copies " << m_cacheCopies << "\n";
    // Closing flushes the buffer, so the check below also sees late write errors.
    out.close();
    return !out.fail();
}

void ResLoadingStats::CountLocationQuery()
{
    if (m_active)
        ++m_locationQueries;
}

void ResLoadingStats::CountWholeFileRead(std::uint64_t bytes)
{
    if (!m_active)
        return;
    ++m_wholeFileReads;
    m_bytesRead += bytes;
}

void ResLoadingStats::CountCacheCopy()
{
    if (m_active)
        ++m_cacheCopies;
}
