// The device file-system functions of the "GameUtil" library: directories,
// copying, moving, deleting, whole-file reads, access times and free space.
// Paths are the device's own and are used as given (the scripts are the
// game's own code); only a NUL character, which the system would take as the
// path's end, is refused.
#include "luabridge/ByteArray.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileWrapper.h"
#include "resources/StreamingAssetHelper.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace GameLuaConventions;

namespace
{

// Ticks (100 ns) from 0001-01-01 to 1970-01-01, and the ticks a second.
constexpr std::int64_t kEpochTicks = 621355968000000000;
// One second is 10000000 units of 100 ns. The epoch constant above is 719162 days of 86400 seconds
// in the same unit.
constexpr std::int64_t kTicksPerSecond = 10000000;
// The time the system reports for a file that does not exist:
// 1601-01-01 00:00:00 UTC, in seconds since 1970.
constexpr std::time_t kMissingFileTime = -11644473600;

// Throws for a NUL character. CopyFile and the two move functions call it inside their try blocks
// and turn that into a warning and false; elsewhere the error reaches the script.
fs::path DevicePath(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        throw ArgumentException("path", "Illegal characters in path.");
    return fs::path(text);
}

bool IsDirectory(const std::string& path)
{
    std::error_code error;
    // The NUL test comes first because the system would stop there and answer for another path:
    // "/data", NUL, "x" would be tested as "/data". The error code form makes a missing or
    // unreadable path false instead of an exception.
    return path.find('\0') == std::string::npos && fs::is_directory(path, error);
}

// An existing file system entry that is no directory.
bool IsFile(const std::string& path)
{
    std::error_code error;
    // Follows symbolic links, so a link counts as what it points to. A missing entry gives a "not
    // found" status and no exception.
    const fs::file_status status = fs::status(path, error);
    return path.find('\0') == std::string::npos && fs::exists(status) && !fs::is_directory(status);
}

// For "/d/a/b.txt" this creates "/d/a" and any missing folder above it; a bare "b.txt" has no
// parent and needs nothing. A failure throws, so callers need a handler. Folders made here stay
// even if the copy or move then fails.
void CreateParentFolder(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::is_directory(folder))
        fs::create_directories(folder);
}

// The whole file, or none on an input/output or access failure.
std::optional<StreamingAssetHelper::Bytes> ReadWholeFile(lua_State* L)
{
    const std::string path = *LuaDLL::luaL_checkstring(L, 1);
    // Called only for its NUL check; the returned path is not needed. Such a path is therefore an
    // error, while a file that cannot be read gives none.
    DevicePath(path);
    return StreamingAssetHelper::TryReadAllBytes(path);
}

// Opening truncates an existing file at once, so the caller must already hold all the bytes. A
// failure during writing leaves the target incomplete.
void WriteWholeFile(const fs::path& path, const StreamingAssetHelper::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw IOException("Could not open file \"" + path.string() +
                          "\" for writing: " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so a full disk may show only here. The state is
    // therefore tested after the close, not after the write.
    out.close();
    if (!out)
        throw IOException("Could not write file \"" + path.string() + "\"");
}

// A move by renaming, or by copying and removing across volumes.
void MoveFileAcross(const fs::path& source, const fs::path& destination)
{
    std::error_code error;
    // The error code form lets a move across volumes be told apart from real failures, which are
    // thrown below.
    fs::rename(source, destination, error);
    if (error == std::errc::cross_device_link)
    {
        // Refuses an existing destination, so the caller must have removed it. It throws before
        // the next line runs, so a failed copy keeps the source.
        fs::copy_file(source, destination);
        fs::remove(source);
    }
    else if (error)
        throw fs::filesystem_error("cannot move file", source, destination, error);
}

// True when inner is outer or lies inside it (both existing).
bool LiesWithin(const fs::path& inner, const fs::path& outer)
{
    // Resolves links and ".." so that two spellings of one place compare equal; it throws if the
    // path does not exist.
    const fs::path in = fs::canonical(inner);
    const fs::path out = fs::canonical(outer);
    auto i = in.begin();
    // Compares whole path components, not characters: "/a/b/c" lies within "/a/b", but "/a/bc"
    // does not, although the text begins alike. An inner path that runs out first, such as "/a"
    // against "/a/b", is outside.
    for (auto o = out.begin(); o != out.end(); ++o, ++i)
    {
        if (i == in.end() || *i != *o)
            return false;
    }
    return true;
}

// Leaves one new table on top of the stack. The names get the keys 1, 2 and so on, as Lua lists
// expect; an empty list gives an empty table.
void PushNames(lua_State* L, const std::vector<std::string>& names)
{
    LuaDLL::lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        PushBytes(L, names[i]);
        LuaDLL::lua_rawseti(L, -2, static_cast<std::int64_t>(i + 1));
    }
}

} // namespace

