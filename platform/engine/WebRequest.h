// The engine's web requests over the HTTP layer. A WebRequest is made unsent
// (URL, method, headers, raw upload data, an optional response buffer) and
// started by Send; WebObject starts a GET, or a form POST, at once. The
// local-file and texture requests read a "file://" path, completely within
// Send, so they may be sent and waited for on any thread. Running requests advance
// once per frame on the main thread (Engine::RunFrame polls them); a routine
// waits for one by yielding the operation Send returns.
#pragma once

#include "platform/engine/AsyncOperation.h"
#include "platform/http/HttpRequest.h"

#include <memory>
#include <string>

namespace Http
{
class HttpTransfer;
}

namespace Ostrel
{

using WebForm = Http::HttpForm;

class WebRequest : public std::enable_shared_from_this<WebRequest>
{
public:
    ~WebRequest();

    // Throws std::invalid_argument for a URL that is not http or https.
    static std::shared_ptr<WebRequest> Create(const std::string& url,
                                              Http::HttpMethod method = Http::HttpMethod::Get);
    // A form POST with a response buffer.
    static std::shared_ptr<WebRequest> PostForm(const std::string& url, const WebForm& form);
    // Reads the local file of a "file://" URL, with a response buffer;
    // throws std::invalid_argument for another URL. A file that cannot be
    // read (missing, a folder) completes with an error.
    static std::shared_ptr<WebRequest> GetLocalFile(const std::string& url);
    // The texture request: GetLocalFile.
    static std::shared_ptr<WebRequest> GetTexture(const std::string& url) { return GetLocalFile(url); }

    // Throws std::invalid_argument for a name or value with a line break.
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetUploadData(std::string bytes) { m_request.body = std::move(bytes); }
    // Keep the response body (the download handler); off by default.
    void SetResponseBuffer(bool keep) { m_keepBody = keep; }

    // Starts the request; the operation completes with it.
    std::shared_ptr<AsyncOperation> Send();
    // Ends a running or an unsent request; it completes with an error (a
    // finished request keeps its results).
    void Dispose();

    const std::string& Url() const { return m_request.url; }
    bool IsDone() const { return m_operation->IsDone(); }
    // Empty when none; an HTTP error status is an error too.
    const std::string& Error() const { return m_error; }
    int ResponseCode() const { return m_responseCode; }
    bool HasResponseBuffer() const { return m_keepBody; }
    const std::string& ResponseBytes() const { return m_body; }

    // Advances every running request; the frame driver calls it.
    static void PollAll();
    // Forgets every running request (Engine::Reset).
    static void ResetAll();

private:
    WebRequest() = default;
    // True once finished.
    bool Poll();
    void Finish();

    Http::HttpRequest m_request;
    std::string m_fileUrl;
    bool m_keepBody = false;
    std::unique_ptr<Http::HttpTransfer> m_transfer;
    std::shared_ptr<AsyncOperation> m_operation = std::make_shared<AsyncOperation>();
    std::string m_error;
    int m_responseCode = 0;
    std::string m_body;
};

// The simple web object: a request started when it is made.
class WebObject
{
public:
    static std::shared_ptr<WebObject> Get(const std::string& url);
    static std::shared_ptr<WebObject> Post(const std::string& url, const WebForm& form);

    bool IsDone() const { return m_request->IsDone(); }
    const std::string& Error() const { return m_request->Error(); }
    const std::string& Bytes() const { return m_request->ResponseBytes(); }
    const std::string& Text() const { return m_request->ResponseBytes(); }
    const std::shared_ptr<AsyncOperation>& Operation() const { return m_operation; }

private:
    std::shared_ptr<WebRequest> m_request;
    std::shared_ptr<AsyncOperation> m_operation;
};

} // namespace Ostrel
