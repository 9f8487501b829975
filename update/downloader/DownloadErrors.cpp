// Network errors made from the HTTP layer's failures and error statuses.
#include "update/downloader/DownloadErrors.h"

namespace Downloader
{

DownloadNetworkError DownloadNetworkError::FromHttpError(const Http::HttpError& error)
{
    return DownloadNetworkError(error.what(), NetStatusOf(error.Kind()));
}

DownloadNetworkError DownloadNetworkError::FromHttpStatus(int httpStatus)
{
    return DownloadNetworkError("The remote server returned an error: (" + std::to_string(httpStatus) + ").",
                                DownloadNetStatus::ProtocolError, httpStatus);
}

} // namespace Downloader
