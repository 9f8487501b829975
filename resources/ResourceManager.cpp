// The resource manager's paths, cache entries and load road: entering a
// load (join, hit or start), the bundle opened, its dependencies, its
// assets, the end of a load and the top-level completion.
#include "resources/ResourceManager.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "resources/AFileWrapper.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManagerCacheMap.h"
#include "resources/ResourceText.h"
#include "util/StringCacheByChars.h"
#include "util/StringUtility.h"
#include "util/TaskQueue.h"

#include <algorithm>
#include <stdexcept>

// One top-level request: its manual id, what its entries were counted up by,
// and the continuation of its completion.
struct ResourceManager::TopRequest
{
    // 0 marks a request without a manual id; its entries are then marked with SetUseGC at
    // completion.
    std::int32_t manualResId = 0;
    // The key of the requested entry, set at depth 0 and used to find it again at completion.
    KTString path;
    // Holds one element for each increment of an entry's dependedLoadingCount, so an entry may
    // stand here several times; completion takes one off for each.
    std::vector<std::shared_ptr<AssetCache>> counted;
    LoadFinished onLoadFinish;
};

ResourceManager::ResourceManager() : m_assetCacheMap(std::make_unique<CacheMap>()) {}

ResourceManager& ResourceManager::Instance()
{
    if (!m_instance)
    {
        m_instance = std::shared_ptr<ResourceManager>(new ResourceManager());
        TaskQueue::Instance().ScheduleCoroutine(ReleaseResourceCoroutine(m_instance));
    }
    return *m_instance;
}

std::string ResourceManager::TimeText()
{
    return ResourceText::Number(Ostrel::Time::RealtimeSinceStartup());
}

std::string ResourceManager::UnifyPath(std::string path)
{
    return StringUtility::UnifyPath(std::move(path));
}

std::string ResourceManager::MakePatchedUnifiedPath(const std::string& unifiedPath)
{
    // The prefix test keeps the package name from being added twice: with "p1", "a/b" becomes
    // "p1/a/b", which then stays as it is.
    if (m_patchPackageName.empty() || unifiedPath.starts_with(m_patchPackageName))
        return unifiedPath;
    return m_patchPackageName + "/" + unifiedPath;
}

std::string ResourceManager::TryPatchUnifiedPath(const std::string& unifiedPath)
{
    if (m_patchPackageName.empty())
        return unifiedPath;
    std::string patched = MakePatchedUnifiedPath(unifiedPath);
    // A patched path is taken just when its file exists, so a package can replace single files and
    // leave the rest to the base path.
    if (patched != unifiedPath && CheckBundleFileExist(patched))
        return patched;
    return unifiedPath;
}

// Both outcomes are remembered, so a file that appears or goes away later is not noticed while its
// record stays in the map.
bool ResourceManager::CheckBundleFileExist(const std::string& unifiedPath)
{
    auto& exists = Instance().m_FileExistMap;
    const auto found = exists.find(unifiedPath);
    if (found != exists.end())
        return found->second;
    const bool exist = AFileWrapper::exp_af_IsFileExist(unifiedPath);
    exists.emplace(unifiedPath, exist);
    return exist;
}

std::string ResourceManager::ApplyPathOverride(const std::string& unifiedPath)
{
    // Entries are tried in the order they were added and the first match wins, so an earlier short
    // prefix hides a later longer one. With "res/" replaced by "alt/", "res/a" becomes "alt/a",
    // which is not matched again.
    for (const PathOverride& entry : m_pathOverrides)
    {
        if (unifiedPath.starts_with(entry.originStart))
            return entry.overrideStart + unifiedPath.substr(entry.originStart.size());
    }
    return unifiedPath;
}

void ResourceManager::AddPathOverride(const std::string& originPathStart,
                                      const std::string& overridePathStart)
{
    m_pathOverrides.push_back({originPathStart, overridePathStart});
}

void ResourceManager::SetPatchPackageName(const std::string& patchPackageName)
{
    m_patchPackageName = StringUtility::BetterToLower(patchPackageName);
}

