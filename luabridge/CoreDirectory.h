// Core::Directory and Core::WaitHandle: two static and abstract classes of
// the base library as scripts reach them. Directory is the file system's
// folders ("Core.Directory"); the paths a script gives are used as given.
// WaitHandle ("Core.WaitHandle") is the base of the objects a thread waits
// on; no host function hands one to a script, so Lua sees the type only.
#pragma once

#include "luabridge/HostObject.h"

#include <string>
#include <vector>

namespace Core
{

class Directory
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~Directory() = default;

    // Whether path names a folder (false for a file or nothing).
    static bool Exists(const std::string& path);
    // Makes the folder and any missing folder above it; an existing folder
    // is kept. Throws std::runtime_error when a file stands in the way.
    static void CreateDirectory(const std::string& path);
    // Removes the empty folder; throws std::runtime_error for a missing or
    // non-empty one.
    static void Delete(const std::string& path);
    // With recursive, removes the folder with everything in it.
    static void Delete(const std::string& path, bool recursive);
    // The paths of the files (or folders) right inside path, sorted by
    // name; throws std::runtime_error for a missing folder.
    static std::vector<std::string> GetFiles(const std::string& path);
    static std::vector<std::string> GetDirectories(const std::string& path);
};

class WaitHandle : public HostObject
{
public:
    const HostType& GetHostType() const override;

protected:
    WaitHandle() = default;
};

} // namespace Core

KT_HOST_TYPE(Core::Directory);
KT_HOST_TYPE(Core::WaitHandle);
