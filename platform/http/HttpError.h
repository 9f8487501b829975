// Failures of an HTTP transfer, sorted into the kinds its users tell apart
// (name resolution, connection, TLS, time-out, ...). An HTTP error status is
// no failure here: the caller reads the status.
#pragma once

#include <stdexcept>
#include <string>

namespace Http
{

enum class HttpErrorKind
{
    InvalidUrl,  // not an absolute http or https URL
    Resolve,     // the host name did not resolve
    Connect,     // no connection to the server
    Receive,     // reading failed (a reset, an empty reply)
    Send,        // sending the request failed
    Canceled,    // Cancel was called
    ShortBody,   // the server closed cleanly before the announced length
    Certificate, // the server's certificate was not accepted
    Tls,         // the TLS handshake or channel failed
    BadReply,    // the reply was not valid HTTP, or redirected outside http and https
    Timeout,     // no headers before the deadline, or a stalled body
    Proxy,       // the proxy failed
    Other,
};

class HttpError : public std::runtime_error
{
public:
    HttpError(HttpErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}

    HttpErrorKind Kind() const { return m_kind; }

private:
    HttpErrorKind m_kind;
};

// The kind of a libcurl result code (a CURLcode).
HttpErrorKind HttpErrorKindOfCurlCode(int code);

} // namespace Http
