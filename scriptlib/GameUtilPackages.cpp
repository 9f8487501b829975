// The package file-system functions of the "GameUtil" library: extra package
// layers, the uncompress cache layer, whole reads of package files and
// streaming assets, where a package file really lies, the debug override
// folders and the GIF conversion. Package paths go to the package file
// system as given; its own checks refuse the paths that leave its layers.
#include "host/KTGame.h"
#include "luabridge/LuaDLL.h"
#include "platform/native/PackageFileExports.h"
#include "resources/AFileWrapper.h"
#include "resources/StreamingAssetHelper.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

using namespace GameLuaConventions;

namespace
{

// A folder that exists and holds at least one file or directory.
bool HoldsAnyEntry(const std::string& dir)
{
    if (dir.empty())
        return false;
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        return false;
    const std::filesystem::directory_iterator first(dir, error);
    return !error && first != std::filesystem::directory_iterator();
}

} // namespace

int GameLuaInterface::AppendFilePackageLayer(lua_State* L)
{
    const std::string folder = *LuaDLL::luaL_checkstring(L, 1);
    const bool allowSepFile = LuaDLL::lua_toboolean(L, 2);
    const bool readOnly = LuaDLL::lua_toboolean(L, 3);
    LuaDLL::lua_pushboolean(L, KTGame::Instance().AppendFilePackageLayer(folder, allowSepFile, readOnly));
    return 1;
}

int GameLuaInterface::OpenUncompressCachePackageLayer(lua_State* L)
{
    const std::string folder = *LuaDLL::luaL_checkstring(L, 1);
    const bool createNew = LuaDLL::lua_toboolean(L, 2);
    LuaDLL::lua_pushboolean(L, KTGame::Instance().OpenUncompressCachePackageLayer(folder, createNew));
    return 1;
}

int GameLuaInterface::FlushUncompressCachePackageLayer(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, AFileWrapper::FlushAllPackagesOfLayer());
    return 1;
}

int GameLuaInterface::ReadFileAllContent(lua_State* L)
{
    if (!LuaDLL::lua_isstring(L, 1))
        ThrowNumberedParamError("ReadFileAllContent", 1, "string");
    const std::string path = ToText(L, 1);
    void* data = nullptr;
    std::int32_t length = 0;
    bool read = false;
    try
    {
        read = AFileWrapper::af_ReadFileAllBytes(path, data, length);
    }
    catch (const std::exception&)
    {
        read = false;
    }
    if (read)
        PushBytes(L, std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(length)));
    else
        LuaDLL::lua_pushnil(L);
    exp_af_ReleaseFileBuffer(data);
    return 1;
}

int GameLuaInterface::ReadStreamingAssetFileAllContent(lua_State* L)
{
    const std::optional<StreamingAssetHelper::Bytes> bytes =
        StreamingAssetHelper::ReadFileBytes(*LuaDLL::luaL_checkstring(L, 1));
    if (bytes)
        PushBytes(L, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    else
        LuaDLL::lua_pushnil(L);
    return 1;
}

int GameLuaInterface::GetFileInfoInRealPckFile(lua_State* L)
{
    const std::string path = *LuaDLL::luaL_checkstring(L, 1);
    KTString realFile;
    // A miss reports zeros, whatever the package file system left.
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool compressed = false;
    const bool found =
        AFileWrapper::exp_af_GetFileInfoInRealPckFile(path, realFile, offset, length, compressed);
    if (!found)
    {
        offset = 0;
        length = 0;
        compressed = false;
    }
    LuaDLL::lua_pushboolean(L, found);
    if (found && realFile != nullptr)
        PushBytes(L, *realFile);
    else
        LuaDLL::lua_pushnil(L);
    LuaDLL::lua_pushnumber(L, static_cast<double>(offset));
    LuaDLL::lua_pushnumber(L, static_cast<double>(length));
    LuaDLL::lua_pushboolean(L, compressed);
    return 5;
}

int GameLuaInterface::HasDebugResourcePath(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, HoldsAnyEntry(AFileWrapper::PckDebugDir()));
    return 1;
}

int GameLuaInterface::HasDebugStreamingAssetPath(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, HoldsAnyEntry(StreamingAssetHelper::DebugDir()));
    return 1;
}

int GameLuaInterface::gifConvertPng(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, AFileWrapper::gifConvertPng(ToText(L, 1)));
    return 1;
}
