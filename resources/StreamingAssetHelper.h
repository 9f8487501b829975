// StreamingAssetHelper: reads small text files of the streaming assets, from
// an override folder on disk when one is set and holds the file, else from
// the application's packaged streaming assets. Main thread only.
#pragma once

#include "luabridge/HostType.h"

#include <optional>
#include <string>

class StreamingAssetHelper
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~StreamingAssetHelper() = default;

    // The file's text (UTF-8, malformed sequences replaced, a leading byte
    // order mark dropped), or none. A file found under the override folder
    // that cannot be read gives none without trying the packaged copy.
    static std::optional<std::string> ReadFileText(const std::string& relativePath);
    // The file that ReadFileText reads for relativePath: the override copy
    // when the override folder holds a regular file of that name, else the
    // packaged one (whether or not it exists).
    static std::string FilePath(const std::string& relativePath);

    // Sets the override folder to dir joined with "streamingassets".
    static void SetDebugBaseDir(const std::string& dir);
    // The override folder; empty while none is set.
    static const std::string& DebugDir() { return m_debugDir; }
    // Forgets the override folder.
    static void ClearDebugBaseDir() { m_debugDir.clear(); }

private:
    static inline std::string m_debugDir;
};

KT_HOST_TYPE(StreamingAssetHelper);
