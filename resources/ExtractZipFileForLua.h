// ExtractZipFileForLua: a zip extraction that a script starts: the archive
// is extracted by the native entry on the file job pool, and the script's
// callback gets (success, error text) on the main thread afterwards.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/LuaRegistryRef.h"

#include <memory>
#include <string>

class ExtractZipFileForLua : public HostObject
{
public:
    // The callback's text when the native extraction refuses or fails.
    static constexpr const char* NativeFailureText = "exp_extractZipFile failed";

    // Main thread: queues the extraction of zipFilePath into localDir and
    // returns its object at once.
    static std::shared_ptr<ExtractZipFileForLua> Start(const std::string& zipFilePath,
                                                       const std::string& localDir,
                                                       const std::shared_ptr<LuaRegistryRef>& onFinish);

    const HostType& GetHostType() const override;

private:
    // Pool thread: the extraction and the hand-over of its result.
    void AsyncRunner();

    std::string m_zipFilePath;
    std::string m_localDir;
    std::shared_ptr<LuaRegistryRef> m_luaOnFinishCallback;
};

KT_HOST_TYPE(ExtractZipFileForLua);