// The last path component is taken as the file name and not created: "/d/a/b.txt" makes "/d/a". A
// failure to create is not reported; CheckDirExist can tell the script whether the folder is
// there.
int GameLuaInterface::CreateDirectoryForFile(lua_State* L)
{
    const fs::path file = DevicePath(CheckStringParam(L, "CreateDirectoryForFile", 1));
    const fs::path folder = file.parent_path();
    if (folder.empty())
        throw ArgumentException("path", "The path has no folder part: \"" + file.string() + "\".");
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return 0;
}

int GameLuaInterface::CheckDirExist(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, IsDirectory(CheckStringParam(L, "CheckDirExist", 1)));
    return 1;
}

int GameLuaInterface::CheckFileExist(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, IsFile(CheckStringParam(L, "CheckFileExist", 1)));
    return 1;
}

// Deletes only the entries directly in the directory that are not directories; subdirectories and
// their contents stay.
int GameLuaInterface::ClearFilesInDir(lua_State* L)
{
    const std::string dir = CheckStringParam(L, "ClearFilesInDir", 1);
    if (!IsDirectory(dir))
    {
        Ostrel::EngineLog::LogWarning("ClearFilesInDir failed, directory not exist. Dir is: " + dir);
        return 0;
    }
    // The paths are collected before anything is deleted, because what a directory iterator shows
    // of entries removed during the walk is unspecified.
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        entries.push_back(entry.path());
    for (const fs::path& entry : entries)
    {
        if (!IsFile(entry.string()))
            continue;
        std::error_code error;
        // An entry that has already gone returns false without an error and is passed over. The
        // first real error ends the loop and leaves the remaining files in place.
        if (!fs::remove(entry, error) && error)
        {
            Ostrel::EngineLog::LogWarning("Delete File Exception " + entry.string() +
                                          ",reason:" + error.message());
            break;
        }
    }
    return 0;
}

// Replaces an existing destination without asking. Wrong arguments raise an error, as they are
// read outside the try; whatever fails after that is logged and returned as false. The whole file
// is held in memory during the copy.
int GameLuaInterface::CopyFile(lua_State* L)
{
    const std::string source = CheckStringParam(L, "CopyFile", 1);
    const std::string destination = CheckStringParam(L, "CopyFile", 2);
    bool copied = false;
    try
    {
        if (!IsFile(source))
            Ostrel::EngineLog::LogWarning("source file is not exist when CopyFile.");
        else
        {
            const fs::path target = DevicePath(destination);
            CreateParentFolder(target);
            // The whole source first: a copy onto itself keeps its bytes.
            const std::optional<StreamingAssetHelper::Bytes> bytes =
                StreamingAssetHelper::TryReadAllBytes(source);
            if (!bytes)
                throw IOException("Could not read file \"" + source + "\"");
            WriteWholeFile(target, *bytes);
            copied = true;
        }
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning(std::string("Copy File Exception: ") + e.what());
    }
    LuaDLL::lua_pushboolean(L, copied);
    return 1;
}

