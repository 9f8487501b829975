// The engine's web requests as scripts make them: "Ostrel.WebRequest" (made
// unsent for a URL and a method; headers, body and response buffer set
// before it is sent, e.g. by GameUtil.requestHttpPost) and
// "Ostrel.SimpleWebRequest" (a GET started when it is made). Each handle
// shares its engine request, which lives on while a transfer runs. The
// web request's own Lua functions: SetPostData (the body, from a ByteArray
// or a Lua string, and a response buffer) and Dispose2 (ends and releases
// the request).
#pragma once

#include "luabridge/HostObject.h"
#include "platform/engine/WebRequest.h"

#include <memory>
#include <string>

struct lua_State;

class BoundWebRequest : public HostObject
{
public:
    // A GET; throws std::invalid_argument for a URL that is not http or https.
    explicit BoundWebRequest(const std::string& url);
    // method "GET" or "POST" (any case); throws std::invalid_argument for
    // another method or a refused URL.
    BoundWebRequest(const std::string& url, const std::string& method);
    // Wraps a request the host made.
    explicit BoundWebRequest(std::shared_ptr<Ostrel::WebRequest> request);

    const std::shared_ptr<Ostrel::WebRequest>& Request() const { return m_request; }

    const std::string& Url() const { return m_request->Url(); }
    bool IsDone() const { return m_request->IsDone(); }
    const std::string& Error() const { return m_request->Error(); }
    int ResponseCode() const { return m_request->ResponseCode(); }
    // Throws std::invalid_argument for a name or value with a line break.
    void SetRequestHeader(const std::string& name, const std::string& value);

    // The Lua functions of the class table.
    static int SetPostData(lua_State* L);
    static int Dispose2(lua_State* L);

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<Ostrel::WebRequest> m_request;
};

class BoundSimpleWebRequest : public HostObject
{
public:
    // Starts a GET; throws std::invalid_argument for a URL that is not http
    // or https.
    explicit BoundSimpleWebRequest(const std::string& url);

    bool IsDone() const { return m_object->IsDone(); }
    const std::string& Error() const { return m_object->Error(); }
    const std::string& Text() const { return m_object->Text(); }

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<Ostrel::WebObject> m_object;
};

KT_HOST_TYPE(BoundWebRequest);
KT_HOST_TYPE(BoundSimpleWebRequest);
