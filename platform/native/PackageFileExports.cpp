// The exported package file system entries over the process-wide instance.
#include "platform/native/PackageFileExports.h"

#include "platform/base/PathRule.h"
#include "platform/native/AssetFileLayers.h"
#include "platform/native/AssetRealFile.h"
#include "platform/native/LogicalPath.h"
#include "platform/native/NativeLog.h"
#include "platform/native/PackageFileSystem.h"
#include "platform/native/ResLoadingStats.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <lua.hpp>
#include <sys/statvfs.h>
#include <system_error>
#include <utility>

namespace
{

// Runs body; a host exception becomes `failure`.
template <typename Body>
auto Guarded(decltype(std::declval<Body>()()) failure, Body body) noexcept -> decltype(body())
{
    // Exceptions must not cross the C boundary into the host. The type of `failure` is taken from
    // what body returns, so a plain 0 or false converts to that type, and a body must return a
    // value: one that returned void would not compile here.
    try
    {
        return body();
    }
    catch (...)
    {
        return failure;
    }
}

// Writes the bytes of an asset path to destination, replacing a file there.
std::uint8_t CopyAsset(const char* asset, const char* destination)
{
    // The asset is read whole before the destination is opened, so a missing asset leaves an
    // existing destination file untouched.
    const auto bytes = AssetFileLayers::Instance().ReadFileAllBytes(asset);
    if (!bytes)
        return 0;
    std::FILE* stream = std::fopen(destination, "wb");
    if (stream == nullptr)
        return 0;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), stream) == bytes->size();
    // fclose stands first in the condition so that the stream is closed even after a short write.
    // Its own result counts too, because the last buffered bytes reach the file only then.
    return std::fclose(stream) == 0 && written ? 1 : 0;
}

// False, after a warning naming the entry, for a missing argument.
bool Present(const void* argument, const char* entry, const char* what)
{
    if (argument != nullptr)
        return true;
    // Building the message allocates and may throw. Guarded then drops the warning, and the caller
    // still gets false.
    Guarded(false,
            [&]
            {
                NativeLogWarning(std::string(entry) + " without " + what);
                return true;
            });
    return false;
}

PackageFileSystem& Files()
{
    return PackageFileSystem::Instance();
}

// The common path of the two whole-file reads; `read` picks the lookup. The two output places are
// checked and cleared before the path is, so a call refused for a null path still leaves null and
// 0 behind.
std::int32_t ReadWith(bool (PackageFileSystem::*read)(std::string_view, void**, std::int32_t*) const,
                      const char* entry, const char* path, void** data, std::int32_t* length)
{
    if (!Present(data, entry, "a data place") || !Present(length, entry, "a length place"))
        return 0;
    *data = nullptr;
    *length = 0;
    if (!Present(path, entry, "a path"))
        return 0;
    const bool found = Guarded(false, [&] { return (Files().*read)(path, data, length); });
    if (!found)
    {
        // A read that throws after it has set *data would leave a buffer nobody owns. Releasing
        // null does nothing, so the plain "not found" case may pass here too.
        PackageFileSystem::ReleaseFileBuffer(*data);
        *data = nullptr;
        *length = 0;
    }
    return found ? 1 : 0;
}

} // namespace

extern "C" std::int32_t exp_af_Initialize()
{
    return 1;
}

extern "C" std::int32_t exp_af_Finalize()
{
    return Guarded(0,
                   []
                   {
                       // The packs are closed first because CloseAllFilePackages finds the packs
                       // to flush through the layers, which the next call removes.
                       Files().CloseAllFilePackages();
                       Files().RemoveAllPackageLayers();
                       return 1;
                   });
}

extern "C" void exp_af_SetAlgorithmID(std::int32_t id)
{
    // The host gets no result from this entry, so a refused id shows only as the warning that
    // SetAlgorithmID logs.
    Guarded(false, [&] { return PackageFileSystem::SetAlgorithmID(id); });
}

extern "C" void exp_af_SetFilePackageDiffName(const char* name)
{
    // Null becomes an empty string here because a string_view cannot be made from a null pointer.
    Guarded(false, [&] { return Files().SetFilePackageDiffName(name != nullptr ? name : ""); });
}

extern "C" std::int32_t exp_af_InitPackageLayer(std::int32_t layer, const char* root,
                                                std::int32_t allowSeparateFiles)
{
    // A null root is passed on as an empty one, which InitPackageLayer refuses with a warning. The
    // bool result reaches the host as 1 or 0.
    return Guarded(
        false, [&]
        { return Files().InitPackageLayer(layer, root != nullptr ? root : "", allowSeparateFiles != 0); });
}

extern "C" std::int32_t exp_af_InsertPackageLayer(std::int32_t layer, const char* root,
                                                  std::int32_t allowSeparateFiles)
{
    return Guarded(
        false, [&]
        { return Files().InsertPackageLayer(layer, root != nullptr ? root : "", allowSeparateFiles != 0); });
}

extern "C" void exp_af_SetReadOnly(std::int32_t layer, std::int32_t readOnly)
{
    Guarded(false, [&] { return Files().SetReadOnly(layer, readOnly != 0); });
}