int GameLuaInterface::MoveFile(lua_State* L)
{
    const std::string source = CheckStringParam(L, "MoveFile", 1);
    const std::string destination = CheckStringParam(L, "MoveFile", 2);
    // A missing third argument means no overwriting.
    const bool overwrite = LuaDLL::lua_gettop(L) >= 3 && LuaDLL::lua_toboolean(L, 3);
    bool moved = false;
    try
    {
        if (!IsFile(source))
            Ostrel::EngineLog::LogWarning("source file is not exist when MoveFile.");
        else
        {
            const fs::path target = DevicePath(destination);
            CreateParentFolder(target);
            // A directory at the destination does not count as an existing file. The rename then
            // fails on it, and the script gets false.
            const bool exists = IsFile(destination);
            if (exists && !overwrite)
                Ostrel::EngineLog::LogWarning("destination file already exists.");
            else
            {
                // Replacing a file by itself would delete it.
                if (exists && fs::equivalent(source, target))
                    throw IOException("the source and the destination are the same file");
                // Removed beforehand because the copy used across volumes does not replace a file.
                // From here the old destination is gone, so every check that may refuse the move
                // must come earlier.
                if (exists)
                    fs::remove(target);
                MoveFileAcross(source, target);
                moved = true;
            }
        }
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning(std::string("Move File Exception: ") + e.what());
    }
    LuaDLL::lua_pushboolean(L, moved);
    return 1;
}

// Returns two lists, folders then files, holding bare names without the directory part. Their
// order is whatever the file system yields. A missing directory gives two empty lists, just like
// an empty one.
int GameLuaInterface::ListDir(lua_State* L)
{
    const std::string dir = CheckStringParam(L, "ListDir", 1);
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (IsDirectory(dir))
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        {
            // With an error code, an entry whose type cannot be read lands among the files instead
            // of ending the listing with an exception.
            std::error_code error;
            (entry.is_directory(error) ? folders : files).push_back(entry.path().filename().string());
        }
    }
    PushNames(L, folders);
    PushNames(L, files);
    return 2;
}

// Unlike MoveFile, it neither creates the destination's parent folder nor copies across volumes;
// in both cases the rename fails and the script gets false. Moving a directory onto itself with
// overwrite set is refused too, since LiesWithin is also true for equal paths.
int GameLuaInterface::MoveDir(lua_State* L)
{
    const std::string source = CheckStringParam(L, "MoveDir", 1);
    const std::string destination = CheckStringParam(L, "MoveDir", 2);
    const bool overwrite = LuaDLL::lua_gettop(L) >= 3 && LuaDLL::lua_toboolean(L, 3);
    bool moved = false;
    try
    {
        if (!IsDirectory(source))
            Ostrel::EngineLog::LogWarning("source directory not exist.");
        else
        {
            const fs::path target = DevicePath(destination);
            const bool exists = IsDirectory(destination);
            if (exists && !overwrite)
                Ostrel::EngineLog::LogWarning("destination directory already exists.");
            else
            {
                // Deleting a destination that holds the source would delete
                // the source with it.
                if (exists && LiesWithin(source, target))
                    throw IOException("the source directory lies inside the destination directory");
                if (exists)
                    fs::remove_all(target);
                // A rename can replace only an empty directory, which is why an existing
                // destination is removed with its contents first.
                fs::rename(source, target);
                moved = true;
            }
        }
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning(std::string("Move Directory Exception: ") + e.what());
    }
    LuaDLL::lua_pushboolean(L, moved);
    return 1;
}

