// The scripts' background zip extraction.
#include "resources/ExtractZipFileForLua.h"

#include "luabridge/LuaBind.h"
#include "platform/native/ZipExtractExports.h"
#include "resources/FileJobCallback.h"
#include "resources/FileJobPool.h"

#include <exception>

// Runs a zip extraction on a pool thread and reports the outcome to a Lua callback. Start takes
// its own reference to the callback on the main thread, then queues the work; the queued lambda
// holds the job, so it lives on even if the script drops the returned object.
std::shared_ptr<ExtractZipFileForLua>
ExtractZipFileForLua::Start(const std::string& zipFilePath, const std::string& localDir,
                            const std::shared_ptr<LuaRegistryRef>& onFinish)
{
    auto job = std::make_shared<ExtractZipFileForLua>();
    job->m_zipFilePath = zipFilePath;
    job->m_localDir = localDir;
    job->m_luaOnFinishCallback = FileJobCallback::Own(onFinish);
    FileJobPool::Post([job] { job->AsyncRunner(); });
    return job;
}

void ExtractZipFileForLua::AsyncRunner()
{
    bool success = false;
    std::string errorText;
    // An exception becomes the error text, so the callback is still posted and nothing escapes
    // into the pool thread.
    try
    {
        success = exp_extractZipFile(m_zipFilePath.c_str(), m_localDir.c_str()) != 0;
        if (!success)
            errorText = NativeFailureText;
    }
    catch (const std::exception& e)
    {
        errorText = e.what();
    }
    FileJobCallback::Post(std::move(m_luaOnFinishCallback), success, std::move(errorText));
}

const HostType& ExtractZipFileForLua::GetHostType() const
{
    return TypeOf<ExtractZipFileForLua>();
}

KT_BIND_CLASS(ExtractZipFileForLua, HostObject, "ExtractZipFileForLua", true,
              LuaBind::StaticMethod<&ExtractZipFileForLua::Start>("Start"));
