// The downloader's network status codes (the numbers reach the native
// patcher) and the code of each failure kind of the HTTP layer.
#pragma once

#include "platform/http/HttpError.h"

namespace Downloader
{

enum class DownloadNetStatus
{
    Success = 0,
    NameResolutionFailure = 1,
    ConnectFailure = 2,
    ReceiveFailure = 3,
    SendFailure = 4,
    PipelineFailure = 5,
    RequestCanceled = 6,
    ProtocolError = 7,
    ConnectionClosed = 8,
    TrustFailure = 9,
    SecureChannelFailure = 10,
    ServerProtocolViolation = 11,
    KeepAliveFailure = 12,
    Pending = 13,
    Timeout = 14,
    ProxyNameResolutionFailure = 15,
    UnknownError = 16,
    MessageLengthLimitExceeded = 17,
    CacheEntryNotFound = 18,
    RequestProhibitedByCachePolicy = 19,
    RequestProhibitedByProxy = 20,
};

DownloadNetStatus NetStatusOf(Http::HttpErrorKind kind);

} // namespace Downloader