std::string ResourceManager::NormalisePath(const std::string& path)
{
    return TryPatchUnifiedPath(UnifyPath(path));
}

std::shared_ptr<AssetCache> ResourceManager::FindAssetCache(std::string_view path)
{
    return Instance().m_assetCacheMap->Find(path);
}

// Callers still get null after the error is logged and have to test for it.
std::shared_ptr<AssetCache> ResourceManager::RequireAssetCache(std::string_view path)
{
    std::shared_ptr<AssetCache> cache = FindAssetCache(path);
    if (!cache)
        Ostrel::EngineLog::LogError("asset cache not exist: " + std::string(path));
    return cache;
}

// Returns a copy, so a caller may change the map while going through the list.
std::vector<std::shared_ptr<AssetCache>> ResourceManager::AllAssetCaches()
{
    const auto& entries = Instance().m_assetCacheMap->Entries();
    return {entries.begin(), entries.end()};
}

// Adds without looking for an existing entry, so callers look the path up first.
std::shared_ptr<AssetCache> ResourceManager::MakeEntry(std::string_view path)
{
    auto cache = std::make_shared<AssetCache>();
    cache->path = StringCacheByChars::AddUniqueString(std::make_shared<const std::string>(path));
    m_assetCacheMap->Add(cache);
    return cache;
}

// Looks up the plain unified path, without the patch step of NormalisePath. From Children upwards
// a loaded bundle is needed as well as an entry; otherwise the result is null with id 0.
Ostrel::Object* ResourceManager::GetResourceInCache(const std::string& path, ResolveLevel resolveLevel,
                                                    std::shared_ptr<AssetCache>& cache,
                                                    std::int32_t& bundleId)
{
    cache = FindAssetCache(UnifyPath(path));
    bundleId = 0;
    if (!cache || (resolveLevel >= ResolveLevel::Children && !cache->assetBundle))
        return nullptr;
    Ostrel::Object* asset = nullptr;
    bundleId = cache->GetCachedAssetIfReady(asset);
    return asset;
}

// Keeps an error in one callback from reaching the load code, so the other waiters are still
// called. Exceptions not derived from std::exception pass through.
void ResourceManager::ProtectedOnLoadFinish(const KTString& path, const AssetCache::AssetCallback& callback,
                                            Ostrel::Object* asset)
{
    try
    {
        if (callback)
            callback(asset);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning("Failed to invoke callback when loading: " +
                                      (path ? *path : std::string()));
        Ostrel::EngineLog::LogException(e.what());
    }
}

void ResourceManager::ProtectedOnLoadFinish(const KTString& path, const LoadFinished& callback, int resId,
                                            Ostrel::Object* asset)
{
    try
    {
        if (callback)
            callback(resId, asset);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning("Failed to invoke callback when loading: " +
                                      (path ? *path : std::string()));
        Ostrel::EngineLog::LogException(e.what());
    }
}

// Requests are reused and callbacks carry raw pointers to them, so the elements of m_topRequests
// must stay in place while it grows.
ResourceManager::TopRequest* ResourceManager::AcquireTop()
{
    if (m_freeTopRequests.empty())
        return &m_topRequests.emplace_back();
    TopRequest* top = m_freeTopRequests.back();
    m_freeTopRequests.pop_back();
    return top;
}

// The pointer must not be used after this, since the next request may take it. Clearing counted
// also drops its references to the entries.
void ResourceManager::ReleaseTop(TopRequest* top)
{
    top->counted.clear();
    top->path.reset();
    top->onLoadFinish = nullptr;
    top->manualResId = 0;
    // Room for all requests is reserved at once, so returning them needs no further allocation
    // until m_topRequests grows.
    if (m_freeTopRequests.capacity() < m_topRequests.size())
        m_freeTopRequests.reserve(m_topRequests.size());
    m_freeTopRequests.push_back(top);
}

