// StreamingAssetHelper: reads files that ship in the application's streaming
// assets (configuration read before the packages are mounted), from an
// override folder on disk when one is set and holds the file, else from the
// packaged streaming assets through the engine's local-file request; and the
// copy of a folder of the application package to disk through the Android
// platform class. The reads may run on any thread that may block; the
// override folder is set once by the start-up.
#pragma once

#include "luabridge/HostType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class StreamingAssetHelper
{
public:
    using Bytes = std::vector<std::uint8_t>;

    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~StreamingAssetHelper() = default;

    // Sets the override folder to debugBaseDir joined with "streamingassets".
    static void SetDebugBaseDir(const std::string& debugBaseDir);
    // The override folder; empty while none is set.
    static const std::string& DebugDir() { return m_debugDir; }
    // Forgets the override folder.
    static void ClearDebugBaseDir() { m_debugDir.clear(); }

    // The packaged streaming-assets location joined with subPath.
    static std::string MakePath(const std::string& subPath);
    // The whole file from the file system; none when it cannot be read.
    static std::optional<Bytes> TryReadAllBytes(const std::string& filePath);
    // The override copy of filePath when the override folder holds a regular
    // file of that name (none when it cannot be read: the packaged copy is
    // then not tried), else the packaged file through the engine's
    // local-file request, waited for; none when that fails.
    static std::optional<Bytes> ReadFileBytes(const std::string& filePath);
    // ReadFileBytes as text (UTF-8, malformed sequences replaced, a leading
    // byte order mark dropped); none when no bytes could be read.
    static std::optional<std::string> ReadFileText(const std::string& filePath);
    // The file that ReadFileBytes reads for relativePath: the override copy
    // when there is one, else MakePath(relativePath), existing or not.
    static std::string FilePath(const std::string& relativePath);

    // Copies the folder sourceDir of the application package to destDir
    // through the static method "execute" of the Android class
    // "com.tesq.copyassetdirectory.CopyAssetDirectory", with the current
    // activity and title; logs each step and returns true.
    static bool CopyAssetDirectory(const std::string& sourceDir, const std::string& destDir,
                                   const std::string& title);
    // CopyAssetDirectory on the main thread, from a worker thread that waits
    // for it (MainThreadTask::RunUntilFinish; on the main thread it runs at
    // once); true when it ran, false when the wait ended without it.
    static bool CopyAssetDirectoryInThread(const std::string& sourceDir, const std::string& destDir,
                                           const std::string& title);

private:
    static inline std::string m_debugDir;
};

KT_HOST_TYPE(StreamingAssetHelper);
