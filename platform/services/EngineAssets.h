// EngineAssets: the engine's unload of the assets that nothing references any
// more: recorded (service "EngineAssets") and handed to the engine, whose
// operation is done at the next frame's start.
#pragma once

#include "platform/engine/AsyncOperation.h"

#include <memory>

class EngineAssets
{
public:
    static std::shared_ptr<Ostrel::AsyncOperation> UnloadUnusedAssets();
};
