// The kinds of libcurl's result codes.
#include "platform/http/HttpError.h"

#include <curl/curl.h>

namespace Http
{

// Sorts libcurl's many result codes into the few kinds callers tell apart. HttpTransfer::Step
// passes only failed results, so CURLE_OK has no case and would give Other, like any code not
// listed.
HttpErrorKind HttpErrorKindOfCurlCode(int code)
{
    switch (static_cast<CURLcode>(code))
    {
    case CURLE_URL_MALFORMAT:
        return HttpErrorKind::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
        return HttpErrorKind::Resolve;
    case CURLE_COULDNT_CONNECT:
        return HttpErrorKind::Connect;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpErrorKind::Receive;
    case CURLE_SEND_ERROR:
        return HttpErrorKind::Send;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpErrorKind::Canceled;
    // Kept apart from Receive: here the connection closed in order but before the announced length
    // was reached.
    case CURLE_PARTIAL_FILE:
        return HttpErrorKind::ShortBody;
    // Trust problems are split from the channel failures below. An unreadable CA file counts here
    // too, so a wrong path in the extra CA setting shows up as Certificate, not Tls.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return HttpErrorKind::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return HttpErrorKind::Tls;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    // Reached when a reply redirects once more than kMaxRedirects in HttpTransfer allows.
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_RANGE_ERROR:
        return HttpErrorKind::BadReply;
    // HttpTransfer's own deadlines create Timeout directly; this case covers libcurl's limits,
    // such as the connect timeout.
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorKind::Timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        return HttpErrorKind::Proxy;
    default:
        return HttpErrorKind::Other;
    }
}

} // namespace Http
