// The HTTP transfers of "GameUtil": a download into a file, an upload form,
// raw and form POSTs, a request the script built, a GET and a local-file
// read. Each function makes its engine web request at once (a refused URL is
// a warning and false), keeps the callback as a registry reference and
// starts a routine of the entry component that waits for the request and
// then makes the one-shot call. A game stop ends the routines, so their
// callbacks never come. Logs show URLs without their query strings.
#include "luabridge/ByteArray.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/WebRequestHostTypes.h"
#include "net/vexo/common/Octets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/WebRequest.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/WriteAllText.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace GameLuaConventions;

namespace
{

// The URL without its query string and fragment, as logs show it.
std::string UrlForLog(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

// The text with every occurrence of the URL shown as UrlForLog shows it.
std::string WithoutQuery(std::string text, const std::string& url)
{
    const std::string shown = UrlForLog(url);
    if (shown.size() == url.size())
        return text;
    for (std::size_t at = text.find(url); at != std::string::npos; at = text.find(url, at + shown.size()))
        text.replace(at, url.size(), shown);
    return text;
}

// The engine refused the request: its message as a warning, and false.
int Refused(lua_State* L, const std::exception& e, const std::string& url)
{
    Ostrel::EngineLog::LogWarning(WithoutQuery(e.what(), url));
    LuaDLL::lua_pushboolean(L, false);
    return 1;
}

const char* DoneText(bool done)
{
    return done ? "True" : "False";
}

std::string AsString(const LuaDLL::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

void PushByteArray(lua_State* L, const std::string& bytes)
{
    LuaStatic::AddSceneObject2Lua(L, std::make_shared<ByteArray>(LuaDLL::Bytes(bytes.begin(), bytes.end())));
}

// The host object of the userdata at index; null when it is none.
std::shared_ptr<HostObject> HostObjectAt(lua_State* L, int index)
{
    ObjectRef object;
    if (!LuaDLL::lua_isuserdata(L, index) || !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, index), object))
        return nullptr;
    return object.GetHostObject();
}

// The bytes of the ByteArray at index; null for anything else and for a
// ByteArray without bytes.
std::shared_ptr<const LuaDLL::Bytes> ByteArrayAt(lua_State* L, int index)
{
    const auto* array = dynamic_cast<const ByteArray*>(HostObjectAt(L, index).get());
    return array != nullptr ? array->SharedBytes() : nullptr;
}

Ostrel::Routine DownLoadUrlRoutine(std::shared_ptr<Ostrel::WebObject> web, std::string url, std::string path,
                                   int callback)
{
    co_yield web->Operation();
    lua_State* L = nullptr;
    if (!PushOnceCallback(L, callback))
        co_return;
    const bool success = web->IsDone() && web->Error().empty();
    LuaDLL::lua_pushboolean(L, success);
    PushBytes(L, url);
    PushBytes(L, path);
    if (success)
    {
        try
        {
            WriteAllText(path, web->Bytes());
        }
        catch (const std::exception& e)
        {
            // The script still gets the bytes.
            Ostrel::EngineLog::LogWarning(std::string("download exception:") + e.what());
        }
        PushByteArray(L, web->Bytes());
    }
    else
    {
        Ostrel::EngineLog::Log(UrlForLog(url) + "  download error:" + DoneText(web->IsDone()) + "  " +
                               WithoutQuery(web->Error(), url));
        PushBytes(L, web->Error());
    }
    LuaState::Call(L, 4, 0);
}

Ostrel::Routine UpLoadFileRoutine(std::shared_ptr<Ostrel::WebObject> web, std::string url, std::string name,
                                  int callback)
{
    co_yield web->Operation();
    lua_State* L = nullptr;
    if (!PushOnceCallback(L, callback))
        co_return;
    const bool success = web->IsDone() && web->Error().empty();
    LuaDLL::lua_pushboolean(L, success);
    PushBytes(L, url);
    PushBytes(L, name);
    PushBytes(L, success ? web->Text() : web->Error());
    LuaState::Call(L, 4, 0);
}

// Sends the request, calls back with (success, URL, post id, bytes, nil or
// the error text) and disposes of the request.
Ostrel::Routine HttpRequestRoutine(std::shared_ptr<Ostrel::WebRequest> request, std::string postId,
                                   int callback)
{
    co_yield request->Send();
    lua_State* L = nullptr;
    if (PushOnceCallback(L, callback))
    {
        const bool success = request->IsDone() && request->Error().empty();
        const std::string& url = request->Url();
        LuaDLL::lua_pushboolean(L, success);
        PushBytes(L, url);
        PushBytes(L, postId);
        if (!success)
        {
            Ostrel::EngineLog::Log(UrlForLog(url) + "  http error:" + DoneText(request->IsDone()) + "  " +
                                   WithoutQuery(request->Error(), url) + " " +
                                   std::to_string(request->ResponseCode()));
            PushBytes(L, request->Error());
        }
        else if (request->HasResponseBuffer())
        {
            if (request->ResponseBytes().empty())
                Ostrel::EngineLog::LogWarning("LuaErrorCode: 1," + UrlForLog(url));
            PushByteArray(L, request->ResponseBytes());
        }
        else
        {
            LuaDLL::lua_pushnil(L);
        }
        LuaState::Call(L, 4, 0);
    }
    request->Dispose();
}

Ostrel::Routine LoadTextureRoutine(std::shared_ptr<Ostrel::WebRequest> request, int callback)
{
    co_yield request->Send();
    lua_State* L = nullptr;
    if (!PushOnceCallback(L, callback))
        co_return;
    const bool success = request->IsDone() && request->Error().empty();
    LuaDLL::lua_pushboolean(L, success);
    PushBytes(L, request->Url());
    if (success)
    {
        PushByteArray(L, request->ResponseBytes());
    }
    else
    {
        Ostrel::EngineLog::Log(std::string("download error:") + DoneText(request->IsDone()) + "  " +
                               request->Error());
        LuaDLL::lua_pushnil(L);
    }
    LuaState::Call(L, 3, 0);
}

// Arguments 1 and 2 of the POST and GET functions with their shared error.
void CheckUrlAndPostId(lua_State* L)
{
    if (!LuaDLL::lua_isstring(L, 1) || !LuaDLL::lua_isstring(L, 2))
        throw LuaFixedError("HttpPost:#1 #2 must be a string");
}

// The form of httpPostForm from the table at index 3, in traversal order.
Ostrel::WebForm ReadFormFields(lua_State* L)
{
    Ostrel::WebForm form;
    LuaDLL::lua_pushnil(L);
    while (LuaDLL::lua_next(L, 3))
    {
        // The key stays for lua_next: read a copy.
        LuaDLL::lua_pushvalue(L, -2);
        std::string name = ToText(L, -1);
        LuaDLL::lua_pop(L, 1);
        const int type = LuaDLL::lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
        {
            form.AddField(std::move(name), ToBytes(L, -1));
        }
        else if (LuaDLL::lua_isuserdata(L, -1))
        {
            const std::shared_ptr<HostObject> object = HostObjectAt(L, -1);
            const auto* array = dynamic_cast<const ByteArray*>(object.get());
            const auto* octets = dynamic_cast<const VEXO::Common::Octets*>(object.get());
            if (array != nullptr && array->SharedBytes() != nullptr)
                form.AddBinaryData(std::move(name), AsString(array->bytes()));
            else if (octets != nullptr)
                form.AddBinaryData(std::move(name),
                                   std::string(octets->Bytes().begin(), octets->Bytes().end()));
            else
                form.AddField(std::move(name), "");
        }
        else
        {
            throw LuaFixedError("HttpPost: #3 param's item must be ByteArray or string");
        }
        LuaDLL::lua_pop(L, 1);
    }
    return form;
}

// Sets the headers of the table at index 5 in traversal order; throws
// std::invalid_argument for a header the engine refuses.
void SetHeaders(lua_State* L, Ostrel::WebRequest& request)
{
    LuaDLL::lua_pushnil(L);
    while (LuaDLL::lua_next(L, 5))
    {
        LuaDLL::lua_pushvalue(L, -2);
        const std::string name = ToText(L, -1);
        const std::string value = ToText(L, -2);
        LuaDLL::lua_pop(L, 2);
        request.SetRequestHeader(name, value);
    }
}

} // namespace

