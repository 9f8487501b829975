// EngineAssets: the engine's unload of the assets that nothing references any
// more. The stand-in holds no assets: it records the request (service
// "EngineAssets") and gives an operation that is already done.
#pragma once

#include "platform/engine/AsyncOperation.h"

#include <memory>

class EngineAssets
{
public:
    static std::shared_ptr<Ostrel::AsyncOperation> UnloadUnusedAssets();
};
