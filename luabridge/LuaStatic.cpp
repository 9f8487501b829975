// The Lua state's members of LuaStatic: module loading, the replaced
// globals, the Debug table's functions, the panic handler and tracebacks.
#include "luabridge/LuaStatic.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaProtectedCall.h"
#include "platform/engine/EngineLog.h"
#include "platform/native/PackageFileExports.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// The part of a script file's bytes that is loaded, as Lua's own file loader
// takes it: a leading UTF-8 byte-order mark is dropped, and so is a first
// line beginning with "#" (an interpreter line) up to its newline, which is
// kept so that line numbers stay those of the file. A precompiled chunk
// after that line starts at its signature, without the newline. Texts
// loaded as strings are never changed this way.
std::string_view ScriptChunk(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    if (!bytes.starts_with('#'))
        return bytes;
    bytes.remove_prefix(std::min(bytes.find('\n'), bytes.size()));
    if (bytes.size() > 1 && bytes[1] == LUA_SIGNATURE[0])
        bytes.remove_prefix(1);
    return bytes;
}

// The file at path read from the package files and loaded (ScriptChunk)
// under "@" + path, in the load mode given ("t", "b", "bt"; null: either);
// missPrefix + path and LUA_ERRSYNTAX when it cannot be read. One value is
// left on the stack either way.
int ReadAndLoad(lua_State* L, const std::string& path, std::string_view missPrefix,
                const char* mode = nullptr)
{
    void* data = nullptr;
    std::int32_t length = 0;
    bool read = false;
    if (path.find('\0') != std::string::npos)
        Ostrel::EngineLog::LogWarning("refused package path with a NUL character: " +
                                      path.substr(0, path.find('\0')));
    else
        read = exp_af_ReadFileAllBytes(path.c_str(), &data, &length) != 0;
    int status = LUA_ERRSYNTAX;
    if (read)
    {
        const std::string_view bytes(static_cast<const char*>(data), static_cast<std::size_t>(length));
        const std::string_view chunk = ScriptChunk(bytes);
        status = LuaDLL::luaL_loadbufferx(L, chunk.data(), static_cast<int>(chunk.size()), "@" + path, mode);
    }
    else
    {
        const std::string message = std::string(missPrefix) + path;
        LuaDLL::lua_pushlstring(L, message.data(), static_cast<int>(message.size()));
    }
    exp_af_ReleaseFileBuffer(data);
    return status;
}

// The bytes of the string (or number) at index as they are, for paths; empty
// for any other value.
std::string RawBytes(lua_State* L, int index)
{
    std::size_t length = 0;
    const char* bytes = LuaDLL::lua_tolstring(L, index, &length);
    return bytes != nullptr ? std::string(bytes, length) : std::string();
}

// BaseDir and relative joined with one "/"; relative alone when it begins
// with "/" or no base folder is set.
std::string JoinBaseDir(const std::string& relative)
{
    const KTString& base = LuaStatic::BaseDir();
    if (!base || base->empty() || (!relative.empty() && relative.front() == '/'))
        return relative;
    if (base->back() == '/')
        return *base + relative;
    return *base + "/" + relative;
}

// The tab-separated tostring texts of the arguments, built on the Lua stack
// so that no host object is alive across the unprotected tostring calls
// (whose errors reach the caller). nullMessage is logged for a result that
// is no text. Leaves the joined text on top.
void JoinArguments(lua_State* L, const char* nullMessage)
{
    const int n = LuaDLL::lua_gettop(L); // Lua leaves at least LUA_MINSTACK free slots above them
    LuaDLL::lua_getglobal(L, "tostring");
    const int tostringIndex = n + 1;
    int pieces = 0;
    for (int i = 1; i <= n; ++i)
    {
        LuaDLL::lua_pushvalue(L, tostringIndex);
        LuaDLL::lua_pushvalue(L, i);
        LuaDLL::lua_call(L, 1, 1);
        const int type = LuaDLL::lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
        {
            ++pieces;
        }
        else
        {
            LuaDLL::lua_pop(L, 1);
            Ostrel::EngineLog::LogError(nullMessage);
        }
        if (i < n)
        {
            LuaDLL::lua_pushstring(L, "\t");
            ++pieces;
        }
        if (pieces > 1)
        {
            LuaDLL::lua_concat(L, pieces); // keeps the stack small for many arguments
            pieces = 1;
        }
    }
    LuaDLL::lua_concat(L, pieces);
}

