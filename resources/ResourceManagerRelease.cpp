// The resource manager's release side: the release routine over its three
// queues, the keep rules and lists, the unloads by path and by group, the
// removals, force-GC mode and the reset at a stop.
#include "resources/ResourceManager.h"

#include "platform/engine/Time.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceManagerCacheMap.h"
#include "resources/ResourceText.h"
#include "util/ActionCache.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"

#include <algorithm>

namespace
{
// The variable exists for its initializer, which registers the reset during static initialization.
// Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&ResourceManager::ClearStaticState);
} // namespace

// Works through the three queues in order, one item per step, and starts again after a yield when
// a full round is done. The routine holds a weak pointer, and the strong one lives inside
// RunReleaseStep, so being suspended here does not keep the manager alive.
StepRoutine ResourceManager::ReleaseResourceCoroutine(std::weak_ptr<ResourceManager> owner)
{
    for (;;)
    {
        for (int phase = 0; phase < 3; ++phase)
        {
            // A queue is drained before the next is looked at. Skipped falls through to the next
            // turn without a yield, so stale items cost no pause: three queued items of which one
            // is stale give two Done yields. Items added to an earlier queue meanwhile wait for
            // the next round.
            for (;;)
            {
                const ReleaseStep step = RunReleaseStep(owner, phase);
                if (step == ReleaseStep::Gone)
                    co_return;
                if (step == ReleaseStep::Empty)
                    break;
                if (step == ReleaseStep::Wait)
                    co_yield 0.0f;
                else if (step == ReleaseStep::Done)
                    co_yield -1.0f;
            }
        }
        co_yield 0.0f;
    }
}

ResourceManager::ReleaseStep ResourceManager::RunReleaseStep(const std::weak_ptr<ResourceManager>& owner,
                                                             int phase)
{
    const std::shared_ptr<ResourceManager> self = owner.lock();
    // The second test ends the routine when another manager has taken the place of its owner, even
    // if something still holds the old one.
    if (!self || self != m_instance)
        return ReleaseStep::Gone;
    const bool empty = phase == 0   ? self->m_manuallyReleaseCacheQueue.empty()
                       : phase == 1 ? self->m_releaseCopiableManualResRecursivelyQueue.empty()
                                    : self->m_unloadCachedBundleQueue.empty();
    if (empty)
        return ReleaseStep::Empty;
    // Tested before anything is popped, so the item stays at the front of its queue and is tried
    // again after the wait.
    if (ResourceLoader::LargePrefabLock().IsExclusiveLocked())
        return ReleaseStep::Wait;
    if (phase == 0)
    {
        // Taken out of the queue before the work, so the release can add to the same queue without
        // touching the item in hand.
        const ManualResIndex index = std::move(self->m_manuallyReleaseCacheQueue.front());
        self->m_manuallyReleaseCacheQueue.pop_front();
        // A queued index shares ownership of its entry and so can outlive the entry's place in the
        // map. The removed flag, set by DeleteEntry, marks that case.
        if (!index.assetCache || index.assetCache->removed)
            return ReleaseStep::Skipped;
        self->ReleaseQueuedIndex(index);
        return ReleaseStep::Done;
    }
    if (phase == 1)
    {
        const std::int32_t id = self->m_releaseCopiableManualResRecursivelyQueue.front();
        self->m_releaseCopiableManualResRecursivelyQueue.pop_front();
        // The queue stores ids, not indices. An id released since it was queued has no row any
        // more and is skipped.
        const auto found = self->m_resIdToTopResIndexMap.find(id);
        if (found == self->m_resIdToTopResIndexMap.end())
            return ReleaseStep::Skipped;
        self->ReleaseCopiableManualResRecursively(found->second);
        return ReleaseStep::Done;
    }
    const std::string path = std::move(self->m_unloadCachedBundleQueue.front());
    self->m_unloadCachedBundleQueue.pop_front();
    self->m_walkStack.clear();
    self->UnloadCachedBundleRecursivelyInner(path);
    return ReleaseStep::Done;
}

// Releases one bundle id's item. The entry itself goes too when deletion is switched on and the
// entry then reports itself free.
void ResourceManager::ReleaseQueuedIndex(const ManualResIndex& index)
{
    index.assetCache->ReleaseResource(index.bundleId);
    if (m_DoDeleteUnusedAssetCache && index.assetCache->IsFree())
        DeleteEntry(index.assetCache);
}