extern "C" void exp_af_SetKeepFullPath(std::int32_t layer, std::int32_t keep)
{
    Guarded(false, [&] { return Files().SetKeepFullPath(layer, keep != 0); });
}

extern "C" std::int32_t exp_af_OpenFilePackage(std::int32_t layer, const char* packFile, const char* folder)
{
    if (!Present(packFile, "exp_af_OpenFilePackage", "a pack file") ||
        !Present(folder, "exp_af_OpenFilePackage", "a folder"))
        return 0;
    // Only null pointers are stopped in this entry; the layer number, the pack path and the folder
    // are checked by PackFileOf.
    return Guarded(false, [&] { return Files().OpenFilePackage(layer, packFile, folder); });
}

extern "C" std::int32_t exp_af_CreateFilePackage(std::int32_t layer, const char* packFile, const char* folder)
{
    if (!Present(packFile, "exp_af_CreateFilePackage", "a pack file") ||
        !Present(folder, "exp_af_CreateFilePackage", "a folder"))
        return 0;
    return Guarded(false, [&] { return Files().CreateFilePackage(layer, packFile, folder); });
}

extern "C" std::int32_t exp_af_FlushAllPackagesOfLayer(std::int32_t layer)
{
    return Guarded(false, [&] { return Files().FlushAllPackagesOfLayer(layer); });
}

extern "C" void exp_af_CloseAllFilePackages()
{
    // The call returns nothing, so the body adds a value for Guarded to return.
    Guarded(false,
            []
            {
                Files().CloseAllFilePackages();
                return true;
            });
}

extern "C" void exp_af_RemoveAllPackageLayers()
{
    Files().RemoveAllPackageLayers();
}

extern "C" std::int32_t exp_af_IsFileExist(const char* path)
{
    if (!Present(path, "exp_af_IsFileExist", "a path"))
        return 0;
    return Guarded(false, [&] { return Files().IsFileExist(path); });
}

extern "C" std::int32_t exp_af_GetFileInfoInRealPckFile(const char* path, char* nameBuffer,
                                                        std::int64_t* offset, std::int64_t* length,
                                                        std::uint8_t* compressed)
{
    const char* entry = "exp_af_GetFileInfoInRealPckFile";
    // The output places come before the path so that they can be cleared first: a null path then
    // still gives an empty name and zeros.
    if (!Present(nameBuffer, entry, "a name buffer") || !Present(offset, entry, "an offset place") ||
        !Present(length, entry, "a length place") || !Present(compressed, entry, "a compressed place"))
        return 0;
    nameBuffer[0] = '\0';
    *offset = 0;
    *length = 0;
    *compressed = 0;
    if (!Present(path, entry, "a path"))
        return 0;
    return Guarded(0,
                   [&]
                   {
                       const std::optional<PackageFileSystem::RealFileInfo> info =
                           Files().GetFileInfoInRealPckFile(path);
                       if (!info)
                           return 0;
                       // The comparison is >= because the zero byte needs room as well: with a
                       // buffer of 1024 bytes a path of 1023 bytes fits and one of 1024 is
                       // refused.
                       if (info->realPath.size() >= static_cast<std::size_t>(ExpAfRealPathBufferSize))
                       {
                           NativeLogWarning(std::string(entry) + ": the real path of " +
                                            LogicalPath::Quoted(path) + " has " +
                                            std::to_string(info->realPath.size()) +
                                            " bytes, more than the name buffer holds");
                           return 0;
                       }
                       // The extra byte copies the terminator that c_str() guarantees. The outputs
                       // are set only from here on, after the last check that can fail, so a zero
                       // result keeps the cleared values.
                       std::memcpy(nameBuffer, info->realPath.c_str(), info->realPath.size() + 1);
                       *offset = info->offset;
                       *length = info->length;
                       *compressed = info->compressed ? 1 : 0;
                       return 1;
                   });
}

extern "C" std::int32_t exp_af_ReadFileAllBytes(const char* path, void** data, std::int32_t* length)
{
    return ReadWith(&PackageFileSystem::ReadFileAllBytes, "exp_af_ReadFileAllBytes", path, data, length);
}

extern "C" std::int32_t exp_af_ReadSepFileAllBytes(const char* path, void** data, std::int32_t* length)
{
    return ReadWith(&PackageFileSystem::ReadSepFileAllBytes, "exp_af_ReadSepFileAllBytes", path, data,
                    length);
}

extern "C" void exp_af_ReleaseFileBuffer(void* data)
{
    // The buffers come from malloc in native code, so the host must return them here and not to an
    // allocator of its own.
    PackageFileSystem::ReleaseFileBuffer(data);
}

extern "C" std::int32_t exp_af_UncompressFileToCacheLayer(const char* path, std::int32_t cacheLayer)
{
    if (!Present(path, "exp_af_UncompressFileToCacheLayer", "a path"))
        return 0;
    return Guarded(false, [&] { return Files().UncompressFileToCacheLayer(path, cacheLayer); });
}