int PrintBody(lua_State* L)
{
    JoinArguments(L, "LuaError: lua print return null....  *******************************");
    Ostrel::EngineLog::Log("LUA: " + TextOrEmpty(LuaDLL::lua_tostring(L, -1)));
    return 0;
}

int WarnBody(lua_State* L)
{
    JoinArguments(L, "LuaError: lua warn return null....  *******************************");
    Ostrel::EngineLog::LogWarning("LUA: " + TextOrEmpty(LuaDLL::lua_tostring(L, -1)) +
                                  TextOrEmpty(LuaStatic::GetTraceBack(L, EmptyKTString())));
    return 0;
}

// loadfile(path [, mode [, env]]), as stock Lua's: the chunk loaded in mode
// ("t", "b" or "bt"; nil: either) gets env as its first upvalue when env is
// passed (nil included).
int LoadfileBody(lua_State* L)
{
    const char* mode = nullptr;
    if (!LuaDLL::lua_isnoneornil(L, 2))
    {
        if (!LuaDLL::lua_isstring(L, 2))
            throw LuaArgError(2, "string", LuaArgError::Kind::ExpectedType);
        mode = LuaDLL::lua_tolstring(L, 2, nullptr);
    }
    const int envIndex = LuaDLL::lua_isnone(L, 3) ? 0 : 3;
    LuaDLL::lua_pushvalue(L, 1);
    int status = LUA_OK;
    {
        KTString path;
        status = LuaStatic::loadfileFromAssetsPath(L, path, mode);
    }
    if (status != LUA_OK)
    {
        LuaDLL::lua_pushnil(L);
        LuaDLL::lua_pushvalue(L, -2);
        return 2;
    }
    if (envIndex != 0)
    {
        LuaDLL::lua_pushvalue(L, envIndex);
        if (LuaDLL::lua_setupvalue(L, -2, 1) == nullptr)
            LuaDLL::lua_pop(L, 1);
    }
    return 1;
}

int DofileBody(lua_State* L)
{
    if (LuaDLL::lua_gettop(L) == 0)
        throw LuaFixedError("1 param expected, got 0");
    LuaDLL::lua_settop(L, 1);
    LuaDLL::lua_pushvalue(L, 1);
    int status = LUA_OK;
    {
        KTString path;
        status = LuaStatic::loadfileFromAssetsPath(L, path);
    }
    // No host object is alive from here on: the load error and any error of
    // the chunk itself are raised to dofile's caller as they are.
    if (status != LUA_OK)
        LuaDLL::lua_error(L);
    LuaDLL::lua_replace(L, 1);
    LuaDLL::lua_pop(L, 1);
    LuaDLL::lua_call(L, 0, LUA_MULTRET);
    return LuaDLL::lua_gettop(L);
}

int LoaderBody(lua_State* L)
{
    std::string relative = RawBytes(L, 1);
    for (char& c : relative)
    {
        if (c == '.')
            c = '/';
    }
    relative += ".lua";
    ReadAndLoad(L, JoinBaseDir(relative), "loader failed to read file with path: ");
    return 1;
}

int GetObjectCountBody(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, LuaStatic::GetObjCount());
    return 1;
}

int LogErrorBody(lua_State* L)
{
    if (LuaDLL::lua_isstring(L, 1))
        Ostrel::EngineLog::LogError("LuaError: " + TextOrEmpty(LuaDLL::lua_tostring(L, 1)) +
                                    TextOrEmpty(LuaStatic::GetTraceBack(L, EmptyKTString())));
    return 0;
}

int LogWarningBody(lua_State* L)
{
    if (LuaDLL::lua_isstring(L, 1))
        Ostrel::EngineLog::LogWarning("LuaWarning: " + TextOrEmpty(LuaDLL::lua_tostring(L, 1)));
    return 0;
}