// Returns the manual id, or 0 when the request is not manual or m_forceUseGC is set. A cached or
// synchronous load may call onLoadFinish before the id is returned.
int ResourceManager::LoadResourceInternal(bool bAsync, bool manually, const std::string& path,
                                          const ResLoadOptions& loadOptions, ResolveLevel resolveLevel,
                                          LoadFinished onLoadFinish)
{
    int id = 0;
    if (!m_forceUseGC && manually)
    {
        id = GenUniqueId();
        // Done before the load starts, because the load may complete inside the call below.
        SetLoadingFlag(id, false);
    }
    TopRequest* top = AcquireTop();
    top->manualResId = id;
    top->onLoadFinish = std::move(onLoadFinish);
    LoadOrResolveResourceRaw(bAsync, top, path, loadOptions, resolveLevel, nullptr, 0, nullptr);
    return id;
}

void ResourceManager::LoadOrResolveResourceRaw(bool bAsync, TopRequest* top, std::string_view path,
                                               const ResLoadOptions& loadOptions, ResolveLevel resolveLevel,
                                               AssetCache::AssetCallback onLoadFinish, int dependLevel,
                                               AssetCache* parent)
{
    // At depth 0 the passed callback is replaced by the completion of the whole request, which is
    // why LoadResourceInternal can pass null.
    if (dependLevel == 0)
        onLoadFinish = [top](Ostrel::Object* asset) { Instance().TopLevelComplete(top, asset); };
    // A path without backslashes and ASCII capitals is used as it is, which saves a string copy:
    // "res/a" passes, "Res/a" goes through UnifyPath.
    const bool unified =
        std::none_of(path.begin(), path.end(), [](char c) { return c == '\\' || (c >= 'A' && c <= 'Z'); });
    if (unified)
    {
        LoadOrResolveResourceInternal(bAsync, top, path, loadOptions, resolveLevel, std::move(onLoadFinish),
                                      dependLevel, parent);
        return;
    }
    const std::string key = UnifyPath(std::string(path));
    LoadOrResolveResourceInternal(bAsync, top, key, loadOptions, resolveLevel, std::move(onLoadFinish),
                                  dependLevel, parent);
}

// Follows pendingDeps depth first to find out whether entry's load has to wait for target's. If A
// waits for B and B for C, then A waits for C. An entry that is not loading waits for nothing, and
// seen keeps an entry from being walked twice.
bool ResourceManager::WaitsFor(const AssetCache& entry, const AssetCache& target,
                               std::vector<const AssetCache*>& seen)
{
    if (&entry == &target)
        return true;
    if (!entry.bLoading || std::find(seen.begin(), seen.end(), &entry) != seen.end())
        return false;
    seen.push_back(&entry);
    for (const AssetCache* dep : entry.pendingDeps)
    {
        if (WaitsFor(*dep, target, seen))
            return true;
    }
    return false;
}

bool ResourceManager::IsCycle(std::string_view path, const AssetCache& parent)
{
    if (parent.path && *parent.path == path)
        return true;
    const std::shared_ptr<AssetCache> target = FindAssetCache(path);
    // Joining a load that itself waits for parent would leave both waiting for good; a target that
    // is not loading cannot cause that.
    if (!target || !target->bLoading)
        return false;
    // The shared scratch vector can be emptied here, because CountInDependencies, its other user,
    // starts no loads during its walk.
    m_walkStack.clear();
    return WaitsFor(*target, parent, m_walkStack);
}

