// One HTTP transfer over libcurl's multi interface. Either pulled by a
// blocking reader (WaitForHeaders, then Read in blocks until it returns 0),
// with at most a few blocks buffered, or polled without blocking (Poll once
// per frame, then Body). Only http and https, redirects only within them,
// TLS verified against the system's certificates and the extra CA file, no
// proxy from the environment and no credentials of the process (no .netrc,
// no cookies). One thread drives a transfer; Cancel may come from any thread.
#pragma once

#include "platform/http/HttpError.h"
#include "platform/http/HttpRequest.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Http
{

class HttpTransfer
{
public:
    // Checks the URL (HttpError InvalidUrl) and the headers (no line breaks;
    // std::invalid_argument). Nothing is sent, and the header deadline does
    // not run, before the first WaitForHeaders, Read or Poll.
    explicit HttpTransfer(HttpRequest request);
    ~HttpTransfer();
    // Initialises libcurl and its TLS library once; the first transfer does
    // it itself. An owner of threads that run transfers until the process
    // exits calls it before it is made, so that the libraries' exit clean-up
    // runs after the owner has ended its threads.
    static void InitLibrary();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Blocks until the final response's headers have arrived. Throws
    // HttpError on failure, on the header deadline, and after Cancel.
    void WaitForHeaders();
    // Blocks until body bytes arrive and copies up to `size` of them; 0 at
    // the end of the body (and for a size of 0). Throws HttpError as WaitForHeaders does, and with
    // Timeout when the body stalls.
    std::size_t Read(char* buffer, std::size_t size);

    // Advances the transfer without blocking, keeping the whole body; true
    // once it has ended (completed or failed: see Error).
    bool Poll();
    // After Poll returned true: the failure, when there was one.
    const std::optional<HttpError>& Error() const { return m_error; }
    // The body received by Poll so far.
    const std::string& Body() const { return m_buffer; }

    // Ends the transfer: a waiting or later call throws HttpError Canceled.
    void Cancel();

    bool HeadersReceived() const { return m_headersDone; }
    // The status of the final response (after redirects); 0 before it.
    int Status() const { return m_status; }
    // The last value of a response header (case-insensitive name).
    std::optional<std::string> Header(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return m_headers; }
    // The Content-Length of the final response; -1 when it has none.
    std::int64_t ContentLength() const { return m_contentLength; }
    // The text form of the address the transfer connected to; "" when unknown.
    const std::string& RemoteAddress() const { return m_remoteAddress; }
    // The URL of the final response (after redirects).
    const std::string& EffectiveUrl() const { return m_effectiveUrl; }

private:
    using Clock = std::chrono::steady_clock;

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    void Configure();
    // Drives the transfer once; waits up to `waitMs` for activity first when
    // positive. A failure ends the transfer and is kept in m_error.
    void Step(int waitMs);
    void Fail(HttpError error);
    void ThrowIfFailed() const;
    void CheckDeadlines(Clock::time_point now);
    void Unpause();

    HttpRequest m_request;
    void* m_easy = nullptr;
    void* m_multi = nullptr;
    void* m_headerList = nullptr;
    void* m_mime = nullptr;
    std::unique_ptr<char[]> m_errorText;

    std::atomic<bool> m_canceled{false};
    bool m_started = false;
    bool m_finished = false;
    bool m_paused = false;
    // Poll keeps the whole body; a reader keeps at most kBufferLimit.
    bool m_keepWholeBody = false;
    std::optional<HttpError> m_error;

    Clock::time_point m_headerDeadline;
    Clock::time_point m_lastBodyActivity;
    bool m_waitingForBody = false;

    // The header block being received, and the final one.
    std::vector<std::pair<std::string, std::string>> m_blockHeaders;
    std::vector<std::pair<std::string, std::string>> m_headers;
    bool m_headersDone = false;
    int m_status = 0;
    std::int64_t m_contentLength = -1;
    std::string m_remoteAddress;
    std::string m_effectiveUrl;

    std::string m_buffer;
    std::size_t m_bufferStart = 0;
};

} // namespace Http
