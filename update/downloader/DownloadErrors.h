// The failures a download raises besides argument errors (ArgumentException,
// with the cause nested) and file errors (IOException): a network error with
// its status and the HTTP status when the server answered, and a target that
// may not be written.
#pragma once

#include "update/downloader/DownloadNetStatus.h"

#include <stdexcept>
#include <string>

namespace Downloader
{

class DownloadNetworkError : public std::runtime_error
{
public:
    DownloadNetworkError(const std::string& message, DownloadNetStatus status, int httpStatus = 0)
        : std::runtime_error(message), m_status(status), m_httpStatus(httpStatus)
    {
    }

    DownloadNetStatus Status() const { return m_status; }
    // The server's HTTP status with ProtocolError; 0 otherwise.
    int HttpStatus() const { return m_httpStatus; }

    // The network error of a failure of the HTTP layer.
    static DownloadNetworkError FromHttpError(const Http::HttpError& error);
    // The ProtocolError of an HTTP error status.
    static DownloadNetworkError FromHttpStatus(int httpStatus);

private:
    DownloadNetStatus m_status;
    int m_httpStatus;
};

class DownloadAccessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace Downloader