// Unloads the bundle while the entry is still in the map, then takes the entry out. Setting the
// flag last matters to other queued indices that still point here: RunReleaseStep skips them.
void ResourceManager::DeleteEntry(const std::shared_ptr<AssetCache>& cache)
{
    cache->UnloadAssetBundle();
    m_assetCacheMap->Remove(cache);
    cache->removed = true;
}

// Releases the copiable assets of this item and then those of its recorded dependencies. Reference
// counts are not touched and the items stay. No cycle check is needed, because recording leaves
// out an entry that is already on its path.
void ResourceManager::ReleaseCopiableManualResRecursively(const ManualResIndex& index)
{
    if (!index.assetCache)
        return;
    index.assetCache->ReleaseCopiableAssetsByUniqueRef(index.bundleId);
    // Read again: the release above leaves the item in place.
    const ManualResItem* item = index.assetCache->FindItem(index.bundleId);
    if (item == nullptr)
        return;
    for (const ManualResIndex& dep : item->depResIndices)
        ReleaseCopiableManualResRecursively(dep);
}

// Unloads the bundle of this path where allowed, then walks on into the dependencies named by its
// header. A path without an entry ends that branch.
void ResourceManager::UnloadCachedBundleRecursivelyInner(std::string_view path)
{
    const std::shared_ptr<AssetCache> cache = FindAssetCache(path);
    if (!cache)
        return;
    // An entry already on the walk's path is not entered again (a cycle).
    if (std::find(m_walkStack.begin(), m_walkStack.end(), cache.get()) != m_walkStack.end())
        return;
    // A bundle stays while loads still depend on it or a keep rule covers it. The walk goes on
    // either way, so a kept parent does not protect its dependencies.
    if (cache->assetDepends && cache->dependedLoadingCount == 0 && !ShouldKeepBundle(*cache))
    {
        // Logged before the unload, while the entry can still show whether it had a bundle to
        // unload.
        if (cache->assetBundle && IsLogging(LogLevel::Verbose))
            Log("UnloadAssetBundle: " + *cache->path + "@ " + TimeText());
        cache->UnloadAssetBundle();
    }
    if (!cache->assetDepends || !cache->assetDepends->deps)
        return;
    m_walkStack.push_back(cache.get());
    for (const KTAssetBundleHeader::DepInfo& dep : *cache->assetDepends->deps)
        UnloadCachedBundleRecursivelyInner(dep.path ? std::string_view(*dep.path) : std::string_view());
    m_walkStack.pop_back();
}

// Runs the same walk as the release routine's third queue, but as a task, so it does not wait on
// the large prefab lock that RunReleaseStep tests. The path is unified now and carried by value;
// the manager is looked up when the task runs.
void ResourceManager::UnloadCachedBundleRecursively(const std::string& path)
{
    TaskQueue::Instance().ScheduleAction(ActionCache<>::Generate(UnifyPath(path),
                                                                 [](std::string unified)
                                                                 {
                                                                     ResourceManager& self = Instance();
                                                                     self.m_walkStack.clear();
                                                                     self.UnloadCachedBundleRecursivelyInner(
                                                                         unified);
                                                                 }),
                                         TaskQueuePriority::Normal);
}

// An entry is kept when its header carries the option or when its path is in the list, compared as
// a whole string.
bool ResourceManager::ShouldKeepResCache(const AssetCache& cache)
{
    if (cache.assetDepends && cache.assetDepends->HasOption(KTAssetBundleHeader::DonotReleaseRes))
        return true;
    const auto& keep = Instance().m_donotReleaseResPathSet;
    return cache.path && keep.find(*cache.path) != keep.end();
}

// Without a header the answer is false before the lists are read. With one, the header's option,
// the texture type or the bundle list each suffice, and an entry whose resource is kept keeps its
// bundle too.
bool ResourceManager::ShouldKeepBundle(const AssetCache& cache)
{
    if (!cache.assetDepends)
        return false;
    const KTAssetBundleHeader& header = *cache.assetDepends;
    if (header.HasOption(KTAssetBundleHeader::DonotReleaseBundle) ||
        header.specialType == KTAssetBundleHeader::BundleSpecialType::Texture)
        return true;
    const auto& keep = Instance().m_donotReleaseBundlePathSet;
    if (cache.path && keep.find(*cache.path) != keep.end())
        return true;
    return ShouldKeepResCache(cache);
}

void ResourceManager::AddDonotReleaseResPath(const std::string& path)
{
    // Stored in normalised form because the keep test looks for an exact match with the entry's
    // path.
    Instance().m_donotReleaseResPathSet.insert(NormalisePath(path));
}