int GameLuaInterface::DeleteFile(lua_State* L)
{
    const fs::path path = DevicePath(RequireText(L, 1, "path"));
    if (path.empty())
        throw ArgumentException("path", "The path is empty.");
    // Needed because fs::remove would also delete an empty directory.
    if (fs::is_directory(path))
        throw IOException("Access to the path \"" + path.string() + "\" is denied: it is a directory.");
    std::error_code error;
    // A file that is already missing counts as deleted; other failures are raised to the script,
    // not logged as in MoveFile.
    if (!fs::remove(path, error) && error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("cannot delete file", path, error);
    return 0;
}

int GameLuaInterface::DeleteDirectory(lua_State* L)
{
    const fs::path path = DevicePath(RequireText(L, 1, "path"));
    const bool recursive = LuaDLL::lua_toboolean(L, 2);
    if (!IsDirectory(path.string()))
        throw IOException("Could not find a part of the path \"" + path.string() + "\".");
    if (recursive)
        fs::remove_all(path);
    else
        fs::remove(path);
    return 0;
}

// An empty file gives an empty string, so nil means only that reading failed.
int GameLuaInterface::ReadSystemFileAllContent(lua_State* L)
{
    const std::optional<StreamingAssetHelper::Bytes> bytes = ReadWholeFile(L);
    if (bytes)
        PushBytes(L, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    else
        LuaDLL::lua_pushnil(L);
    return 1;
}

int GameLuaInterface::ReadSystemFileAllContentBytes(lua_State* L)
{
    // Not const, so that the bytes can be moved into the ByteArray instead of copied.
    std::optional<StreamingAssetHelper::Bytes> bytes = ReadWholeFile(L);
    if (bytes)
        LuaStatic::AddSceneObject2Lua(L, std::make_shared<ByteArray>(std::move(*bytes)));
    else
        LuaDLL::lua_pushnil(L);
    return 1;
}

int GameLuaInterface::IsSystemFileExsit(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, IsFile(*LuaDLL::luaL_checkstring(L, 1)));
    return 1;
}

// Returns the access time as ticks of local time. A path that cannot be queried gets the 1601 time
// instead of an error.
int GameLuaInterface::GetFileLastAccessTime(lua_State* L)
{
    const fs::path path = DevicePath(RequireText(L, 1, "path"));
    if (path.empty())
        throw ArgumentException("path", "The path is empty.");
    struct stat info
    {
    };
    std::time_t seconds = kMissingFileTime;
    long nanoseconds = 0;
    if (stat(path.c_str(), &info) == 0)
    {
        seconds = info.st_atim.tv_sec;
        nanoseconds = info.st_atim.tv_nsec;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    // The offset is the one valid at that moment, daylight saving included. At UTC+1, 1.5 seconds
    // after the 1970 epoch gives (1 + 3600) * 10000000 + 5000000 + kEpochTicks =
    // 621356004015000000.
    const std::int64_t ticks = (static_cast<std::int64_t>(seconds) + local.tm_gmtoff) * kTicksPerSecond +
                               nanoseconds / 100 + kEpochTicks;
    // Present-day tick counts exceed what a double holds exactly: neighbouring values are 128
    // ticks, or 12.8 microseconds, apart.
    LuaDLL::lua_pushnumber(L, static_cast<double>(ticks));
    return 1;
}

// Expects whole seconds since 1970 in UTC, so a value from GetFileLastAccessTime cannot be passed
// back unconverted. A missing file is skipped silently.
int GameLuaInterface::SetFileLastAccessTime(lua_State* L)
{
    const std::string path = RequireText(L, 1, "path");
    const std::int64_t seconds = LuaDLL::lua_tolong(L, 2);
    if (!IsFile(path))
        return 0;
    // The second entry tells the system to leave the modification time unchanged.
    const timespec times[2] = {{static_cast<std::time_t>(seconds), 0}, {0, UTIME_OMIT}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Ostrel::EngineLog::LogWarning(std::strerror(errno));
    return 0;
}

int GameLuaInterface::GetDiskFreeSpace(lua_State* L)
{
    const int top = LuaDLL::lua_gettop(L);
    // The path is the last argument, whatever their number; without arguments it is empty.
    const std::string path = top > 0 ? ToText(L, top) : std::string();
    LuaDLL::lua_pushnumber(L, static_cast<double>(AFileWrapper::exp_af_GetDiskFreeSpace(path)));
    return 1;
}
