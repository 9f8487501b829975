// The percentage of a progress event.
#include "update/downloader/DownloadEventArgs.h"

#include <cmath>

namespace Downloader
{

// Turns two byte counts into a whole percentage: 2 of 3 gives 66. Values that are not finite or do
// not fit an int give 0, since casting them would be undefined.
DownloadEventArgs::DownloadEventArgs(std::int64_t total, std::int64_t current)
    : totalFileSize(total), currentFileSize(current)
{
    const double percent = static_cast<double>(current) / static_cast<double>(total) * 100.0;
    percentDone = std::isfinite(percent) && std::fabs(percent) < 2147483647.0 ? static_cast<int>(percent) : 0;
}

} // namespace Downloader