void ResourceManager::AddDonotReleaseBundlePath(const std::string& path)
{
    Instance().m_donotReleaseBundlePathSet.insert(NormalisePath(path));
}

// Drops the bundles of GC-mode entries that no load depends on and whose single asset handle is
// empty. Entries with a live asset, manual entries and kept bundles are left as they are.
void ResourceManager::UnloadUsedAssetBundles()
{
    for (const std::shared_ptr<AssetCache>& cache : AllAssetCaches())
    {
        if (ShouldKeepBundle(*cache))
            continue;
        if (cache->useGC && cache->dependedLoadingCount == 0 && cache->asset.Get() == nullptr)
            cache->UnloadAssetBundle();
    }
}

Ostrel::Routine ResourceManager::UnloadUnusedAssetsCoroutine()
{
    co_yield Ostrel::UnloadUnusedAssets();
}

// Unloads the entries while the map still holds them, then forgets the map, the keep lists and the
// ids. A load that completes later finds its id gone, and IdCompletion treats it as released. Path
// overrides, limits and the log stay; ClearStaticState resets those.
void ResourceManager::UnloadAllResources()
{
    ResourceManager& self = Instance();
    self.m_donotReleaseAssetHolder.clear();
    for (const std::shared_ptr<AssetCache>& cache : AllAssetCaches())
        cache->Unload();
    self.m_assetCacheMap->Clear();
    self.m_donotReleaseResPathSet.clear();
    self.m_donotReleaseBundlePathSet.clear();
    self.m_loadingResIdToReleaseFlagMap.clear();
    self.m_resIdToTopResIndexMap.clear();
}

// Unloads and removes the entry without looking at reference counts or running loads. False means
// there was no such entry.
bool ResourceManager::RemoveAssetCache(const std::string& path)
{
    const std::shared_ptr<AssetCache> cache = FindAssetCache(UnifyPath(path));
    if (!cache)
        return false;
    cache->Unload();
    Instance().m_assetCacheMap->Remove(cache);
    return true;
}

bool ResourceManager::RemoveSceneAssetCache(const std::string& path)
{
    const std::shared_ptr<AssetCache> cache = FindAssetCache(UnifyPath(path));
    if (!cache)
        return false;
    const Ostrel::AssetBundle* bundle = cache->assetBundle.Get();
    // Refuses an entry whose bundle is not a scene bundle. An entry with no bundle at all passes
    // and is removed.
    if (bundle != nullptr && !bundle->isStreamedSceneAssetBundle())
        return false;
    cache->Unload();
    Instance().m_assetCacheMap->Remove(cache);
    return true;
}

int ResourceManager::ReleaseCopiableAssets()
{
    int destroyed = 0;
    for (const std::shared_ptr<AssetCache>& cache : AllAssetCaches())
    {
        // Templates of an entry that running loads depend on are left alone, including those in
        // its manual items.
        if (cache->dependedLoadingCount > 0)
            continue;
        destroyed += AssetCache::DestroyObjectTemplates(cache->assetsRef);
        if (!cache->bundleIdToResItemMap)
            continue;
        for (const auto& [bundleId, item] : *cache->bundleIdToResItemMap)
            destroyed += AssetCache::DestroyObjectTemplates(item.assets);
    }
    return destroyed;
}

// Switches the existing entries over, and the flag makes AsyncLoadResourceEx pass by its shortcut
// for cached manual resources from now on.
void ResourceManager::ForceUseGC()
{
    Instance().m_forceUseGC = true;
    for (const std::shared_ptr<AssetCache>& cache : AllAssetCaches())
        cache->SetUseGC();
}

void ResourceManager::ClearStaticState()
{
    if (m_instance)
        UnloadAllResources();
    m_DoDeleteUnusedAssetCache = true;
    m_LargePrefabBundleSize = 2147483647;
    m_LargeMergedPrefabBundleFileSize = 2147483647;
    m_pathOverrides.clear();
    m_patchPackageName.clear();
    s_ManualResource_buffer.clear();
    m_nextUniqueId = 1;
    m_logLevel = LogLevel::Disable;
    m_bPrintLog = false;
    m_logBuffer = {};
    m_totalAsyncLoadTime = 0.0f;
    m_totalLoadTime = 0.0f;
    m_totalCreateFromMemoryImmediateEndTime = 0.0f;
    m_createFromMemoryImmediateBeginTime = 0.0f;
    // Goes last, after the unload that needs it. Once the manager is gone, the release routine
    // finds its weak pointer empty or the instance changed, and ends.
    m_instance.reset();
}