void ResourceManager::LoadOrResolveResourceInternal(bool bAsync, TopRequest* top, std::string_view path,
                                                    const ResLoadOptions& loadOptions,
                                                    ResolveLevel resolveLevel,
                                                    AssetCache::AssetCallback onLoadFinish, int dependLevel,
                                                    AssetCache* parent)
{
    if (parent != nullptr && IsCycle(path, *parent))
    {
        Ostrel::EngineLog::LogWarning("Dependency cycle: " + *parent->path + " -> " + std::string(path));
        // Answered with null at once, so the parent's number of open dependencies still reaches
        // zero. Nothing has been counted up for top at this point.
        ProtectedOnLoadFinish(parent->path, onLoadFinish, nullptr);
        return;
    }
    std::shared_ptr<AssetCache> cache = FindAssetCache(path);
    if (!cache)
        cache = MakeEntry(path);
    if (dependLevel == 0)
        top->path = cache->path;
    // Keeps the entry counted as in use until the top request completes. The push into counted
    // must go with each increment, because completion undoes exactly what is listed there.
    ++cache->dependedLoadingCount;
    top->counted.push_back(cache);
    // Registered before a callback can run, because the dependency's callback takes it off again.
    if (parent != nullptr)
        parent->pendingDeps.push_back(cache.get());

    // A further request joins the running load. The entry's dependencies may not be known yet, so
    // it is marked as joined and FinishCacheLoading counts them in for it.
    if (cache->bLoading)
    {
        ++cache->concurrentLoadingCount;
        cache->onLoadFinish.push_back({std::move(onLoadFinish), top, true});
        return;
    }
    Ostrel::Object* asset = cache->GetCurrentAsset(top->manualResId != 0);
    // At level None the asset alone is enough; for the other levels the bundle must still be
    // loaded, or the entry is loaded again.
    if (asset != nullptr && (resolveLevel == ResolveLevel::None || cache->assetBundle))
    {
        // Counted before the callback, since at depth 0 the callback completes and releases top.
        CountInDependencies(*cache, top);
        ProtectedOnLoadFinish(cache->path, onLoadFinish, asset);
        return;
    }

    if (IsLogging(LogLevel::TopLevel) && dependLevel == 0)
        Log("load top level resource with no cache: " + *cache->path);
    cache->bLoading = true;
    cache->concurrentLoadingCount = 0;
    // FinishCacheLoading empties the list, so callbacks found here would belong to a load that
    // ended without answering them.
    if (!cache->onLoadFinish.empty())
        throw std::logic_error("cache.onLoadFinish should be null, got " +
                               std::to_string(cache->onLoadFinish.size()) + " callbacks");
    // The starter is not marked as joined: its dependencies are counted one by one as
    // OnBundleReady requests them for the same top.
    cache->onLoadFinish.push_back({std::move(onLoadFinish), top, false});
    // With the bundle still loaded, opening is skipped and just the dependencies and assets are
    // resolved, with isNew false.
    if (Ostrel::AssetBundle* bundle = cache->assetBundle.Get())
    {
        // In an asynchronous load, a bundle not created from a file needs more than 200000 bytes:
        // 200000 gives false, 200001 true.
        const bool asyncAsset =
            bAsync && (cache->bundleFileInfo.fileLength > 200000 || cache->bundleFileInfo.createFromFile);
        OnBundleReady(cache, top, bundle, cache->assetDepends, false, asyncAsset, bAsync, loadOptions,
                      dependLevel);
        return;
    }
    if (IsLogging(LogLevel::Verbose))
        Log("LoadAssetBundle begin: " + *cache->path + "@ " + TimeText());
    // Exactly once, also when the loader raises before it calls back.
    auto opened = std::make_shared<bool>(false);
    ResourceLoader::OnFinish onOpened =
        [cache, top, bAsync, loadOptions, dependLevel,
         opened](Ostrel::AssetBundle* bundle, ResourceLoader::Header header, BundleFileInfo info)
    {
        if (*opened)
            return;
        *opened = true;
        Instance().OnBundleOpened(cache, top, bAsync, loadOptions, dependLevel, bundle, std::move(header),
                                  std::move(info));
    };
    // The override changes just the file that is opened; the entry keeps its own path as key.
    const std::string file = ApplyPathOverride(*cache->path);
    try
    {
        if (bAsync)
            ResourceLoader::AsyncLoadAssetBundle(file, loadOptions, onOpened);
        else
            ResourceLoader::LoadAssetBundleImmediate(file, onOpened);
    }
    catch (const std::exception& e)
    {
        // The immediate loader can raise before it calls back, so the failure is reported here.
        // When the error comes after the callback, opened is already set and the error is just
        // logged.
        Ostrel::EngineLog::LogException(e.what());
        if (!*opened)
            onOpened(nullptr, nullptr, BundleFileInfo{});
    }
}

