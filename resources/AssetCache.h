// The resource manager's entry per bundle path (AssetCache), a bundle
// instance of an entry (ManualResIndex) and the manual reference item of an
// instance (ManualResItem). An entry holds its main asset weakly and its
// asset array strongly while requests depend on it or a manual item holds
// it; in GC mode only the weak reference and the engine's collection of
// unused assets keep its assets. Main thread only.
#pragma once

#include "platform/engine/AssetBundle.h"
#include "resources/BundleFileInfo.h"
#include "resources/KTAssetBundleHeader.h"
#include "util/NullableString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AssetCache;

// An entry's asset array; none (null) and empty are told apart.
using AssetArray = std::shared_ptr<const std::vector<Ostrel::AssetRef>>;

enum class ResolveLevel : std::int32_t
{
    None = 0,
    Children = 1,
    All = 2,
};

struct ManualResIndex
{
    std::shared_ptr<AssetCache> assetCache;
    std::int32_t bundleId = 0;
};

struct ManualResItem
{
    std::int32_t refCount = 0;
    AssetArray assets;
    std::vector<ManualResIndex> depResIndices;
};

class AssetCache
{
public:
    using AssetCallback = std::function<void(Ostrel::Object* asset)>;
    // A callback waiting for the running load, with the request it serves.
    struct Waiter
    {
        AssetCallback callback;
        void* request = nullptr;
        bool joined = false;
    };

    bool removed = false;
    KTString path;
    Ostrel::Handle<Ostrel::Object> asset;
    AssetArray assetsRef;
    Ostrel::Handle<Ostrel::AssetBundle> assetBundle;
    std::shared_ptr<KTAssetBundleHeader> assetDepends;
    std::int32_t recursiveSize = 0;
    BundleFileInfo bundleFileInfo;
    std::int32_t lastAssetBunbleId = 0;
    // Keyed by bundle-instance id; ids only grow, so key order is the order
    // in which the items were made. Null until first needed and in GC mode.
    std::unique_ptr<std::map<std::int32_t, ManualResItem>> bundleIdToResItemMap;
    bool bLoading = false;
    std::int32_t concurrentLoadingCount = 0;
    std::vector<Waiter> onLoadFinish;
    std::int32_t dependedLoadingCount = 0;
    bool useGC = false;
    // While the running load resolves dependencies: the entries it waits
    // for, one per outstanding dependency request.
    std::vector<AssetCache*> pendingDeps;

    // The main asset and its bundle-instance id (0 for none or the weak one).
    std::int32_t GetCachedAsset(Ostrel::Object*& retAsset) const;
    // Null and 0 while loading; else GetCachedAsset.
    std::int32_t GetCachedAssetIfReady(Ostrel::Object*& retAsset) const;
    Ostrel::Object* GetCurrentAsset(bool requireManually) const;
    // The item of an instance, or null.
    ManualResItem* FindItem(std::int32_t bundleId) const;
    void SetAssets(const std::vector<Ostrel::Object*>* assets);
    // The bundle attached, a fresh instance id drawn from newId when it
    // differs from the one attached (the old one unloaded first).
    void OnAssetBundleLoaded(Ostrel::AssetBundle* bundle, std::int32_t (*newId)());
    void UnloadAssetBundle();
    void Unload();
    // GC mode: every item's assets dropped, the item map discarded.
    void SetUseGC();
    // Gives back an instance whose reference count fell to 0: its item
    // removed, its assets destroyed at once and, when it is the current
    // instance, the bundle unloaded. Nothing in GC mode, for an item
    // referenced again, or for the current instance while requests depend
    // on the entry.
    void ReleaseResource(std::int32_t bundleId);
    // Not in GC mode, no item left and no request depending on it.
    bool IsFree() const;
    // Destroys the object templates of an instance that exactly one
    // reference holds; the number destroyed.
    int ReleaseCopiableAssetsByUniqueRef(std::int32_t bundleId);
    // Destroys the object templates of an asset array; the number destroyed.
    static int DestroyObjectTemplates(const AssetArray& assets);

private:
    AssetArray AddImplicitAssets(const std::vector<Ostrel::Object*>& assets) const;
};