extern "C" void exp_af_start_res_loading_stats()
{
    ResLoadingStats::Instance().Start();
}

extern "C" void exp_af_finish_res_loading_stats(const char* outputFile)
{
    if (!Present(outputFile, "exp_af_finish_res_loading_stats", "an output file"))
        return;
    Guarded(false,
            [&]
            {
                // The entry returns nothing, so a failed write is reported through the log only.
                const bool written = ResLoadingStats::Instance().Finish(outputFile);
                if (!written)
                    NativeLogWarning("exp_af_finish_res_loading_stats: cannot write " +
                                     LogicalPath::Quoted(outputFile));
                return written;
            });
}

extern "C" std::int64_t exp_af_GetDiskFreeSpace(const char* fullPath)
{
    if (!Present(fullPath, "exp_af_GetDiskFreeSpace", "a path"))
        return -1;
    return Guarded(std::int64_t(-1),
                   [&]() -> std::int64_t
                   {
                       // Made absolute so that the walk below can climb to an existing folder; the
                       // parents of a relative path end in an empty path.
                       std::filesystem::path folder = std::filesystem::absolute(fullPath);
                       std::error_code ec;
                       // Climbs until something exists: for /data/app/new/file with only /data/app
                       // present it tries the file, then /data/app/new, and stops at /data/app.
                       // The has_relative_path test ends the loop at the root, whose parent is the
                       // root itself.
                       while (!std::filesystem::exists(folder, ec) && folder.has_relative_path())
                           folder = folder.parent_path();
                       struct statvfs info = {};
                       if (statvfs(folder.c_str(), &info) != 0)
                           return -1;
                       // f_bavail counts the blocks open to unprivileged users, in units of
                       // f_frsize. Both are widened before the multiplication: 2000000 blocks of
                       // 4096 bytes are 8192000000 bytes, more than 32 bits hold.
                       return static_cast<std::int64_t>(info.f_bavail) *
                              static_cast<std::int64_t>(info.f_frsize);
                   });
}

extern "C" std::uint8_t exp_GetPackageFileLength(const char* packFile, std::int64_t* length)
{
    if (!Present(packFile, "exp_GetPackageFileLength", "a pack file") ||
        !Present(length, "exp_GetPackageFileLength", "a length place"))
        return 0;
    return Guarded(std::uint8_t(0),
                   [&]() -> std::uint8_t
                   {
                       if (AssetRealFile::IsAssetPath(packFile))
                       {
                           // An asset's length is found by reading it whole, so the call costs as
                           // much memory as the asset has bytes.
                           const auto bytes = AssetFileLayers::Instance().ReadFileAllBytes(packFile);
                           if (!bytes)
                               return 0;
                           *length = static_cast<std::int64_t>(bytes->size());
                           return 1;
                       }
                       std::error_code ec;
                       // With ec a missing file gives a zero result instead of an exception.
                       // *length is written on success only; on zero the caller's value stays.
                       const std::uintmax_t size = std::filesystem::file_size(packFile, ec);
                       if (ec)
                           return 0;
                       *length = static_cast<std::int64_t>(size);
                       return 1;
                   });
}

extern "C" std::uint8_t exp_CopyPackageFile(const char* packFile, const char* destination)
{
    if (!Present(packFile, "exp_CopyPackageFile", "a pack file") ||
        !Present(destination, "exp_CopyPackageFile", "a destination"))
        return 0;
    return Guarded(std::uint8_t(0),
                   [&]() -> std::uint8_t
                   {
                       // Comes before both ways of copying, so a refused destination is never
                       // opened.
                       if (AssetRealFile::RefuseWrite(destination, "exp_CopyPackageFile"))
                           return 0;
                       if (AssetRealFile::IsAssetPath(packFile))
                           return CopyAsset(packFile, destination);
                       std::error_code ec;
                       // Without overwrite_existing a file already at the destination would be an
                       // error.
                       std::filesystem::copy_file(packFile, destination,
                                                  std::filesystem::copy_options::overwrite_existing, ec);
                       return ec ? 0 : 1;
                   });
}

extern "C" void exp_lua_unifypath(lua_State* L)
{
    // The type is tested before lua_tolstring because that call would turn a number on the stack
    // into a string, and values other than strings must stay as they are.
    if (L == nullptr || lua_type(L, -1) != LUA_TSTRING)
        return;
    // Kept outside this frame: lua_pushlstring may raise a memory error,
    // which unwinds with longjmp.
    thread_local std::string t_unified;
    std::size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    try
    {
        // The length from Lua keeps zero bytes inside the string. The temporaries die with this
        // statement, so no local object still needs its destructor when the push below may jump
        // out of the frame.
        t_unified = PathRule::UnifyPath(std::string(text, size));
    }
    catch (...)
    {
        // The stack has not been touched yet, so the original string stays on top.
        return;
    }
    // The push makes the stack one higher, and lua_replace moves the new string over the old one
    // and pops it, which restores the height.
    lua_pushlstring(L, t_unified.data(), t_unified.size());
    lua_replace(L, -2);
}