void ResourceManager::OnBundleOpened(const std::shared_ptr<AssetCache>& cache, TopRequest* top, bool bAsync,
                                     const ResLoadOptions& loadOptions, int dependLevel,
                                     Ostrel::AssetBundle* bundle, std::shared_ptr<KTAssetBundleHeader> header,
                                     BundleFileInfo fileInfo)
{
    // Stored first, because the choice of asyncAsset below reads it.
    cache->bundleFileInfo = std::move(fileInfo);
    if (IsLogging(LogLevel::Verbose))
        Log("LoadAssetBundle finish: " + *cache->path + "@ " + TimeText());
    if (bundle != nullptr && FindAssetCache(*cache->path) != cache)
    {
        // A clear took the entry out of the map while its bundle opened:
        // nothing would unload the bundle any more, and the engine refuses a
        // second bundle of its name, so the path could never load again.
        Ostrel::EngineLog::LogWarning("Unloaded the bundle of a cleared cache entry: " + *cache->path);
        cache->assetBundle = bundle;
        cache->UnloadAssetBundle();
        cache->SetAssets(nullptr);
        // The waiters still have to be answered, here with null.
        FinishCacheLoading(cache, nullptr);
        return;
    }
    const bool asyncAsset =
        bAsync && (cache->bundleFileInfo.fileLength > 200000 || cache->bundleFileInfo.createFromFile);
    OnBundleReady(cache, top, bundle, std::move(header), true, asyncAsset, bAsync, loadOptions, dependLevel);
}

void ResourceManager::OnBundleReady(const std::shared_ptr<AssetCache>& cache, TopRequest* top,
                                    Ostrel::AssetBundle* bundle, std::shared_ptr<KTAssetBundleHeader> header,
                                    bool isNew, bool asyncAsset, bool bAsync,
                                    const ResLoadOptions& loadOptions, int dependLevel)
{
    // A failed bundle still ends the load, so that the waiters are answered and top can complete.
    // Dependencies known from an earlier header are counted in first.
    if (bundle == nullptr)
    {
        Ostrel::EngineLog::LogWarning("Failed to load assetbundle file: " + *cache->path);
        CountInDependencies(*cache, top);
        cache->SetAssets(nullptr);
        FinishCacheLoading(cache, nullptr);
        return;
    }
    cache->OnAssetBundleLoaded(bundle, &ResourceManager::GenUniqueId);
    cache->assetDepends = std::move(header);
    if (!cache->assetDepends || !cache->assetDepends->deps || cache->assetDepends->deps->empty())
    {
        LoadAssets(cache, isNew, asyncAsset, loadOptions);
        return;
    }
    struct DependencyState
    {
        // Starts at the full number of dependencies, because a cached one calls back inside the
        // loop; a number raised request by request would reach zero too early.
        std::size_t remaining;
        std::int32_t sum = 0;
    };
    // A copy, because callbacks inside the loop may finish this load, after which the entry's
    // header may be replaced.
    const std::vector<KTAssetBundleHeader::DepInfo> deps = *cache->assetDepends->deps;
    auto state = std::make_shared<DependencyState>(DependencyState{deps.size()});
    for (const KTAssetBundleHeader::DepInfo& dep : deps)
    {
        const KTString depPath = dep.path ? dep.path : std::make_shared<const std::string>();
        LoadOrResolveResourceRaw(
            bAsync, top, *depPath, loadOptions, ResolveLevel::All,
            [cache, state, depPath, isNew, asyncAsset, loadOptions](Ostrel::Object* asset)
            {
                ResourceManager& self = Instance();
                // Takes off one element per callback, so a path listed twice stays pending until
                // both have come.
                if (auto found =
                        std::find_if(cache->pendingDeps.begin(), cache->pendingDeps.end(),
                                     [&](const AssetCache* c) { return c->path && *c->path == *depPath; });
                    found != cache->pendingDeps.end())
                    cache->pendingDeps.erase(found);
                // A missing dependency is logged but does not stop the parent, whose own assets
                // are still loaded.
                if (asset == nullptr)
                    Ostrel::EngineLog::LogWarning("Failed to resolve dependency when loading " +
                                                  *cache->path);
                if (const std::shared_ptr<AssetCache> depCache = RequireAssetCache(*depPath))
                    state->sum += depCache->recursiveSize;
                // The last callback carries the load on. Two dependencies of sizes 3 and 1 give a
                // recursiveSize of 5; one reached by two ways is added both times.
                if (--state->remaining == 0)
                {
                    cache->recursiveSize = state->sum + 1;
                    self.LoadAssets(cache, isNew, asyncAsset, loadOptions);
                }
            },
            dependLevel + 1, cache.get());
    }
}

