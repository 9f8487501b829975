// FileMd5ForLua: a file digest that a script starts: the file's MD5 is
// computed on the file job pool, and the script's callback gets (digest,
// error text) on the main thread afterwards.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/LuaRegistryRef.h"

#include <memory>
#include <string>

class FileMd5ForLua : public HostObject
{
public:
    // Main thread: queues the digest of filePath and returns its object at
    // once.
    static std::shared_ptr<FileMd5ForLua> Start(const std::string& filePath,
                                                const std::shared_ptr<LuaRegistryRef>& onFinish);

    const HostType& GetHostType() const override;

private:
    // Pool thread: the digest and the hand-over of its result.
    void AsyncRunner();

    std::string m_filePath;
    std::shared_ptr<LuaRegistryRef> m_luaOnFinishCallback;
};

KT_HOST_TYPE(FileMd5ForLua);
