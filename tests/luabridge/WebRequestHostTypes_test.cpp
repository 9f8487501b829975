// The scripts' web requests: the constructors with their refused URLs and
// methods, SetPostData with each kind of body and its error, and Dispose2 on
// an unsent request.
#include "BridgeFixture.h"
#include "luabridge/ByteArray.h"
#include "luabridge/WebRequestHostTypes.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;

// Drives the request bindings through script chunks and checks either the error text that Run
// returns or the engine request behind a Lua global, which RequestOf fetches. Only the types these
// chunks need are registered. The one request that is sent has been disposed of first, so the
// tests need no server.
class WebRequestHostTypes : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // Static because the returned span only refers to the array, which must outlive this call.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),
            &TypeOf<ByteArray>(),
            &TypeOf<BoundWebRequest>(),
            &TypeOf<BoundSimpleWebRequest>(),
        };
        return types;
    }

    // The engine request behind the Lua global name.
    std::shared_ptr<Ostrel::WebRequest> RequestOf(const char* name)
    {
        LuaDLL::lua_getglobal(L, name);
        // The shared pointer is taken while the object is still on the stack, so the request stays
        // alive after the pop even if Lua drops its object.
        std::shared_ptr<Ostrel::WebRequest> request =
            LuaStatic::CheckHostObj<BoundWebRequest>(L, -1)->Request();
        LuaDLL::lua_pop(L, 1);
        return request;
    }
};

TEST_F(WebRequestHostTypes, ConstructorsRefuseWhatTheEngineRefuses)
{
    // This chunk must run first: it leaves r as a global for the header case below. It also shows
    // that a lower-case 'post' is accepted.
    EXPECT_EQ(Run("r = WebRequest.WebRequest('http://127.0.0.1:1/a?b=c')"
                  "assert(r.url == 'http://127.0.0.1:1/a?b=c' and not r.isDone and r.error == '')"
                  "p = WebRequest.WebRequest_2('http://127.0.0.1:1/', 'post')"),
              "ok");
    // The header's line break is escaped twice so that Lua produces it; a raw one would end the
    // quoted Lua string and give a syntax error instead.
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"WebRequest.WebRequest('ftp://127.0.0.1/')", "is not http or https"},
        {"WebRequest.WebRequest('not a url')", "could not be parsed"},
        {"WebRequest.WebRequest_2('http://127.0.0.1:1/', 'PUT')", "Unsupported HTTP method \"PUT\""},
        {"SimpleWebRequest.SimpleWebRequest('ftp://127.0.0.1/x')", "is not http or https"},
        {"r:SetRequestHeader('X-A', 'b\\r\\nX-B: c')", "Invalid HTTP header"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.error)) << c.chunk;
}

TEST_F(WebRequestHostTypes, SetPostDataTakesByteArraysAndStringsAndAlwaysKeepsTheResponse)
{
    // The zero in the middle makes this a body that cannot be treated as zero-terminated text.
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<ByteArray>(LuaDLL::Bytes{'a', 0, 'b'}));
    LuaDLL::lua_setglobal(L, "ba");
    // The number 42 passes as a string, and an empty body still has to set up the response buffer.
    for (const char* body : {"ba", "'text'", "42", "''"})
    {
        ASSERT_EQ(
            Run(std::string("r = WebRequest.WebRequest('http://127.0.0.1:1/') r:SetPostData(") + body + ")"),
            "ok")
            << body;
        EXPECT_TRUE(RequestOf("r")->HasResponseBuffer()) << body;
    }
    for (const char* body : {"{}", "nil", "true", "r"})
    {
        // A new request for each body, so a buffer from an accepted call cannot hide a refusal.
        // The error counts self as parameter 1, which makes the body #2.
        ASSERT_EQ(Run("r = WebRequest.WebRequest('http://127.0.0.1:1/')"), "ok");
        EXPECT_EQ(Run(std::string("r:SetPostData(") + body + ")"), "SetPostData: #2 param must be ByteArray")
            << body;
        EXPECT_FALSE(RequestOf("r")->HasResponseBuffer()) << body;
    }
    // Called with a dot, so the byte array lands in the place of self.
    EXPECT_THAT(Run("WebRequest.SetPostData(ba, 'x')"), HasSubstr("bad argument #1"));
}

TEST_F(WebRequestHostTypes, Dispose2ReleasesAnUnsentRequest)
{
    // The second Dispose2 must be harmless on a request that is already finished.
    ASSERT_EQ(Run("r = WebRequest.WebRequest('http://127.0.0.1:1/') r:Dispose2()"
                  "assert(r.isDone and r.error ~= '') r:Dispose2()"),
              "ok");
    // Sending it afterwards finds it finished: nothing goes out.
    auto request = RequestOf("r");
    EXPECT_TRUE(request->Send()->IsDone());
    EXPECT_EQ(request->ResponseCode(), 0);
}

} // namespace