void ResourceManager::LoadAssets(const std::shared_ptr<AssetCache>& cache, bool isNew, bool asyncAsset,
                                 const ResLoadOptions& loadOptions)
{
    Ostrel::AssetBundle* bundle = cache->assetBundle.Get();
    if (bundle == nullptr)
        Ostrel::EngineLog::LogWarning("asset bundle is null when loading asset: " + *cache->path);
    // The routine is for bundles that qualify for asynchronous loading and are either new and not
    // wanted at once, or held up by the exclusive lock, which it can wait for. Otherwise the
    // assets are loaded within this call.
    if (asyncAsset &&
        ((!loadOptions.createImmediate && isNew) || ResourceLoader::LargePrefabLock().IsExclusiveLocked()))
    {
        TaskQueue::Instance().ScheduleCoroutine(AsyncLoadAsset(bundle, cache));
        return;
    }
    if (IsLogging(LogLevel::Verbose))
        Log("LoadAsset begin: " + *cache->path + "@ " + TimeText());
    std::vector<Ostrel::Object*> assets;
    bool loaded = false;
    // A streamed-scene bundle is not asked for assets; the bundle itself is recorded as its asset.
    if (bundle != nullptr && bundle->isStreamedSceneAssetBundle())
    {
        assets.push_back(bundle);
        loaded = true;
    }
    else if (bundle != nullptr)
    {
        assets = bundle->LoadAllAssets();
        loaded = !assets.empty();
        if (!loaded)
            Ostrel::EngineLog::LogWarning("Failed to LoadAllAssets from: " + *cache->path);
    }
    if (IsLogging(LogLevel::Verbose))
        Log("LoadAsset finish: " + *cache->path + "@ " + TimeText());
    // Null stands for a failed load, which OnAssetsLoaded still brings to its end.
    OnAssetsLoaded(cache, loaded ? &assets : nullptr);
}