int LogInfoBody(lua_State* L)
{
    if (LuaDLL::lua_isstring(L, 1))
        Ostrel::EngineLog::Log("[info] " + TextOrEmpty(LuaDLL::lua_tostring(L, 1)));
    return 0;
}

int LogErrorCodeBody(lua_State* L)
{
    if (!LuaDLL::lua_isnumber(L, 1))
        return 0;
    std::string message = std::to_string(LuaDLL::lua_tointeger(L, 1)) + ",info:";
    message += LuaDLL::lua_isstring(L, 2) ? TextOrEmpty(LuaDLL::lua_tostring(L, 2)) : "null";
    Ostrel::EngineLog::LogWarning("LuaErrorCode: " + message);
    return 0;
}

} // namespace

int LuaStatic::loadbuffer(lua_State* L, std::string_view buff, std::string_view name)
{
    return LuaDLL::luaL_loadbuffer(L, buff, name);
}

KTString LuaStatic::GetTraceBack(lua_State* L, const KTString& err)
{
    KTString text;
    LuaProtectedCall(L, 0, 0,
                     [&](lua_State* L)
                     {
                         LuaDLL::luaL_checkstack(L, 3, "traceback");
                         LuaDLL::lua_getglobal(L, "debug");
                         LuaDLL::lua_getfield(L, -1, "traceback");
                         if (err)
                             LuaDLL::lua_pushstring(L, err);
                         else
                             LuaDLL::lua_pushnil(L);
                         // Level 2: level 1 would be this protected call's own C function.
                         LuaDLL::lua_pushinteger(L, 2);
                         LuaDLL::lua_call(L, 2, 1);
                         text = LuaDLL::lua_tostring(L, -1);
                         return 0;
                     });
    return text;
}

int LuaStatic::loadfileFromAssetsPath(lua_State* L, KTString& path, const char* mode)
{
    const std::string bytes = RawBytes(L, -1);
    path = LuaDLL::lua_tostring(L, -1);
    return ReadAndLoad(L, bytes, "loadfileFromAssetsPath failed to read file with path: ", mode);
}

int LuaStatic::panic(lua_State* L)
{
    Ostrel::EngineLog::LogError("unprotected error in call to Lua API (" +
                                TextOrEmpty(LuaDLL::lua_tostring(L, -1)) + ")");
    std::abort();
}

int LuaStatic::print(lua_State* L)
{
    return LuaCFunction<&PrintBody>(L);
}

int LuaStatic::warn(lua_State* L)
{
    return LuaCFunction<&WarnBody>(L);
}

int LuaStatic::loadfile(lua_State* L)
{
    return LuaCFunction<&LoadfileBody>(L);
}

int LuaStatic::dofile(lua_State* L)
{
    return LuaCFunction<&DofileBody>(L);
}

int LuaStatic::loader(lua_State* L)
{
    return LuaCFunction<&LoaderBody>(L);
}

int LuaStatic::Debug_GetObjectCount(lua_State* L)
{
    return LuaCFunction<&GetObjectCountBody>(L);
}

int LuaStatic::Debug_LogError(lua_State* L)
{
    return LuaCFunction<&LogErrorBody>(L);
}

int LuaStatic::Debug_LogWarning(lua_State* L)
{
    return LuaCFunction<&LogWarningBody>(L);
}

int LuaStatic::Debug_LogInfo(lua_State* L)
{
    return LuaCFunction<&LogInfoBody>(L);
}

int LuaStatic::Debug_LogErrorCode(lua_State* L)
{
    return LuaCFunction<&LogErrorCodeBody>(L);
}

void LuaStatic::PushExceptionTracebackToLua(lua_State* L, const char* exceptionText)
{
    traceback(L, exceptionText);
    LuaDLL::lua_error(L);
    std::abort(); // lua_error does not return
}

int LuaStatic::traceback(lua_State* L, const char* err)
{
    LuaDLL::lua_getglobal(L, "debug");
    LuaDLL::lua_getfield(L, -1, "traceback");
    LuaDLL::lua_remove(L, -2);
    LuaDLL::lua_pushstring(L, err);
    LuaDLL::lua_pushinteger(L, 1);
    LuaDLL::lua_call(L, 2, 1);
    return 1;
}
