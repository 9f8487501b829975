// ResourceLoader: the resource loader. Only what the start-up and the game
// stop touch is here so far: the immediate-creation threshold and the set of
// the engine's asset-bundle creation requests still pending. The loader and
// its worker thread come with the resource work.
#pragma once

#include "platform/engine/AsyncOperation.h"

#include <cstdint>
#include <memory>
#include <set>

// The engine's creation of one asset bundle: done once the bundle exists.
class AssetBundleCreateRequest : public Ostrel::AsyncOperation
{
public:
    // The created bundle still exists.
    bool HasBundle() const { return IsDone() && !m_unloaded; }
    // Unloads the bundle (with every asset loaded from it when asked).
    void UnloadBundle(bool /*unloadAllLoadedObjects*/) { m_unloaded = true; }

private:
    bool m_unloaded = false;
};

class ResourceLoader
{
public:
    using BundleRequestSet = std::set<std::shared_ptr<AssetBundleCreateRequest>>;

    // Bytes: a bundle whose stream is shorter is created at once by a
    // task-queue action.
    static inline std::int32_t m_CreateImmidiateThreshold = 0;

    // Hands the pending requests over and starts a new empty set.
    static BundleRequestSet LoadingBundleReqSet();
    // A request the loader waits for.
    static void AddLoadingBundleReq(std::shared_ptr<AssetBundleCreateRequest> request);

private:
    static inline BundleRequestSet s_loadingBundleReqSet;
};