StepRoutine ResourceManager::AsyncLoadAsset(Ostrel::Handle<Ostrel::AssetBundle> bundle,
                                            std::shared_ptr<AssetCache> cache)
{
    if (IsLogging(LogLevel::Verbose))
        Log("AsyncLoadAsset begin: " + *cache->path + "@ " + TimeText());
    const std::string& path = *cache->path;
    // A plain ".prefab" bundle is large by its recursive size alone, a merged one also by its file
    // length. Large ones load alone under the exclusive lock, while the others share it.
    const bool large =
        (path.ends_with(".prefab.rzbext") && cache->recursiveSize >= m_LargePrefabBundleSize) ||
        (path.ends_with(".prefab_merged.rzbext") &&
         (cache->recursiveSize >= m_LargePrefabBundleSize ||
          cache->bundleFileInfo.fileLength >= m_LargeMergedPrefabBundleFileSize));
    // The lock taken is the one released, also after a stop replaced it.
    std::shared_ptr<ResSharedLock> lock = ResourceLoader::LargePrefabLockPtr();
    // Tries once per step and looks the lock up again after each yield, since a stop may have
    // replaced it in the meantime.
    while (!(large ? lock->TryLockExclusive() : lock->TryLockShadred()))
    {
        co_yield 0.0f;
        lock = ResourceLoader::LargePrefabLockPtr();
    }
    // Gives the lock back in the mode it was taken, on an early Release or when the routine's
    // frame ends, and just once because the pointer is cleared.
    struct Hold
    {
        std::shared_ptr<ResSharedLock> lock;
        bool exclusive;
        void Release()
        {
            if (lock)
                exclusive ? lock->UnlockExclusive() : lock->UnlockShadred();
            lock.reset();
        }
        ~Hold() { Release(); }
    } hold{std::move(lock), large};

    // The handle is resolved after the wait, since the bundle may have gone while the routine was
    // yielding.
    Ostrel::AssetBundle* b = bundle.Get();
    if (b != nullptr && b->isStreamedSceneAssetBundle())
    {
        // Released before OnAssetsLoaded, whose callbacks may start loads that test this lock.
        hold.Release();
        const std::vector<Ostrel::Object*> assets{b};
        Instance().OnAssetsLoaded(cache, &assets);
        co_return;
    }
    std::shared_ptr<Ostrel::AssetBundleRequest> request = b != nullptr ? b->LoadAllAssetsAsync() : nullptr;
    if (!request)
    {
        Ostrel::EngineLog::LogWarning("Failed to LoadAllAssetsAsync from: " + path);
        hold.Release();
        Instance().OnAssetsLoaded(cache, nullptr);
        co_return;
    }
    while (!request->IsDone())
        co_yield 0.0f;
    const std::vector<Ostrel::Object*> assets = request->allAssets();
    hold.Release();
    // An empty result is passed on as null, so a failure looks the same as one from LoadAssets.
    if (assets.empty())
    {
        Ostrel::EngineLog::LogWarning("LoadAllAssetsAsync return null:" + path);
        Instance().OnAssetsLoaded(cache, nullptr);
        co_return;
    }
    if (IsLogging(LogLevel::Verbose))
        Log("AsyncLoadAsset finish: " + path + "@ " + TimeText());
    Instance().OnAssetsLoaded(cache, &assets);
}

void ResourceManager::OnAssetsLoaded(const std::shared_ptr<AssetCache>& cache,
                                     const std::vector<Ostrel::Object*>* assets)
{
    // The failure is just logged here, because the load must still be finished for its waiters.
    if (assets == nullptr || assets->empty() || assets->front() == nullptr)
        Ostrel::EngineLog::LogError("Failed to load asset of: " + *cache->path);
    Ostrel::Object* before = nullptr;
    // Read before SetAssets changes it. Null means the entry had no asset until now, so the holder
    // gets a reference for that change and not for a reload over an asset still present.
    cache->GetCachedAsset(before);
    cache->SetAssets(assets);
    if (assets != nullptr && before == nullptr && ShouldKeepResCache(*cache))
        m_donotReleaseAssetHolder.push_back(cache->assetsRef);
    if (IsLogging(LogLevel::Verbose))
        Log("LoadAsset finish: " + *cache->path + "@ " + TimeText());
    FinishCacheLoading(cache, cache->asset.Get());
}

void ResourceManager::FinishCacheLoading(const std::shared_ptr<AssetCache>& cache, Ostrel::Object* asset)
{
    // The flag and the list are cleared before the callbacks run, because a callback may request
    // the same path again. It must find a finished entry and not join a list that is no longer
    // read.
    cache->bLoading = false;
    cache->pendingDeps.clear();
    std::vector<AssetCache::Waiter> waiters = std::move(cache->onLoadFinish);
    cache->onLoadFinish.clear();
    // All joined requests are counted in before the first callback. A callback may complete its
    // request, which lowers counts another waiter still needs and releases the top it belongs to.
    for (const AssetCache::Waiter& waiter : waiters)
    {
        if (waiter.joined)
            CountInDependencies(*cache, static_cast<TopRequest*>(waiter.request));
    }
    cache->concurrentLoadingCount = 0;
    // A callback may destroy the asset, so the handle is resolved anew for each waiter.
    const Ostrel::Handle<Ostrel::Object> handle(asset);
    for (const AssetCache::Waiter& waiter : waiters)
        ProtectedOnLoadFinish(cache->path, waiter.callback, handle.Get());
}

