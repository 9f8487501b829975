// The network status of each failure kind of the HTTP layer.
#include "update/downloader/DownloadNetStatus.h"

namespace Downloader
{

// Maps a failure kind of the HTTP layer to the downloader's own status number with a single
// switch. The switch has no default label, so a compiler that warns about unhandled enumerators
// can point out a kind added later. Until it gets a case, such a kind falls out of the switch and
// yields UnknownError.
DownloadNetStatus NetStatusOf(Http::HttpErrorKind kind)
{
    using Http::HttpErrorKind;
    switch (kind)
    {
    case HttpErrorKind::Resolve:
        return DownloadNetStatus::NameResolutionFailure;
    case HttpErrorKind::Connect:
        return DownloadNetStatus::ConnectFailure;
    case HttpErrorKind::Receive:
        return DownloadNetStatus::ReceiveFailure;
    case HttpErrorKind::Send:
        return DownloadNetStatus::SendFailure;
    case HttpErrorKind::Canceled:
        return DownloadNetStatus::RequestCanceled;
    // The same status that FileDownloader gives a body ending before its stated size.
    case HttpErrorKind::ShortBody:
        return DownloadNetStatus::ConnectionClosed;
    case HttpErrorKind::Certificate:
        return DownloadNetStatus::TrustFailure;
    case HttpErrorKind::Tls:
        return DownloadNetStatus::SecureChannelFailure;
    case HttpErrorKind::BadReply:
        return DownloadNetStatus::ServerProtocolViolation;
    case HttpErrorKind::Timeout:
        return DownloadNetStatus::Timeout;
    case HttpErrorKind::Proxy:
        return DownloadNetStatus::ProxyNameResolutionFailure;
    // FileDownloader::Download turns InvalidUrl into an ArgumentException, so it needs no status
    // of its own.
    case HttpErrorKind::InvalidUrl:
    case HttpErrorKind::Other:
        break;
    }
    return DownloadNetStatus::UnknownError;
}

} // namespace Downloader
