// The scripts' web requests and their Lua descriptions.
#include "luabridge/WebRequestHostTypes.h"

#include "luabridge/EngineCoreHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"

#include <stdexcept>
#include <strings.h>

namespace
{

// The response buffer, when the request keeps one; nil otherwise.
std::shared_ptr<BoundDownloadBuffer> DownloadHandler(const BoundWebRequest& request)
{
    // Checked at each read of the property, so the result can change from nil to an object once
    // the buffer is switched on. Each read makes a new wrapper around the same request.
    if (!request.Request()->HasResponseBuffer())
        return nullptr;
    return std::make_shared<BoundDownloadBuffer>(request.Request());
}

} // namespace

// SetPostData and Dispose2 are bound as raw Lua functions that read their own arguments from the
// stack, with the object at position 1. The properties have no setters, and downloadHandler comes
// from the free function above instead of a member.
KT_BIND_CLASS(BoundWebRequest, HostObject, "Ostrel.WebRequest", true,
              LuaBind::Ctor<BoundWebRequest, std::string>(),
              LuaBind::Ctor<BoundWebRequest, std::string, std::string>(),
              LuaBind::Method<&BoundWebRequest::SetRequestHeader>("SetRequestHeader"),
              LuaBind::Property<&BoundWebRequest::Url, nullptr>("url"),
              LuaBind::Property<&BoundWebRequest::IsDone, nullptr>("isDone"),
              LuaBind::Property<&BoundWebRequest::Error, nullptr>("error"),
              LuaBind::Property<&BoundWebRequest::ResponseCode, nullptr>("responseCode"),
              LuaBind::Property<&DownloadHandler, nullptr>("downloadHandler"),
              LuaBind::Function("SetPostData", &LuaCFunction<&BoundWebRequest::SetPostData>),
              LuaBind::Function("Dispose2", &LuaCFunction<&BoundWebRequest::Dispose2>));

// The sole constructor takes a URL, so scripts cannot choose a method, headers or a body here;
// they can only read the state and the result.
KT_BIND_CLASS(BoundSimpleWebRequest, HostObject, "Ostrel.SimpleWebRequest", true,
              LuaBind::Ctor<BoundSimpleWebRequest, std::string>(),
              LuaBind::Property<&BoundSimpleWebRequest::IsDone, nullptr>("isDone"),
              LuaBind::Property<&BoundSimpleWebRequest::Error, nullptr>("error"),
              LuaBind::Property<&BoundSimpleWebRequest::Text, nullptr>("text"));

namespace
{

// The comparison ignores case, so "post" and "POST" both give Post. Other names, such as "PUT" or
// an empty string, throw.
Http::HttpMethod MethodByName(const std::string& method)
{
    if (strcasecmp(method.c_str(), "GET") == 0)
        return Http::HttpMethod::Get;
    if (strcasecmp(method.c_str(), "POST") == 0)
        return Http::HttpMethod::Post;
    throw std::invalid_argument("Unsupported HTTP method \"" + method + "\".");
}

} // namespace

BoundWebRequest::BoundWebRequest(const std::string& url) : m_request(Ostrel::WebRequest::Create(url)) {}

// The method name is resolved before Create is called, so an unsupported name throws without a
// request being made.
BoundWebRequest::BoundWebRequest(const std::string& url, const std::string& method)
    : m_request(Ostrel::WebRequest::Create(url, MethodByName(method)))
{
}

// Wraps a request that already exists and shares it with its other holders. This constructor is
// not among those bound for Lua.
BoundWebRequest::BoundWebRequest(std::shared_ptr<Ostrel::WebRequest> request) : m_request(std::move(request))
{
}

void BoundWebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    m_request->SetRequestHeader(name, value);
}

int BoundWebRequest::SetPostData(lua_State* L)
{
    BoundWebRequest& self = LuaStatic::CheckRequiredObj<BoundWebRequest>(L, 1);
    // A ByteArray handle, a string or a number; null for anything else.
    const std::shared_ptr<const LuaDLL::Bytes> bytes = LuaStatic::ReadBytesFromLua(L, 2);
    // Null and empty differ: null means an argument of the wrong kind and is an error, while empty
    // data is accepted and merely sets no upload body.
    if (bytes == nullptr)
        throw LuaFixedError("SetPostData: #2 param must be ByteArray");
    // Copied by range, so zero bytes inside the data are kept and do not end the string.
    if (!bytes->empty())
        self.m_request->SetUploadData(std::string(bytes->begin(), bytes->end()));
    // Done for empty data too, so that downloadHandler is available after the call in either case.
    self.m_request->SetResponseBuffer(true);
    return 0;
}

int BoundWebRequest::Dispose2(lua_State* L)
{
    // Disposes the request but leaves the wrapper and its pointer in place, as Lua may still hold
    // the object.
    LuaStatic::CheckRequiredObj<BoundWebRequest>(L, 1).m_request->Dispose();
    return 0;
}

// Being virtual, this yields the descriptor bound above even through a HostObject reference.
const HostType& BoundWebRequest::GetHostType() const
{
    return TypeOf<BoundWebRequest>();
}

BoundSimpleWebRequest::BoundSimpleWebRequest(const std::string& url) : m_object(Ostrel::WebObject::Get(url))
{
}

const HostType& BoundSimpleWebRequest::GetHostType() const
{
    return TypeOf<BoundSimpleWebRequest>();
}
