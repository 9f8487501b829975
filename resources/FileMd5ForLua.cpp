// The scripts' background file digest.
#include "resources/FileMd5ForLua.h"

#include "luabridge/LuaBind.h"
#include "resources/FileJobCallback.h"
#include "resources/FileJobPool.h"
#include "resources/MD5Helper.h"

#include <exception>

// Computes a file's MD5 on the job pool and passes the digest or an error text to a script's
// callback. Start fills in the object before posting the job, and the shared pointer in the lambda
// keeps it alive until AsyncRunner ends, even if the script lets go of it.
std::shared_ptr<FileMd5ForLua> FileMd5ForLua::Start(const std::string& filePath,
                                                    const std::shared_ptr<LuaRegistryRef>& onFinish)
{
    auto job = std::make_shared<FileMd5ForLua>();
    job->m_filePath = filePath;
    job->m_luaOnFinishCallback = FileJobCallback::Own(onFinish);
    FileJobPool::Post([job] { job->AsyncRunner(); });
    return job;
}

void FileMd5ForLua::AsyncRunner()
{
    std::string digest;
    std::string errorText;
    try
    {
        digest = MD5Helper::CalcFileMD5(m_filePath);
    }
    catch (const std::exception& e)
    {
        errorText = e.what();
    }
    // One of the two texts is empty: errorText after success, digest after an exception.
    FileJobCallback::Post(std::move(m_luaOnFinishCallback), std::move(digest), std::move(errorText));
}

const HostType& FileMd5ForLua::GetHostType() const
{
    return TypeOf<FileMd5ForLua>();
}

KT_BIND_CLASS(FileMd5ForLua, HostObject, "FileMd5ForLua", true,
              LuaBind::StaticMethod<&FileMd5ForLua::Start>("Start"));
