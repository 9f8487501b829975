// The transfer over libcurl: one easy handle in a multi handle of its own,
// driven by the owning thread. A reader pauses the transfer while it holds
// kBufferLimit bytes, so memory stays bounded however fast the peer is.
#include "platform/http/HttpTransfer.h"

#include "platform/http/HttpError.h"
#include "platform/http/HttpSettings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <strings.h>

namespace Http
{

namespace
{

// Carries one request through libcurl, advancing only when its owner calls in. The constructor
// checks URL and headers and configures the easy handle; the first Step starts it and the header
// deadline. While Step performs, libcurl calls OnHeader, which gathers each response block and
// publishes the final one, and OnBody, which fills m_buffer. Read loops on Step until bytes, the
// end or a failure arrive, while Poll takes one step without waiting and keeps the whole body.
// Success and Fail both set m_finished; a failure stays in m_error until it is thrown or looked
// at.
constexpr std::size_t kBufferLimit = 128 * 1024;
constexpr long kReceiveBufferSize = 64 * 1024;
// The eleventh redirect ends the transfer with CURLE_TOO_MANY_REDIRECTS, which becomes BadReply.
constexpr long kMaxRedirects = 10;
// The longest single wait, so deadlines are looked at in time.
constexpr int kMaxWaitMs = 250;

CURL* Easy(void* handle)
{
    return static_cast<CURL*>(handle);
}
CURLM* Multi(void* handle)
{
    return static_cast<CURLM*>(handle);
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

void CheckUrl(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
    {
        throw std::bad_alloc();
    }
    // Both start as null so that the frees below are valid even when parsing stops before they are
    // filled.
    char* scheme = nullptr;
    char* host = nullptr;
    // With flags of 0 libcurl guesses no scheme, so "example/a" fails to parse here. The chain
    // stops at the first failure, and scheme and host are read below only if all of it passed.
    const bool parsedOk = !HasLineBreak(url) &&
                          curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                          curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                          curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const bool httpScheme = parsedOk &&
                            (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) &&
                            host[0] != '\0';
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    if (!parsedOk)
    {
        throw HttpError(HttpErrorKind::InvalidUrl,
                        "Invalid URI: the URI \"" + url + "\" could not be parsed.");
    }
    if (!httpScheme)
    {
        throw HttpError(HttpErrorKind::InvalidUrl, "The URI prefix of \"" + url + "\" is not http or https.");
    }
}

// Strips blanks and line ends on both sides: for " text/html\r\n" first is 1 and last is 9, which
// leaves the 9 characters of "text/html". Text of blanks alone gives an empty string.
std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
    {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Compares names without regard to case and lets the last match win, as the loop does not stop
// early. The pointer leads into the given vector and is valid only until that vector changes.
const std::string* FindHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& name)
{
    const std::string* found = nullptr;
    for (const auto& [key, value] : headers)
    {
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
        {
            found = &value;
        }
    }
    return found;
}

// A Content-Length of decimal digits that fits 63 bits; -1 otherwise.
std::int64_t ParseContentLength(const std::string* text)
{
    // Eighteen digits are at most 999999999999999999, which is below the 64-bit signed limit, so
    // stoll cannot overflow. The digit test also refuses signs, blanks and lists such as "5, 5".
    if (text == nullptr || text->empty() || text->size() > 18 ||
        !std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    {
        return -1;
    }
    return std::stoll(*text);
}

bool IsFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

void HttpTransfer::InitLibrary()
{
    // Global initialisation must happen once per process before any handle is made; call_once
    // holds back other threads until it is done.
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpTransfer::HttpTransfer(HttpRequest request) : m_request(std::move(request))
{
    CheckUrl(m_request.url);
    for (const auto& [name, value] : m_request.headers)
    {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
        {
            throw std::invalid_argument("Invalid HTTP header \"" + name + "\".");
        }
    }
    InitLibrary();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    // One of the two may exist. Both cleanups accept null, and the destructor does not run for a
    // constructor that throws.
    if (m_easy == nullptr || m_multi == nullptr)
    {
        curl_easy_cleanup(Easy(m_easy));
        curl_multi_cleanup(Multi(m_multi));
        throw std::bad_alloc();
    }
    m_errorText = std::make_unique<char[]>(CURL_ERROR_SIZE);
    m_errorText[0] = '\0';
    Configure();
}

HttpTransfer::~HttpTransfer()
{
    // The easy handle must leave the multi handle before either is cleaned up. The header list and
    // the form go last because the easy handle refers to them until then.
    if (m_started)
    {
        curl_multi_remove_handle(Multi(m_multi), Easy(m_easy));
    }
    curl_easy_cleanup(Easy(m_easy));
    curl_multi_cleanup(Multi(m_multi));
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    curl_mime_free(static_cast<curl_mime*>(m_mime));
}

void HttpTransfer::Configure()
{
    CURL* easy = Easy(m_easy);
    curl_easy_setopt(easy, CURLOPT_URL, m_request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // An empty proxy turns off the environment's proxy variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, m_request.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = HttpSettings::ExtraCaFile();
    if (!caFile.empty())
    {
        // The system's hashed certificate folder stays in force beside it.
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    }
    // Keeps libcurl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText.get());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    const int headerTimeout =
        m_request.headerTimeoutMs > 0 ? m_request.headerTimeoutMs : HttpRequest::kDefaultHeaderTimeoutMs;
    // Limits connecting alone to the same span. m_headerDeadline covers the whole way to the final
    // headers, redirects included.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(headerTimeout));

    if (m_request.rangeStart)
    {
        // An offset of 500 becomes "500-", all bytes from 500 on. libcurl copies the string, so a
        // local is enough.
        const std::string range = std::to_string(*m_request.rangeStart) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : m_request.headers)
    {
        // "Name;" is libcurl's form of a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(list, line.c_str());
        // A failed append leaves the old list untouched and still owned here, so it is freed
        // before throwing.
        if (grown == nullptr)
        {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = grown;
    }
    m_headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (m_request.method == HttpMethod::Post && m_request.form)
    {
        curl_mime* mime = curl_mime_init(easy);
        m_mime = mime;
        for (const HttpForm::Field& field : m_request.form->Fields())
        {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.bytes.data(), field.bytes.size());
            if (field.binary)
            {
                // The file name is what makes the receiver see a file part instead of a plain
                // field.
                curl_mime_filename(part, "file.dat");
                curl_mime_type(part, "application/octet-stream");
            }
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
    }
    else if (m_request.method == HttpMethod::Post)
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes; otherwise libcurl would measure it
        // as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        // libcurl keeps this pointer without copying, so m_request.body must stay unchanged while
        // the transfer lives.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_request.body.data());
    }
    else if (m_request.method == HttpMethod::Head)
    {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
}

// libcurl calls this once per header line, for every response on the way, including interim ones
// and redirects. Lines collect in m_blockHeaders, and the blank line that ends a block decides
// whether it is the final response. Returning any count other than the one received would abort
// the transfer.
std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    const std::string_view line(data, size * count);
    if (line.empty())
    {
        return 0;
    }
    // A status line opens a new block, so headers of an earlier response cannot mix with this one.
    if (line.starts_with("HTTP/"))
    {
        transfer.m_blockHeaders.clear();
    }
    else if (line == "\r\n" || line == "\n")
    {
        long status = 0;
        curl_easy_getinfo(Easy(transfer.m_easy), CURLINFO_RESPONSE_CODE, &status);
        // A redirect status without a Location cannot be followed and therefore counts as the
        // final response.
        const bool redirect = IsFollowedRedirect(static_cast<int>(status)) &&
                              FindHeader(transfer.m_blockHeaders, "Location") != nullptr;
        // Interim replies such as 100 and redirects being followed are skipped: 302 with a
        // Location, then 200, publishes only the headers of the 200.
        if (status >= 200 && !redirect)
        {
            transfer.m_headers = std::move(transfer.m_blockHeaders);
            transfer.m_status = static_cast<int>(status);
            const std::string* encoding = FindHeader(transfer.m_headers, "Transfer-Encoding");
            // With a transfer encoding the body's length is not given by Content-Length, so it is
            // reported as unknown, -1.
            transfer.m_contentLength =
                encoding != nullptr ? -1
                                    : ParseContentLength(FindHeader(transfer.m_headers, "Content-Length"));
            char* text = nullptr;
            if (curl_easy_getinfo(Easy(transfer.m_easy), CURLINFO_PRIMARY_IP, &text) == CURLE_OK && text)
            {
                transfer.m_remoteAddress = text;
            }
            if (curl_easy_getinfo(Easy(transfer.m_easy), CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text)
            {
                transfer.m_effectiveUrl = text;
            }
            transfer.m_headersDone = true;
            // Starts the stall clock now, so time spent waiting for the headers is not counted
            // against the body.
            transfer.m_lastBodyActivity = Clock::now();
        }
        transfer.m_blockHeaders.clear();
    }
    else if ((line.front() == ' ' || line.front() == '\t') && !transfer.m_blockHeaders.empty())
    {
        std::string& value = transfer.m_blockHeaders.back().second;
        value += ' ';
        value += Trim(line);
    }
    else if (const auto colon = line.find(':'); colon != std::string_view::npos)
    {
        transfer.m_blockHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& transfer = *static_cast<HttpTransfer*>(self);
    // Unread bytes are counted before the new ones are added, so the buffer may pass the limit by
    // one delivery: at 130000 unread bytes, just under 131072, the next chunk is still taken. In
    // whole-body mode it never pauses, since Poll does not read the buffer empty.
    if (!transfer.m_keepWholeBody && transfer.m_buffer.size() - transfer.m_bufferStart >= kBufferLimit)
    {
        // libcurl keeps these bytes and hands them over again once unpaused.
        transfer.m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Once everything was read, the consumed front part is dropped and storage is used from the
    // start again.
    if (transfer.m_bufferStart == transfer.m_buffer.size())
    {
        transfer.m_buffer.clear();
        transfer.m_bufferStart = 0;
    }
    transfer.m_buffer.append(data, size * count);
    transfer.m_lastBodyActivity = Clock::now();
    return size * count;
}

// Ends the transfer with an error. The first error is kept, and taking the handle out of the multi
// handle stops further callbacks. Bytes already buffered stay, so Read can still hand them out
// before it throws.
void HttpTransfer::Fail(HttpError error)
{
    if (!m_error)
    {
        m_error = std::move(error);
    }
    if (m_started && !m_finished)
    {
        curl_multi_remove_handle(Multi(m_multi), Easy(m_easy));
        m_started = false;
    }
    m_finished = true;
}

void HttpTransfer::ThrowIfFailed() const
{
    if (m_error)
    {
        throw *m_error;
    }
}

void HttpTransfer::CheckDeadlines(Clock::time_point now)
{
    if (!m_headersDone && now >= m_headerDeadline)
    {
        Fail(HttpError(HttpErrorKind::Timeout,
                       "The operation has timed out: no response from \"" + m_request.url + "\" in time."));
    }
    const int stallMs =
        m_request.stallTimeoutMs > 0 ? m_request.stallTimeoutMs : HttpRequest::kDefaultStallTimeoutMs;
    // Stalling counts only while someone waits for the body; a reader that pauses between calls
    // for longer than the limit does not cause a time-out.
    if (m_headersDone && m_waitingForBody && now - m_lastBodyActivity >= std::chrono::milliseconds(stallMs))
    {
        Fail(HttpError(HttpErrorKind::Timeout, "The operation has timed out: the response body from \"" +
                                                   m_request.url + "\" stalled."));
    }
}

// One round of work: act on a cancel, start the transfer if needed, wait up to waitMs for
// activity, let libcurl run its callbacks, then collect the result and check the deadlines. Once
// m_finished is set it does nothing, so calling it again is harmless.
void HttpTransfer::Step(int waitMs)
{
    if (!m_finished && m_canceled.load())
    {
        Fail(HttpError(HttpErrorKind::Canceled, "The request was canceled."));
    }
    if (!m_finished)
    {
        if (!m_started && !m_headersDone)
        {
            const int headerTimeout = m_request.headerTimeoutMs > 0 ? m_request.headerTimeoutMs
                                                                    : HttpRequest::kDefaultHeaderTimeoutMs;
            // The time allowed for headers begins with the first step, not with construction.
            m_headerDeadline = Clock::now() + std::chrono::milliseconds(headerTimeout);
            curl_multi_add_handle(Multi(m_multi), Easy(m_easy));
            m_started = true;
        }
        if (waitMs > 0)
        {
            curl_multi_poll(Multi(m_multi), nullptr, 0, std::min(waitMs, kMaxWaitMs), nullptr);
        }
        int running = 0;
        curl_multi_perform(Multi(m_multi), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi(m_multi), &left))
        {
            if (message->msg != CURLMSG_DONE)
            {
                continue;
            }
            // Copied out first, because removing the handle below invalidates the message.
            const CURLcode code = message->data.result;
            if (code != CURLE_OK)
            {
                // The error buffer holds the more specific text when libcurl filled it; otherwise
                // the code's general description serves.
                const std::string detail =
                    m_errorText[0] != '\0' ? m_errorText.get() : curl_easy_strerror(code);
                Fail(HttpError(HttpErrorKindOfCurlCode(code), detail));
            }
            else if (!m_headersDone)
            {
                Fail(HttpError(HttpErrorKind::BadReply, "The server sent no response."));
            }
            else
            {
                curl_multi_remove_handle(Multi(m_multi), Easy(m_easy));
                m_started = false;
                m_finished = true;
            }
        }
        // Checked after performing, so that data which arrived during this step still counts as in
        // time.
        if (!m_finished)
        {
            CheckDeadlines(Clock::now());
        }
        // Looked at again because Cancel may have come during the wait; the transfer then ends in
        // this step and not the next.
        if (!m_finished && m_canceled.load())
        {
            Fail(HttpError(HttpErrorKind::Canceled, "The request was canceled."));
        }
    }
}

void HttpTransfer::Unpause()
{
    if (m_paused && !m_finished)
    {
        // Cleared before resuming: libcurl may deliver the held bytes from inside the call, and
        // OnBody may pause again. Clearing it afterwards would lose that new pause, and the
        // transfer would never resume.
        m_paused = false;
        curl_easy_pause(Easy(m_easy), CURLPAUSE_CONT);
    }
}

void HttpTransfer::WaitForHeaders()
{
    // A failure after the headers (a reset mid-body) waits for Read, behind
    // the bytes that came before it.
    Step(0);
    while (!m_headersDone && !m_finished)
    {
        Step(kMaxWaitMs);
    }
    if (!m_headersDone)
    {
        ThrowIfFailed();
    }
}

// Returns as soon as some bytes are there, not when the buffer is full: with 4096 buffered and
// size 1000 it gives 1000 and moves m_bufferStart on by as much. Zero means the end of the body,
// or a size of zero. An error is thrown only after the bytes received before it were read.
std::size_t HttpTransfer::Read(char* buffer, std::size_t size)
{
    WaitForHeaders();
    if (size == 0)
    {
        return 0;
    }
    m_waitingForBody = false;
    while (true)
    {
        const std::size_t buffered = m_buffer.size() - m_bufferStart;
        if (buffered > 0)
        {
            const std::size_t n = std::min(buffered, size);
            std::memcpy(buffer, m_buffer.data() + m_bufferStart, n);
            m_bufferStart += n;
            return n;
        }
        if (m_finished)
        {
            ThrowIfFailed();
            return 0;
        }
        Unpause();
        // The first round without data restarts the stall clock and steps without waiting, since
        // bytes may be ready at once; later rounds wait for activity.
        if (!m_waitingForBody)
        {
            m_waitingForBody = true;
            m_lastBodyActivity = Clock::now();
            Step(0);
        }
        else
        {
            Step(kMaxWaitMs);
        }
        if (m_buffer.size() > m_bufferStart)
        {
            m_waitingForBody = false;
        }
    }
}

bool HttpTransfer::Poll()
{
    // Both flags are set before the step: the first keeps OnBody from pausing, the second lets the
    // stall limit apply although nobody is in Read.
    m_keepWholeBody = true;
    m_waitingForBody = true;
    Step(0);
    return m_finished;
}

void HttpTransfer::Cancel()
{
    // The flag is set before the wake-up, so the thread woken from curl_multi_poll finds it. After
    // the transfer has finished, it changes nothing.
    m_canceled.store(true);
    curl_multi_wakeup(Multi(m_multi));
}

std::optional<std::string> HttpTransfer::Header(const std::string& name) const
{
    const std::string* value = FindHeader(m_headers, name);
    return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

} // namespace Http
