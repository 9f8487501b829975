// Web requests polled once per frame over the HTTP layer.
#include "platform/engine/WebRequest.h"

#include "platform/http/HttpTransfer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Ostrel
{

namespace
{

// Runs network requests from one static list. Create or PostForm fills in m_request, Send builds
// the transfer and lists the request, PollAll steps each listed one, and Finish copies status,
// error and body out before it completes the operation. A request with a file path is read whole
// inside Send and does not join the list. The list has no lock, so network sends and PollAll
// belong on one thread.
std::vector<std::shared_ptr<WebRequest>>& Running()
{
    static std::vector<std::shared_ptr<WebRequest>> s_running;
    return s_running;
}

} // namespace

// Defined here because the header only forward-declares HttpTransfer, and the unique_ptr needs the
// complete type to delete it.
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(const std::string& url, Http::HttpMethod method)
{
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<WebRequest> request(new WebRequest());
    request->m_request.url = url;
    request->m_request.method = method;
    try
    {
        // Refuses a URL the HTTP layer would refuse, before anything is sent.
        Http::HttpTransfer check(request->m_request);
    }
    catch (const Http::HttpError& error)
    {
        throw std::invalid_argument(error.what());
    }
    return request;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(const std::string& url, const WebForm& form)
{
    std::shared_ptr<WebRequest> request = Create(url, Http::HttpMethod::Post);
    request->m_request.form = form;
    request->m_keepBody = true;
    return request;
}

std::shared_ptr<WebRequest> WebRequest::GetLocalFile(const std::string& url)
{
    if (!url.starts_with("file://"))
    {
        throw std::invalid_argument("A local-file request takes a file:// URL: \"" + url + "\".");
    }
    std::shared_ptr<WebRequest> request(new WebRequest());
    request->m_request.url = url;
    request->m_fileUrl = url.substr(7);
    request->m_keepBody = true;
    return request;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    // A line break would start a new header line, and a colon in the name would move the split
    // between name and value. Colons in the value are fine.
    if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
    {
        throw std::invalid_argument("Invalid HTTP header \"" + name + "\".");
    }
    m_request.SetHeader(name, value);
}

std::shared_ptr<AsyncOperation> WebRequest::Send()
{
    // A second Send, or one after Dispose, starts nothing and hands back the same operation.
    if (m_transfer || m_operation->IsDone())
    {
        return m_operation;
    }
    if (!m_fileUrl.empty())
    {
        std::ifstream file(m_fileUrl, std::ios::binary);
        // The iterators read the stream's buffer directly, so a failed read can throw here instead
        // of just setting the stream's state.
        try
        {
            if (file)
            {
                m_body.assign(std::istreambuf_iterator<char>(file), {});
            }
        }
        catch (const std::ios_base::failure&)
        {
            // A folder opens but fails its first read.
            file.setstate(std::ios::badbit);
        }
        if (!file || file.bad())
        {
            // Drops whatever was read before the failure, so an error comes with no partial body.
            m_body.clear();
            m_error = "Cannot read file: " + m_fileUrl;
        }
        m_operation->Complete();
        return m_operation;
    }
    // Built only now, so that headers and upload data set after Create are part of it.
    m_transfer = std::make_unique<Http::HttpTransfer>(m_request);
    // The list's shared pointer keeps the request alive while it runs, even if the caller drops
    // its own.
    Running().push_back(shared_from_this());
    return m_operation;
}

void WebRequest::Dispose()
{
    if (m_transfer)
    {
        m_transfer->Cancel();
        // Cancel only sets a flag. This step acts on it, so the operation is complete when Dispose
        // returns.
        Poll();
    }
    else if (!m_operation->IsDone())
    {
        // An unsent request is released too: a later Send finds it done.
        m_error = "The request was canceled.";
        m_operation->Complete();
    }
}

bool WebRequest::Poll()
{
    // A request ended by Dispose is still listed; this lets the next PollAll drop it.
    if (!m_transfer)
    {
        return true;
    }
    if (!m_transfer->Poll())
    {
        return false;
    }
    Finish();
    return true;
}

void WebRequest::Finish()
{
    m_responseCode = m_transfer->Status();
    // A transfer failure wins over the status: a reset in the middle of a 200 response gives an
    // error and code 200.
    if (m_transfer->Error())
    {
        m_error = m_transfer->Error()->what();
    }
    else if (m_responseCode >= 400)
    {
        m_error = "HTTP error " + std::to_string(m_responseCode);
    }
    if (m_keepBody)
    {
        m_body = m_transfer->Body();
    }
    // Results are stored and the transfer is gone before completion is signalled, so whoever is
    // waiting finds a finished request.
    m_transfer.reset();
    m_operation->Complete();
}

void WebRequest::PollAll()
{
    // A request finished here may start another; it is polled next frame.
    std::vector<std::shared_ptr<WebRequest>> running;
    running.swap(Running());
    for (const std::shared_ptr<WebRequest>& request : running)
    {
        if (!request->Poll())
        {
            Running().push_back(request);
        }
    }
}

void WebRequest::ResetAll()
{
    // Requests held elsewhere keep their transfer, but PollAll no longer advances them.
    Running().clear();
}

std::shared_ptr<WebObject> WebObject::Get(const std::string& url)
{
    auto object = std::make_shared<WebObject>();
    object->m_request = WebRequest::Create(url);
    // Without this the body would be thrown away and Bytes would stay empty; PostForm turns it on
    // by itself.
    object->m_request->SetResponseBuffer(true);
    object->m_operation = object->m_request->Send();
    return object;
}

std::shared_ptr<WebObject> WebObject::Post(const std::string& url, const WebForm& form)
{
    auto object = std::make_shared<WebObject>();
    object->m_request = WebRequest::PostForm(url, form);
    object->m_operation = object->m_request->Send();
    return object;
}

} // namespace Ostrel
