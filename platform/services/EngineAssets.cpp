// The stand-in unload of unreferenced assets.
#include "platform/services/EngineAssets.h"

#include "platform/engine/Assets.h"
#include "platform/services/ServiceRecorder.h"

// Records the request first, then returns the engine's own operation, so callers can follow its
// progress.
std::shared_ptr<Ostrel::AsyncOperation> EngineAssets::UnloadUnusedAssets()
{
    ServiceRecorder::Record("EngineAssets", "UnloadUnusedAssets");
    return Ostrel::UnloadUnusedAssets();
}