int GameLuaInterface::downLoadUrl(lua_State* L)
{
    // Every argument is checked before the download starts.
    if (!LuaDLL::lua_isstring(L, 1))
        ThrowNumberedParamError("downLoadUrl", 1, "string");
    if (!LuaDLL::lua_isstring(L, 2))
        ThrowNumberedParamError("downLoadUrl", 2, "string");
    if (!LuaDLL::lua_isfunction(L, 3))
        ThrowNumberedParamError("downLoadUrl", 3, "function");
    const std::string url = ToText(L, 1);
    const std::string path = ToText(L, 2);
    std::shared_ptr<Ostrel::WebObject> web;
    try
    {
        web = Ostrel::WebObject::Get(url);
    }
    catch (const std::invalid_argument& e)
    {
        return Refused(L, e, url);
    }
    StartEntryRoutine(DownLoadUrlRoutine(std::move(web), url, path, KeepValue(L, 3)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::upLoadFile(lua_State* L)
{
    if (!LuaDLL::lua_isstring(L, 1))
        ThrowNumberedParamError("upLoadFile", 1, "string");
    if (!LuaDLL::lua_isstring(L, 2))
        ThrowNumberedParamError("upLoadFile", 2, "string");
    const std::shared_ptr<const LuaDLL::Bytes> data = ByteArrayAt(L, 3);
    if (data == nullptr)
        ThrowNumberedParamError("upLoadFile", 3, "ByteArray");
    if (!LuaDLL::lua_isfunction(L, 4))
        ThrowNumberedParamError("upLoadFile", 4, "function");
    const std::string url = ToText(L, 1);
    Ostrel::WebForm form;
    form.AddField("Name", "uploadfile");
    form.AddBinaryData("post", AsString(*data));
    std::shared_ptr<Ostrel::WebObject> web;
    try
    {
        web = Ostrel::WebObject::Post(url, form);
    }
    catch (const std::invalid_argument& e)
    {
        return Refused(L, e, url);
    }
    StartEntryRoutine(UpLoadFileRoutine(std::move(web), url, ToText(L, 2), KeepValue(L, 4)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::httpPost(lua_State* L)
{
    CheckUrlAndPostId(L);
    std::string body;
    if (LuaDLL::lua_isuserdata(L, 3))
    {
        const std::shared_ptr<const LuaDLL::Bytes> data = ByteArrayAt(L, 3);
        if (data == nullptr)
            throw LuaFixedError("HttpPost: #3 param must be ByteArray");
        body = AsString(*data);
    }
    else if (LuaDLL::lua_isstring(L, 3))
    {
        body = ToBytes(L, 3);
    }
    else
    {
        throw LuaFixedError("HttpPost: #3 param must be ByteArray");
    }
    if (!LuaDLL::lua_isfunction(L, 4))
        throw LuaFixedError("httpPost: #4 param must be function");
    const std::string url = ToText(L, 1);
    std::shared_ptr<Ostrel::WebRequest> request;
    try
    {
        request = Ostrel::WebRequest::Create(url, Http::HttpMethod::Post);
    }
    catch (const std::invalid_argument& e)
    {
        // Unlike a refused header, a request that cannot be made is the
        // script's error.
        throw std::invalid_argument(WithoutQuery(e.what(), url));
    }
    request->SetUploadData(std::move(body));
    request->SetResponseBuffer(true);
    if (LuaDLL::lua_gettop(L) > 4 && LuaDLL::lua_istable(L, 5))
    {
        try
        {
            SetHeaders(L, *request);
        }
        catch (const std::invalid_argument& e)
        {
            return Refused(L, e, url);
        }
    }
    StartEntryRoutine(HttpRequestRoutine(std::move(request), ToText(L, 2), KeepValue(L, 4)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::requestHttpPost(lua_State* L)
{
    if (!LuaDLL::lua_isuserdata(L, 1))
        throw LuaFixedError("RequesthttpPost: #1 param must be OstrelWebRequest");
    std::shared_ptr<Ostrel::WebRequest> request =
        LuaStatic::CheckRequiredObj<BoundWebRequest>(L, 1).Request();
    std::string postId = ToText(L, 2);
    if (!LuaDLL::lua_isfunction(L, 3))
        throw LuaFixedError("RequesthttpPost: #3 param must be function");
    StartEntryRoutine(HttpRequestRoutine(std::move(request), std::move(postId), KeepValue(L, 3)));
    return 0;
}

int GameLuaInterface::httpPostForm(lua_State* L)
{
    CheckUrlAndPostId(L);
    if (LuaDLL::lua_gettop(L) < 3 || !LuaDLL::lua_istable(L, 3))
        throw LuaFixedError("HttpPostForm: #3 param must be table");
    const Ostrel::WebForm form = ReadFormFields(L);
    if (!LuaDLL::lua_isfunction(L, 4))
        throw LuaFixedError("httpPost: #4 param must be function");
    const std::string url = ToText(L, 1);
    std::shared_ptr<Ostrel::WebRequest> request;
    try
    {
        request = Ostrel::WebRequest::PostForm(url, form);
    }
    catch (const std::invalid_argument& e)
    {
        return Refused(L, e, url);
    }
    StartEntryRoutine(HttpRequestRoutine(std::move(request), ToText(L, 2), KeepValue(L, 4)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::httpGet(lua_State* L)
{
    const std::string url = CheckStringParam(L, "httpGet", 1);
    std::string postId = CheckStringParam(L, "httpGet", 2);
    if (!LuaDLL::lua_isfunction(L, 3))
        ThrowParamError("httpGet", 3, "function");
    std::shared_ptr<Ostrel::WebRequest> request;
    try
    {
        request = Ostrel::WebRequest::Create(url);
    }
    catch (const std::invalid_argument& e)
    {
        return Refused(L, e, url);
    }
    StartEntryRoutine(HttpRequestRoutine(std::move(request), std::move(postId), KeepValue(L, 3)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::LoadTexture(lua_State* L)
{
    if (!LuaDLL::lua_isstring(L, 1))
        ThrowNumberedParamError("LoadTexture", 1, "string");
    // A "file://" URL is never refused.
    std::shared_ptr<Ostrel::WebRequest> request = Ostrel::WebRequest::GetTexture("file://" + ToText(L, 1));
    if (!LuaDLL::lua_isfunction(L, 2))
        ThrowParamError("LoadTexture", 2, "function");
    StartEntryRoutine(LoadTextureRoutine(std::move(request), KeepValue(L, 2)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}
