// The arguments of a download's progress event.
#pragma once

#include <cstdint>
#include <string>

namespace Downloader
{

struct DownloadEventArgs
{
    // percentDone = current / total * 100, truncated; 0 when that is no
    // finite number (0 / 0).
    DownloadEventArgs(std::int64_t total, std::int64_t current);

    int percentDone = 0;
    std::string downloadState;
    std::int64_t totalFileSize = 0;
    std::int64_t currentFileSize = 0;
};

} // namespace Downloader
