// ResourceManager: turns resource paths into loaded assets. One cache entry
// per bundle path; a bundle's dependencies load before its own assets; a
// request for a path that is loading joins the running load; depended
// counts keep what unfinished requests use; manual ids hold reference
// counts on the bundle instances of a resource and its dependencies. Every
// asynchronous request calls back exactly once, posted to the task queue at
// its priority. Main thread only.
//
// A dependency cycle in the bundle headers is cut: a nested request for an
// entry whose running load (directly or through its own pending
// dependencies) waits for the requesting entry calls back null at once.
//
// Memory goes back through the release routine on the task queue, one
// queued item per step; the keep lists protect bundles from the unloads by
// path. The release routine deletes an entry from the map only while the
// map still holds that entry, so a path loaded again after
// UnloadAllResources keeps its new entry; a bundle that opens for an entry a
// clear took out of the map is unloaded and that load ends without asset,
// so the path can load again.
#pragma once

#include "luabridge/LuaDLL.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Routine.h"
#include "resources/AssetCache.h"
#include "resources/ResLoadOptions.h"
#include "util/NullableString.h"
#include "util/StepRoutine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ResourceManager
{
public:
    using LoadFinished = std::function<void(int id, Ostrel::Object* asset)>;
    using AssetFinished = std::function<void(Ostrel::Object* asset)>;
    using AssetsFinished = std::function<void(const std::vector<Ostrel::Object*>& assets)>;

    enum class LogLevel : std::int32_t
    {
        Disable = 0,
        TopLevel = 1,
        Verbose = 2,
    };

    struct PathOverride
    {
        std::string originStart;
        std::string overrideStart;
    };

    // Paths.
    static std::string UnifyPath(std::string path);
    static std::string MakePatchedUnifiedPath(const std::string& unifiedPath);
    static std::string TryPatchUnifiedPath(const std::string& unifiedPath);
    static bool CheckBundleFileExist(const std::string& unifiedPath);
    static std::string ApplyPathOverride(const std::string& unifiedPath);
    static void AddPathOverride(const std::string& originPathStart, const std::string& overridePathStart);
    static void SetPatchPackageName(const std::string& patchPackageName);
    static const std::string& PatchPackageName() { return m_patchPackageName; }

    // Asynchronous loads; the callback is posted to the task queue.
    static int AsyncLoadResourceEx(const std::string& path, bool manually, const ResLoadOptions& loadOptions,
                                   LoadFinished onLoadFinish);
    static void AsyncLoadResource(const std::string& path, const ResLoadOptions& loadOptions,
                                  AssetFinished onLoadFinish);
    static int AsyncLoadResourceManually(const std::string& path, const ResLoadOptions& loadOptions,
                                         LoadFinished onLoadFinish);
    static void AsyncLoadResourceAndCleanUp(const std::string& path, const ResLoadOptions& loadOptions,
                                            AssetFinished onLoadFinish);
    static void AsyncLoadResourceWithoutCleanUp(const std::string& path, const ResLoadOptions& loadOptions,
                                                AssetFinished onLoadFinish);
    static int AsyncLoadResourceManuallyAndCleanUp(const std::string& path, const ResLoadOptions& loadOptions,
                                                   LoadFinished onLoadFinish);
    // Calls back once with every asset in path order (null where a load
    // failed); an empty list never calls back.
    static void AsyncLoadResource(const std::vector<std::string>& pathArr, const ResLoadOptions& loadOptions,
                                  AssetsFinished onLoadFinish);

    // Synchronous loads.
    static int LoadResourceEx(const std::string& path, bool manually, Ostrel::Object*& result,
                              bool& isSyncFinished);
    static Ostrel::Object* LoadResource(const std::string& path, bool& isSyncFinished);
    static int LoadResourceManually(const std::string& path, Ostrel::Object*& asset, bool& isSyncFinished);
    static Ostrel::Object* LoadResourceAndCleanUp(const std::string& path, bool& isSyncFinished);
    static int LoadResourceManuallyAndCleanUp(const std::string& path, Ostrel::Object*& asset,
                                              bool& isSyncFinished);

    // Ids.
    static void AsyncReleaseResourceManually(int manualResId);
    static int DuplicateResourceManually(int resId);
    static void ReleaseCopiableResourceManually(int manualResId);
    static bool IsResourceInCache(const std::string& path);

    // The cache.
    static Ostrel::Object* GetResourceInCache(const std::string& path, ResolveLevel resolveLevel,
                                              std::shared_ptr<AssetCache>& cache, std::int32_t& bundleId);
    // The entry for an exact key; null after the error "asset cache not
    // exist: " + path.
    static std::shared_ptr<AssetCache> RequireAssetCache(std::string_view path);
    // The entry for an exact key, or null, silently.
    static std::shared_ptr<AssetCache> FindAssetCache(std::string_view path);
    // Every entry, in the order they were made.
    static std::vector<std::shared_ptr<AssetCache>> AllAssetCaches();
    static std::int32_t GenUniqueId() { return m_nextUniqueId++; }
    // Releases, unloads and removals.
    // Unloads every bundle, clears every entry's assets and forgets every
    // entry, manual id and keep list; the release queues stay.
    static void UnloadAllResources();
    // Queues the exact cache key for the release routine's bundle unload.
    static void QueueUnloadCachedBundleRecursively(const std::string& path);
    // Posts the same unload, of the unified path, as an action.
    static void UnloadCachedBundleRecursively(const std::string& path);
    static void AddDonotReleaseResPath(const std::string& path);
    static void AddDonotReleaseBundlePath(const std::string& path);
    // Unloads the bundles of GC-mode entries whose main asset is gone.
    static void UnloadUsedAssetBundles();
    // The engine's unloading of unused assets, waited for.
    static Ostrel::Routine UnloadUnusedAssetsCoroutine();
    static bool RemoveAssetCache(const std::string& path);
    static bool RemoveSceneAssetCache(const std::string& path);
    // Destroys the object templates of every entry nothing depends on; the
    // number destroyed.
    static int ReleaseCopiableAssets();
    // Every entry and every later request in GC mode.
    static void ForceUseGC();
    // Keep rules of an entry.
    static bool ShouldKeepResCache(const AssetCache& cache);
    static bool ShouldKeepBundle(const AssetCache& cache);
    // The registered reset at a stop.
    static void ClearStaticState();

    // Listings.
    static std::string GetAllCachedBundles();
    static std::string GetAllBundlesWithStream();
    static std::string GetAllCachedAssets();
    static std::string GetAllLoadingResources();
    static std::string GetAllResources();
    static std::string GetAllManualResources(bool onlyInCache);
    static std::string GetAllUseGCResources(bool onlyInCache);
    // Throws std::out_of_range for a path without entry.
    static std::string GetUseGCDependencies(const std::string& path);
    // Throws std::out_of_range for an id whose items GC mode discarded.
    static std::string GetResInfoById(int resId);
    static std::string SearchInstanceID(int instanceID);
    // The caller owns the bundle.
    static Ostrel::AssetBundle* LoadAssetBundleRaw(const std::string& path);
    // Lua: two tables, by path and bundle id, and by manual id.
    static int GetAllManualResInfoForLua(lua_State* L);

    // Manual ids holding or loading.
    static int ManualResourceCount();
    // The instance a completed manual id holds; its cache is null for none.
    static ManualResIndex TopResIndex(int manualResId);
    // Instances whose reference count fell to 0, oldest first.
    static const std::deque<ManualResIndex>& ManuallyReleaseQueue()
    {
        return Instance().m_manuallyReleaseCacheQueue;
    }

    static bool DoDeleteUnusedAssetCache() { return m_DoDeleteUnusedAssetCache; }
    static void SetDoDeleteUnusedAssetCache(bool value) { m_DoDeleteUnusedAssetCache = value; }
    static std::int32_t LargePrefabBundleSize() { return m_LargePrefabBundleSize; }
    static void SetLargePrefabBundleSize(std::int32_t value) { m_LargePrefabBundleSize = value; }
    static std::int32_t LargeMergedPrefabBundleFileSize() { return m_LargeMergedPrefabBundleFileSize; }
    static void SetLargeMergedPrefabBundleFileSize(std::int32_t value)
    {
        m_LargeMergedPrefabBundleFileSize = value;
    }

    // The resource log.
    static void SetLogLevel(LogLevel level);
    static LogLevel GetLogLevel() { return m_logLevel; }
    // Switches stored for the scripts; the manager reads none of them.
    static bool LogBeforeLoadAssetsEnabled() { return m_logBeforeLoadAssetsEnabled; }
    static void SetLogBeforeLoadAssetsEnabled(bool value) { m_logBeforeLoadAssetsEnabled = value; }
    static bool LogAfterLoadAssetsEnabled() { return m_logAfterLoadAssetsEnabled; }
    static void SetLogAfterLoadAssetsEnabled(bool value) { m_logAfterLoadAssetsEnabled = value; }
    static bool LogBeforeUnloadAssetsEnabled() { return m_logBeforeUnloadAssetsEnabled; }
    static void SetLogBeforeUnloadAssetsEnabled(bool value) { m_logBeforeUnloadAssetsEnabled = value; }
    static bool LogAfterUnloadAssetsEnabled() { return m_logAfterUnloadAssetsEnabled; }
    static void SetLogAfterUnloadAssetsEnabled(bool value) { m_logAfterUnloadAssetsEnabled = value; }
    static bool LogAfterFxLoadEnabled() { return m_logAfterFxLoadEnabled; }
    static void SetLogAfterFxLoadEnabled(bool value) { m_logAfterFxLoadEnabled = value; }
    static void EnableLogPrint(bool enable) { m_bPrintLog = enable; }
    static std::string GetLog();
    // Appends "F{frame}, T{seconds}: {text}"; the callers check the level.
    static void Log(const std::string& str);
    static void LogCreateFromMemoryImmediateBegin();
    static void LogCreateFromMemoryImmediateEnd(const std::string& path);

private:
    struct TopRequest;
    struct Delivery;
    struct Posted;
    class CacheMap;

    // What one step of the release routine did.
    enum class ReleaseStep
    {
        Gone,
        Empty,
        Wait,
        Skipped,
        Done,
    };

    ResourceManager();
    static ResourceManager& Instance();

    // The release routine of the manager it was made for; it ends when that
    // manager is dropped.
    static StepRoutine ReleaseResourceCoroutine(std::weak_ptr<ResourceManager> owner);
    static ReleaseStep RunReleaseStep(const std::weak_ptr<ResourceManager>& owner, int phase);
    void ReleaseQueuedIndex(const ManualResIndex& index);
    void ReleaseCopiableManualResRecursively(const ManualResIndex& index);
    void UnloadCachedBundleRecursivelyInner(std::string_view path);
    void DeleteEntry(const std::shared_ptr<AssetCache>& cache);
    static std::string ListEntries(const std::function<bool(const AssetCache&)>& listed);
    void AppendResInfo(const ManualResIndex& index, std::string& text);
    void AppendUseGCDependencies(const AssetCache& cache, std::string& text);

    static std::string NormalisePath(const std::string& path);
    static std::string TimeText();
    static bool IsLogging(LogLevel level) { return m_logLevel >= level; }

    // The load road.
    int LoadResourceInternal(bool bAsync, bool manually, const std::string& path,
                             const ResLoadOptions& loadOptions, ResolveLevel resolveLevel,
                             LoadFinished onLoadFinish);
    void LoadOrResolveResourceRaw(bool bAsync, TopRequest* top, std::string_view path,
                                  const ResLoadOptions& loadOptions, ResolveLevel resolveLevel,
                                  AssetCache::AssetCallback onLoadFinish, int dependLevel,
                                  AssetCache* parent);
    void LoadOrResolveResourceInternal(bool bAsync, TopRequest* top, std::string_view path,
                                       const ResLoadOptions& loadOptions, ResolveLevel resolveLevel,
                                       AssetCache::AssetCallback onLoadFinish, int dependLevel,
                                       AssetCache* parent);
    bool IsCycle(std::string_view path, const AssetCache& parent);
    bool WaitsFor(const AssetCache& entry, const AssetCache& target, std::vector<const AssetCache*>& seen);
    std::shared_ptr<AssetCache> MakeEntry(std::string_view path);
    void OnBundleOpened(const std::shared_ptr<AssetCache>& cache, TopRequest* top, bool bAsync,
                        const ResLoadOptions& loadOptions, int dependLevel, Ostrel::AssetBundle* bundle,
                        std::shared_ptr<KTAssetBundleHeader> header, BundleFileInfo fileInfo);
    void OnBundleReady(const std::shared_ptr<AssetCache>& cache, TopRequest* top, Ostrel::AssetBundle* bundle,
                       std::shared_ptr<KTAssetBundleHeader> header, bool isNew, bool asyncAsset, bool bAsync,
                       const ResLoadOptions& loadOptions, int dependLevel);
    void LoadAssets(const std::shared_ptr<AssetCache>& cache, bool isNew, bool asyncAsset,
                    const ResLoadOptions& loadOptions);
    static StepRoutine AsyncLoadAsset(Ostrel::Handle<Ostrel::AssetBundle> bundle,
                                      std::shared_ptr<AssetCache> cache);
    void OnAssetsLoaded(const std::shared_ptr<AssetCache>& cache, const std::vector<Ostrel::Object*>* assets);
    void FinishCacheLoading(const std::shared_ptr<AssetCache>& cache, Ostrel::Object* asset);
    void CountInDependencies(AssetCache& cache, TopRequest* top);
    void TopLevelComplete(TopRequest* top, Ostrel::Object* asset);
    void SetUseGCRecursively(AssetCache& cache);
    static void DecDependedLoadingCount(AssetCache& cache);
    static void ProtectedOnLoadFinish(const KTString& path, const AssetCache::AssetCallback& callback,
                                      Ostrel::Object* asset);
    static void ProtectedOnLoadFinish(const KTString& path, const LoadFinished& callback, int resId,
                                      Ostrel::Object* asset);

    // Manual ids.
    void IdCompletion(int id, Ostrel::Object* asset, const LoadFinished& onLoadFinish);
    void RecordTopManualRes(int id, const std::shared_ptr<AssetCache>& cache);
    std::int32_t RecordAndAddRefManualResRecursivelyInner(const std::shared_ptr<AssetCache>& cache);
    void AddRefTree(const ManualResIndex& index);
    void UnrefTree(const ManualResIndex& index);
    void CloneTopManualRes(int newId, const ManualResIndex& index);
    void AsyncReleaseResourceManuallyRaw(int id);
    void AddTopRow(int id, const ManualResIndex& index);
    void SetLoadingFlag(int id, bool released);

    TopRequest* AcquireTop();
    void ReleaseTop(TopRequest* top);
    static LoadFinished MakeDelivery(const std::string& path, const ResLoadOptions& loadOptions,
                                     LoadFinished onLoadFinish);

    std::unique_ptr<CacheMap> m_assetCacheMap;
    std::map<std::int32_t, ManualResIndex> m_resIdToTopResIndexMap;
    std::map<std::int32_t, bool> m_loadingResIdToReleaseFlagMap;
    std::deque<ManualResIndex> m_manuallyReleaseCacheQueue;
    std::deque<std::int32_t> m_releaseCopiableManualResRecursivelyQueue;
    std::deque<std::string> m_unloadCachedBundleQueue;
    std::unordered_map<std::string, bool> m_FileExistMap;
    std::set<std::string, std::less<>> m_donotReleaseResPathSet;
    std::vector<AssetArray> m_donotReleaseAssetHolder;
    std::set<std::string, std::less<>> m_donotReleaseBundlePathSet;
    bool m_forceUseGC = false;

    // Spare nodes of the two id maps, so that a row costs no allocation.
    std::vector<std::map<std::int32_t, ManualResIndex>::node_type> m_spareTopRows;
    std::vector<std::map<std::int32_t, bool>::node_type> m_spareLoadingRows;
    // Pooled top-level requests; the walk stacks of the recursive steps.
    std::deque<TopRequest> m_topRequests;
    std::vector<TopRequest*> m_freeTopRequests;
    std::vector<const AssetCache*> m_walkStack;

    static inline std::shared_ptr<ResourceManager> m_instance;
    static inline bool m_DoDeleteUnusedAssetCache = true;
    static inline std::int32_t m_LargePrefabBundleSize = 2147483647;
    static inline std::int32_t m_LargeMergedPrefabBundleFileSize = 2147483647;
    static inline std::vector<PathOverride> m_pathOverrides;
    static inline std::string m_patchPackageName;
    static inline std::vector<ManualResIndex> s_ManualResource_buffer;
    static inline std::int32_t m_nextUniqueId = 1;

    static inline LogLevel m_logLevel = LogLevel::Disable;
    static inline bool m_bPrintLog = false;
    static inline std::vector<std::string> m_logBuffer;
    static inline float m_totalAsyncLoadTime = 0.0f;
    static inline float m_totalLoadTime = 0.0f;
    static inline float m_totalCreateFromMemoryImmediateEndTime = 0.0f;
    static inline float m_createFromMemoryImmediateBeginTime = 0.0f;
    static inline bool m_logBeforeLoadAssetsEnabled = false;
    static inline bool m_logAfterLoadAssetsEnabled = false;
    static inline bool m_logBeforeUnloadAssetsEnabled = false;
    static inline bool m_logAfterUnloadAssetsEnabled = false;
    static inline bool m_logAfterFxLoadEnabled = false;
};