// Counts top into the dependencies of an entry it did not load itself, so that they stay in use
// until it completes. A dependency reached by two ways is counted twice and later taken off twice.
void ResourceManager::CountInDependencies(AssetCache& cache, TopRequest* top)
{
    if (!cache.assetDepends || !cache.assetDepends->deps)
        return;
    // The walk does not go into an entry already on its own path (a cycle).
    const std::size_t base = m_walkStack.size();
    m_walkStack.push_back(&cache);
    for (const KTAssetBundleHeader::DepInfo& dep : *cache.assetDepends->deps)
    {
        const std::string_view depPath = dep.path ? std::string_view(*dep.path) : std::string_view();
        std::shared_ptr<AssetCache> depCache = RequireAssetCache(depPath);
        // A dependency that is not in the map gets a new entry, so that the count has a place.
        if (!depCache)
            depCache = MakeEntry(depPath);
        if (std::find(m_walkStack.begin() + static_cast<std::ptrdiff_t>(base), m_walkStack.end(),
                      depCache.get()) != m_walkStack.end())
            continue;
        ++depCache->dependedLoadingCount;
        top->counted.push_back(depCache);
        CountInDependencies(*depCache, top);
    }
    m_walkStack.resize(base);
}

// Marks the entry before going into its dependencies, so a shared or cyclic dependency ends the
// walk when it is met again.
void ResourceManager::SetUseGCRecursively(AssetCache& cache)
{
    if (cache.useGC)
        return;
    cache.SetUseGC();
    if (!cache.assetDepends || !cache.assetDepends->deps)
        return;
    for (const KTAssetBundleHeader::DepInfo& dep : *cache.assetDepends->deps)
    {
        if (const std::shared_ptr<AssetCache> depCache =
                RequireAssetCache(dep.path ? *dep.path : std::string()))
            SetUseGCRecursively(*depCache);
    }
}

// Going from 2 to 1 does nothing more. Going from 1 to 0 ends the last use by a load and drops
// assetsRef, unless the item of the last bundle id still has a refCount of at least 1.
void ResourceManager::DecDependedLoadingCount(AssetCache& cache)
{
    if (--cache.dependedLoadingCount > 0)
        return;
    // A decrement without its increment is logged and the count set back to 0, so later loads do
    // not start from a negative number.
    if (cache.dependedLoadingCount < 0)
    {
        Ostrel::EngineLog::LogError("bad dependedLoadingCount on: " + (cache.path && !cache.path->empty()
                                                                           ? *cache.path
                                                                           : std::string("<empty path>")));
        cache.dependedLoadingCount = 0;
    }
    const ManualResItem* item = cache.FindItem(cache.lastAssetBunbleId);
    if (item == nullptr || item->refCount < 1)
        cache.assetsRef.reset();
}

void ResourceManager::TopLevelComplete(TopRequest* top, Ostrel::Object* asset)
{
    // Kept as a handle because the asset may go away while the counts drop below.
    const Ostrel::Handle<Ostrel::Object> handle(asset);
    // The entry may have been cleared from the map by now; then no id is recorded, but the counts
    // and the callback are still handled.
    if (const std::shared_ptr<AssetCache> cache = RequireAssetCache(top->path ? *top->path : std::string()))
    {
        // Recorded before the counts go down, because DecDependedLoadingCount looks for a manual
        // item when it decides whether to drop assetsRef.
        if (top->manualResId != 0)
            RecordTopManualRes(top->manualResId, cache);
        else
            SetUseGCRecursively(*cache);
    }
    for (const std::shared_ptr<AssetCache>& counted : top->counted)
        DecDependedLoadingCount(*counted);
    // Id and callback are taken out before ReleaseTop resets them. The request goes back before
    // the callback runs, since the callback may start a load that reuses it.
    const int id = top->manualResId;
    const LoadFinished onLoadFinish = std::move(top->onLoadFinish);
    ReleaseTop(top);
    IdCompletion(id, handle.Get(), onLoadFinish);
}
