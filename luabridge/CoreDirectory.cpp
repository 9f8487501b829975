// The base library's folder functions over std::filesystem, and the wait
// handle's descriptor.
#include "luabridge/CoreDirectory.h"

#include "luabridge/LuaBind.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace Core
{

namespace
{

// Throws in every case, and [[noreturn]] tells the compiler so. The message is the text, the
// quoted path and the system's reason, such as "Could not list 'data': Permission denied".
[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::error_code& error)
{
    throw std::runtime_error(what + " '" + path + "': " + error.message());
}

// The entries right inside path that are folders (or are not).
std::vector<std::string> Entries(const std::string& path, bool folders)
{
    std::error_code error;
    // A path that names a file fails here just like a missing one, with the same message.
    if (!fs::is_directory(path, error))
        Fail("Could not find a part of the path", path,
             std::make_error_code(std::errc::no_such_file_or_directory));
    std::vector<std::string> found;
    // increment(error) reports a failure through error where ++ would throw. The condition tests
    // error first, so a failed open or step ends the loop.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    {
        // Each entry has its own error code, so one unreadable entry does not end the listing. Its
        // kind then counts as "not a folder": a broken link appears among the files.
        std::error_code kindError;
        if (it->is_directory(kindError) == folders)
            found.push_back(it->path().string());
    }
    // Without this check a listing that broke off halfway would be returned as if it were
    // complete.
    if (error)
        Fail("Could not list", path, error);
    // Directory iteration has no set order. The sort compares characters, not numbers, so "a10"
    // comes before "a2".
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// The error-code overload turns a failed lookup into false instead of an exception.
bool Directory::Exists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

void Directory::CreateDirectory(const std::string& path)
{
    std::error_code error;
    // The return value only tells whether something was created, so it is ignored: an existing
    // folder is no failure.
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path))
        Fail("Could not create the folder", path,
             error ? error : std::make_error_code(std::errc::file_exists));
}

void Directory::Delete(const std::string& path)
{
    Delete(path, false);
}

void Directory::Delete(const std::string& path, bool recursive)
{
    std::error_code error;
    // symlink_status does not follow a link, so a link to a folder is refused here rather than
    // deleted.
    if (!fs::is_directory(fs::symlink_status(path, error)))
        Fail("Could not find the folder", path, std::make_error_code(std::errc::no_such_file_or_directory));
    // remove reports an error for a folder that still has entries, which becomes the exception
    // below.
    if (recursive)
        fs::remove_all(path, error);
    else
        fs::remove(path, error);
    if (error)
        Fail("Could not delete the folder", path, error);
}

std::vector<std::string> Directory::GetFiles(const std::string& path)
{
    return Entries(path, false);
}

std::vector<std::string> Directory::GetDirectories(const std::string& path)
{
    return Entries(path, true);
}

const HostType& WaitHandle::GetHostType() const
{
    return TypeOf<WaitHandle>();
}

} // namespace Core

// Delete is overloaded, so a cast must pick each form; both are bound under one Lua name.
KT_BIND_CLASS(
    Core::Directory, HostObject, "Core.Directory", true,
    LuaBind::StaticMethod<&Core::Directory::Exists>("Exists"),
    LuaBind::StaticMethod<&Core::Directory::CreateDirectory>("CreateDirectory"),
    LuaBind::StaticMethod<static_cast<void (*)(const std::string&)>(&Core::Directory::Delete)>("Delete"),
    LuaBind::StaticMethod<static_cast<void (*)(const std::string&, bool)>(&Core::Directory::Delete)>(
        "Delete"),
    LuaBind::StaticMethod<&Core::Directory::GetFiles>("GetFiles"),
    LuaBind::StaticMethod<&Core::Directory::GetDirectories>("GetDirectories"));
KT_BIND_CLASS(Core::WaitHandle, HostObject, "Core.WaitHandle", true);
