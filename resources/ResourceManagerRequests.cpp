// The resource manager's public loads, manual ids with their reference
// trees, the callback protocol and the resource log.
#include "resources/ResourceManager.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "resources/ResourceText.h"
#include "util/ActionCache.h"
#include "util/TaskQueue.h"

#include <algorithm>

// What a posted callback needs: the caller's callback, its priority and the
// path for the log of a failing callback.
struct ResourceManager::Delivery
{
    LoadFinished callback;
    TaskQueuePriority priority;
    KTString path;
};

// What the queued task carries. The asset is held by handle, not raw pointer, since time passes
// before the task runs; the pointer is read from the handle at that moment.
struct ResourceManager::Posted
{
    LoadFinished callback;
    int id;
    Ostrel::Handle<Ostrel::Object> asset;
    KTString path;
};

// Wraps a caller's callback in two stages. The returned function takes the load's result and posts
// a task; the task then calls the callback through ProtectedOnLoadFinish, with the path for its
// log. The caller's code therefore runs from the task queue and not inside the load that
// completed.
ResourceManager::LoadFinished ResourceManager::MakeDelivery(const std::string& path,
                                                            const ResLoadOptions& loadOptions,
                                                            LoadFinished onLoadFinish)
{
    const std::shared_ptr<AssetCache> cache = FindAssetCache(path);
    // Shares the entry's own path string when there is one and makes a new string otherwise.
    KTString shared = cache ? cache->path : std::make_shared<const std::string>(path);
    return ActionCache<int, Ostrel::Object*>::Generate(
        Delivery{std::move(onLoadFinish), loadOptions.priority, std::move(shared)},
        [](int id, Ostrel::Object* asset, Delivery delivery)
        {
            // Read before the call below, which moves the callback and path out of the delivery.
            const TaskQueuePriority priority = delivery.priority;
            TaskQueue::Instance().ScheduleAction(
                ActionCache<>::Generate(
                    Posted{std::move(delivery.callback), id, asset, std::move(delivery.path)},
                    [](Posted posted)
                    { ProtectedOnLoadFinish(posted.path, posted.callback, posted.id, posted.asset.Get()); }),
                priority);
        });
}

// Common entry of the asynchronous loads. A manual request whose resource is cached gets a new id
// at once; the rest goes to LoadResourceInternal. Both ways, and the empty path, report through
// the same posted wrapper.
int ResourceManager::AsyncLoadResourceEx(const std::string& path, bool manually,
                                         const ResLoadOptions& loadOptions, LoadFinished onLoadFinish)
{
    const std::string key = path.empty() ? std::string() : NormalisePath(path);
    LoadFinished wrapper = MakeDelivery(key, loadOptions, std::move(onLoadFinish));
    if (key.empty())
    {
        Ostrel::EngineLog::LogWarning("AsyncLoadOrResolveResource path is empty");
        // An empty path is still answered: the callback gets id 0 and a null asset, and the caller
        // gets id 0.
        wrapper(0, nullptr);
        return 0;
    }
    ResourceManager& self = Instance();
    // GC-mode requests have no id to count, and after ForceUseGC manual requests are no longer
    // counted either, so both skip this shortcut.
    if (manually && !self.m_forceUseGC)
    {
        std::shared_ptr<AssetCache> cache;
        std::int32_t bundleId = 0;
        Ostrel::Object* asset = GetResourceInCache(key, ResolveLevel::None, cache, bundleId);
        // A bundle id of 0 means there is no manual item to reference, so such a request takes the
        // full path even though an asset was found.
        if (asset != nullptr && bundleId != 0)
        {
            // Each request gets an id of its own with its own references over the tree. Two loads
            // of one cached path give two ids, and both must be released before the item can go.
            const int newId = GenUniqueId();
            self.CloneTopManualRes(newId, ManualResIndex{cache, bundleId});
            if (IsLogging(LogLevel::Verbose))
                Log("AsyncLoad: " + key + " (cached)");
            wrapper(newId, asset);
            return newId;
        }
    }
    return self.LoadResourceInternal(true, manually, key, loadOptions, ResolveLevel::None,
                                     std::move(wrapper));
}

// Runs a non-manual load and drops the id, which means nothing to these callers. The null test is
// needed here because the adapter handed on is itself never empty.
void ResourceManager::AsyncLoadResource(const std::string& path, const ResLoadOptions& loadOptions,
                                        AssetFinished onLoadFinish)
{
    AsyncLoadResourceEx(
        path, false, loadOptions,
        ActionCache<int, Ostrel::Object*>::Generate(std::move(onLoadFinish),
                                                    [](int, Ostrel::Object* asset, AssetFinished callback)
                                                    {
                                                        if (callback)
                                                            callback(asset);
                                                    }));
}

int ResourceManager::AsyncLoadResourceManually(const std::string& path, const ResLoadOptions& loadOptions,
                                               LoadFinished onLoadFinish)
{
    return AsyncLoadResourceEx(path, true, loadOptions, std::move(onLoadFinish));
}

// Like the plain load, but queues the bundles of the path and its dependencies for unloading when
// the result is delivered. The key is computed here because the callback must carry its own copy.
void ResourceManager::AsyncLoadResourceAndCleanUp(const std::string& path, const ResLoadOptions& loadOptions,
                                                  AssetFinished onLoadFinish)
{
    const std::string key = path.empty() ? std::string() : NormalisePath(path);
    AsyncLoadResourceEx(path, false, loadOptions,
                        [key, onLoadFinish = std::move(onLoadFinish)](int, Ostrel::Object* asset)
                        {
                            // Queued before the caller's callback runs. Nothing is unloaded at
                            // this point; the release routine does that later, and skips entries
                            // that loads depend on.
                            QueueUnloadCachedBundleRecursively(key);
                            if (onLoadFinish)
                                onLoadFinish(asset);
                        });
}

void ResourceManager::AsyncLoadResourceWithoutCleanUp(const std::string& path,
                                                      const ResLoadOptions& loadOptions,
                                                      AssetFinished onLoadFinish)
{
    AsyncLoadResource(path, loadOptions, std::move(onLoadFinish));
}

int ResourceManager::AsyncLoadResourceManuallyAndCleanUp(const std::string& path,
                                                         const ResLoadOptions& loadOptions,
                                                         LoadFinished onLoadFinish)
{
    const std::string key = path.empty() ? std::string() : NormalisePath(path);
    return AsyncLoadResourceEx(path, true, loadOptions,
                               [key, onLoadFinish = std::move(onLoadFinish)](int id, Ostrel::Object* asset)
                               {
                                   // Queued for failed and released requests too, since this
                                   // callback runs whatever the id and asset are.
                                   QueueUnloadCachedBundleRecursively(key);
                                   if (onLoadFinish)
                                       onLoadFinish(id, asset);
                               });
}

// Starts one load per path and calls back once, with the assets in the order of the paths. The
// state is shared by the callbacks and lives until the last of them is gone. A failed load leaves
// a null in its place.
void ResourceManager::AsyncLoadResource(const std::vector<std::string>& pathArr,
                                        const ResLoadOptions& loadOptions, AssetsFinished onLoadFinish)
{
    struct Results
    {
        std::vector<Ostrel::Handle<Ostrel::Object>> assets;
        // Set to the full number of paths before the first load starts, so an early completion
        // cannot bring it to zero while others are still to be started.
        std::size_t outstanding;
        AssetsFinished onLoadFinish;
    };
    // With no paths there is no completion to trigger the callback, so it is not called.
    if (pathArr.empty())
        return;
    auto results =
        std::make_shared<Results>(Results{std::vector<Ostrel::Handle<Ostrel::Object>>(pathArr.size()),
                                          pathArr.size(), std::move(onLoadFinish)});
    for (std::size_t i = 0; i < pathArr.size(); ++i)
    {
        AsyncLoadResource(pathArr[i], loadOptions,
                          [results, i](Ostrel::Object* asset)
                          {
                              results->assets[i] = asset;
                              // For three paths that finish in the order 2, 0, 1 the count goes 3,
                              // 2, 1, 0, and the third completion delivers. Handles are turned
                              // into pointers at that point, so an asset lost in between is read
                              // through its handle and not through an old pointer.
                              if (--results->outstanding != 0 || !results->onLoadFinish)
                                  return;
                              std::vector<Ostrel::Object*> assets;
                              for (const auto& handle : results->assets)
                                  assets.push_back(handle.Get());
                              results->onLoadFinish(assets);
                          });
    }
}

// Runs a load that should finish within the call. The result is an id on success and -1 otherwise;
// isSyncFinished tells a load that completed without an asset from one that is still running.
int ResourceManager::LoadResourceEx(const std::string& path, bool manually, Ostrel::Object*& result,
                                    bool& isSyncFinished)
{
    struct SyncResult
    {
        bool finished = false;
        Ostrel::Handle<Ostrel::Object> asset;
    };
    const float begin = Ostrel::Time::RealtimeSinceStartup();
    const std::string key = path.empty() ? std::string() : NormalisePath(path);
    if (key.empty())
    {
        Ostrel::EngineLog::LogWarning("AsyncLoadOrResolveResource path is empty");
        result = nullptr;
        // An empty path counts as finished, so the caller does not wait for a result that will not
        // come.
        isSyncFinished = true;
        return -1;
    }
    // Shared: a request that joined a running load completes after the call.
    auto sync = std::make_shared<SyncResult>();
    const ResLoadOptions options{true, true, TaskQueuePriority::Normal};
    // The callback is handed over directly, without MakeDelivery. A posted callback would run
    // after this function had already read the result.
    const int id = Instance().LoadResourceInternal(false, manually, key, options, ResolveLevel::None,
                                                   [sync](int, Ostrel::Object* asset)
                                                   {
                                                       sync->finished = true;
                                                       sync->asset = asset;
                                                   });
    int ret = id;
    result = sync->asset.Get();
    isSyncFinished = sync->finished;
    // Gives the request up when it is unfinished or has no asset. If the id is still loading, the
    // release just flags it, and its completion then drops what was loaded. Ids of 0 or less are
    // ignored there.
    if (!sync->finished || result == nullptr)
    {
        AsyncReleaseResourceManually(id);
        ret = -1;
    }
    const float spent = Ostrel::Time::RealtimeSinceStartup() - begin;
    // The time is reported to the task queue whether or not logging is on.
    TaskQueue::Instance().AddPressure(spent);
    if (IsLogging(LogLevel::Verbose))
    {
        m_totalLoadTime += spent;
        Log("LoadRes: " + key + " @ " + ResourceText::Number(spent * 1000.0f) + " ms");
    }
    return ret;
}

Ostrel::Object* ResourceManager::LoadResource(const std::string& path, bool& isSyncFinished)
{
    Ostrel::Object* result = nullptr;
    LoadResourceEx(path, false, result, isSyncFinished);
    return result;
}

int ResourceManager::LoadResourceManually(const std::string& path, Ostrel::Object*& asset,
                                          bool& isSyncFinished)
{
    return LoadResourceEx(path, true, asset, isSyncFinished);
}

Ostrel::Object* ResourceManager::LoadResourceAndCleanUp(const std::string& path, bool& isSyncFinished)
{
    Ostrel::Object* result = LoadResource(path, isSyncFinished);
    // Queued even when the load gave nothing. The asset is returned before the release routine
    // gets to the bundle.
    QueueUnloadCachedBundleRecursively(NormalisePath(path));
    return result;
}

int ResourceManager::LoadResourceManuallyAndCleanUp(const std::string& path, Ostrel::Object*& asset,
                                                    bool& isSyncFinished)
{
    const int id = LoadResourceManually(path, asset, isSyncFinished);
    QueueUnloadCachedBundleRecursively(NormalisePath(path));
    return id;
}

namespace
{

// Inserts a row into an id map, reusing a node of an earlier row when one
// is spare, so that the row costs no allocation.
template <class Map, class Value>
void InsertReusingNode(Map& map, std::vector<typename Map::node_type>& spare, std::int32_t key,
                       const Value& value)
{
    // With no spare node a plain assignment is used, which also overwrites an existing row.
    if (spare.empty())
    {
        map[key] = value;
        return;
    }
    typename Map::node_type node = std::move(spare.back());
    spare.pop_back();
    // A node taken out of a map has a writable key, so it can come back under a new id. Unlike the
    // assignment above, the insert leaves an existing row as it is, so the key must not be in the
    // map already.
    node.key() = key;
    node.mapped() = value;
    map.insert(std::move(node));
}

} // namespace

// A row in this map marks an id as still loading; the value tells whether the caller has released
// it meanwhile.
void ResourceManager::SetLoadingFlag(int id, bool released)
{
    InsertReusingNode(m_loadingResIdToReleaseFlagMap, m_spareLoadingRows, id, released);
}

void ResourceManager::AddTopRow(int id, const ManualResIndex& index)
{
    InsertReusingNode(m_resIdToTopResIndexMap, m_spareTopRows, id, index);
}

// Ends the loading state of an id and decides what the caller hears. A wanted load with an asset
// gives the id and the asset, a failed one gives -1 and null, and one released while loading gives
// 0 and null. Id 0 is a load without a manual id and passes straight through.
void ResourceManager::IdCompletion(int id, Ostrel::Object* asset, const LoadFinished& onLoadFinish)
{
    if (id == 0)
    {
        if (onLoadFinish)
            onLoadFinish(0, asset);
        return;
    }
    // An id forgotten by UnloadAllResources meanwhile counts as released.
    bool released = true;
    if (const auto found = m_loadingResIdToReleaseFlagMap.find(id);
        found != m_loadingResIdToReleaseFlagMap.end())
    {
        released = found->second;
        // The row must go before any release below. While it exists, AsyncReleaseResourceManually
        // sets the flag and does nothing more. The node is kept for the next id.
        m_spareLoadingRows.push_back(m_loadingResIdToReleaseFlagMap.extract(found));
    }
    if (released)
    {
        // The load may already have recorded a row and references for this id. Releasing by the
        // raw routine drops them; an id without a row queues nothing.
        AsyncReleaseResourceManuallyRaw(id);
        if (onLoadFinish)
            onLoadFinish(0, nullptr);
    }
    else if (asset == nullptr)
    {
        AsyncReleaseResourceManuallyRaw(id);
        if (onLoadFinish)
            onLoadFinish(-1, nullptr);
    }
    else if (onLoadFinish)
        onLoadFinish(id, asset);
}

// Takes one reference on the entry's whole tree and ties it to the id. When nothing can be
// recorded, as for a GC-mode entry, the id gets no row.
void ResourceManager::RecordTopManualRes(int id, const std::shared_ptr<AssetCache>& cache)
{
    m_walkStack.clear();
    const std::int32_t bundleId = RecordAndAddRefManualResRecursivelyInner(cache);
    if (bundleId != 0)
        AddTopRow(id, ManualResIndex{cache, bundleId});
}

// Gives the entry's current bundle id one more reference and returns that id, or 0 when there is
// nothing to count. A known item is counted through its recorded tree. A new one is created and
// its tree is built from the header's dependencies.
std::int32_t
ResourceManager::RecordAndAddRefManualResRecursivelyInner(const std::shared_ptr<AssetCache>& cache)
{
    if (cache->useGC)
        return 0;
    const std::int32_t bundleId = cache->lastAssetBunbleId;
    ManualResItem* item = cache->FindItem(bundleId);
    bool isNew = false;
    if (item == nullptr)
    {
        if (!cache->assetBundle || !cache->assetsRef)
            return 0;
        if (!cache->bundleIdToResItemMap)
            cache->bundleIdToResItemMap = std::make_unique<std::map<std::int32_t, ManualResItem>>();
        // The pointer stays valid through the recursion below, because inserting into a std::map
        // does not move its other items.
        item = &(*cache->bundleIdToResItemMap)[bundleId];
        item->assets = cache->assetsRef;
        isNew = true;
    }
    if (!isNew)
    {
        // The item's dependencies were recorded when it was made, so the whole tree is raised from
        // that record and the header is not read again.
        AddRefTree(ManualResIndex{cache, bundleId});
        return bundleId;
    }
    // The first reference. With A depending on B and both new, each ends at 1; a second load of A
    // goes through AddRefTree and brings both to 2.
    item->refCount = 1;
    if (cache->assetDepends && cache->assetDepends->deps)
    {
        // An entry already being recorded on this path is left out (a cycle).
        m_walkStack.push_back(cache.get());
        for (const KTAssetBundleHeader::DepInfo& dep : *cache->assetDepends->deps)
        {
            const std::shared_ptr<AssetCache> depCache =
                RequireAssetCache(dep.path ? *dep.path : std::string());
            if (!depCache ||
                std::find(m_walkStack.begin(), m_walkStack.end(), depCache.get()) != m_walkStack.end())
                continue;
            // The recursion also takes the reference on the dependency. If two dependencies both
            // need D, the first creates it at 1 and the second raises it to 2, which matches the
            // two visits UnrefTree makes later.
            const std::int32_t depId = RecordAndAddRefManualResRecursivelyInner(depCache);
            // Dependencies that returned 0, such as GC-mode entries, are left out, so later walks
            // neither count nor release them.
            if (depId != 0)
                item->depResIndices.push_back(ManualResIndex{depCache, depId});
        }
        m_walkStack.pop_back();
    }
    return bundleId;
}

// Raises the item and its recorded dependencies by one. It stops at the same places as UnrefTree,
// at a missing item or a GC-mode entry; if the two differed, the counts would drift apart.
void ResourceManager::AddRefTree(const ManualResIndex& index)
{
    ManualResItem* item = index.assetCache ? index.assetCache->FindItem(index.bundleId) : nullptr;
    if (item == nullptr || index.assetCache->useGC)
        return;
    ++item->refCount;
    for (const ManualResIndex& dep : item->depResIndices)
        AddRefTree(dep);
}

// Takes one reference off the item and its recorded dependencies and collects those that reach
// zero. Nothing is unloaded during the walk, so the items it reads stay in place.
void ResourceManager::UnrefTree(const ManualResIndex& index)
{
    AssetCache* cache = index.assetCache.get();
    ManualResItem* item = cache != nullptr && !cache->useGC ? cache->FindItem(index.bundleId) : nullptr;
    if (item == nullptr)
        return;
    if (--item->refCount <= 0)
    {
        // A count below zero is logged and set back to 0, and the item is still collected.
        if (item->refCount < 0)
        {
            Ostrel::EngineLog::LogError("bad refCount on: " + (cache->path ? *cache->path : std::string()));
            item->refCount = 0;
        }
        s_ManualResource_buffer.push_back(index);
    }
    // Followed whatever the count is now, because each reference on the parent also put one on
    // each dependency. With A and B at 2, the first release gives 1 and 1, the second 0 and 0, and
    // both are then collected.
    for (const ManualResIndex& dep : item->depResIndices)
        UnrefTree(dep);
}

void ResourceManager::CloneTopManualRes(int newId, const ManualResIndex& index)
{
    AddRefTree(index);
    AddTopRow(newId, index);
}

// Removes the id's row, takes its references off the tree and queues the items that reached zero.
// The release routine frees them later, one per step. An id without a row changes no counts.
void ResourceManager::AsyncReleaseResourceManuallyRaw(int id)
{
    s_ManualResource_buffer.clear();
    const auto found = m_resIdToTopResIndexMap.find(id);
    if (found != m_resIdToTopResIndexMap.end())
    {
        // Copied first, since the row's value is cleared below before the tree is walked.
        const ManualResIndex top = found->second;
        auto node = m_resIdToTopResIndexMap.extract(found);
        // A spare node may wait a long time for its next use. Clearing it drops the shared
        // pointer, which would otherwise keep the entry alive.
        node.mapped() = ManualResIndex{};
        m_spareTopRows.push_back(std::move(node));
        UnrefTree(top);
    }
    // The buffer holds a parent ahead of its dependencies, and the queue keeps that order.
    for (const ManualResIndex& index : s_ManualResource_buffer)
        m_manuallyReleaseCacheQueue.push_back(index);
    s_ManualResource_buffer.clear();
}

// An id that is still loading cannot be released yet, so it is flagged and IdCompletion finishes
// the job. Ids of 0 or less come from failed or uncounted loads and are ignored, so callers can
// pass back whatever a load returned.
void ResourceManager::AsyncReleaseResourceManually(int manualResId)
{
    if (manualResId <= 0)
        return;
    ResourceManager& self = Instance();
    if (const auto found = self.m_loadingResIdToReleaseFlagMap.find(manualResId);
        found != self.m_loadingResIdToReleaseFlagMap.end())
    {
        found->second = true;
        return;
    }
    self.AsyncReleaseResourceManuallyRaw(manualResId);
}

// Gives a second id for the same resource with its own references, to be released separately. The
// result is 0 when the id has no row; the new number is used up even then.
int ResourceManager::DuplicateResourceManually(int resId)
{
    const int newId = GenUniqueId();
    ResourceManager& self = Instance();
    const auto found = self.m_resIdToTopResIndexMap.find(resId);
    if (found == self.m_resIdToTopResIndexMap.end())
        return 0;
    // Copied because CloneTopManualRes inserts into the same map the row was found in.
    const ManualResIndex index = found->second;
    self.CloneTopManualRes(newId, index);
    return newId;
}

void ResourceManager::ReleaseCopiableResourceManually(int manualResId)
{
    ResourceManager& self = Instance();
    // Ids that are still loading are ignored. An unknown id is accepted here, and the release
    // routine skips it when it finds no row.
    if (self.m_loadingResIdToReleaseFlagMap.count(manualResId) == 0)
        self.m_releaseCopiableManualResRecursivelyQueue.push_back(manualResId);
}

bool ResourceManager::IsResourceInCache(const std::string& path)
{
    std::shared_ptr<AssetCache> cache;
    std::int32_t bundleId = 0;
    return GetResourceInCache(NormalisePath(path), ResolveLevel::None, cache, bundleId) != nullptr;
}

int ResourceManager::ManualResourceCount()
{
    const ResourceManager& self = Instance();
    return static_cast<int>(self.m_resIdToTopResIndexMap.size() + self.m_loadingResIdToReleaseFlagMap.size());
}

// An unknown id gives an empty index with a null entry, so callers must test the entry before
// using it.
ManualResIndex ResourceManager::TopResIndex(int manualResId)
{
    const ResourceManager& self = Instance();
    const auto found = self.m_resIdToTopResIndexMap.find(manualResId);
    return found == self.m_resIdToTopResIndexMap.end() ? ManualResIndex{} : found->second;
}

void ResourceManager::QueueUnloadCachedBundleRecursively(const std::string& path)
{
    // Stores the path, not the entry, so the entry is looked up when the release routine gets
    // there and may be gone by then.
    Instance().m_unloadCachedBundleQueue.push_back(path);
}

// Adds one line such as "F120, T", the time text, ": " and the message. The level is not tested
// here; callers ask IsLogging first, which also saves them building the text. Printing is a
// separate switch, and the buffer gets the line either way.
void ResourceManager::Log(const std::string& str)
{
    std::string line = "F";
    line += std::to_string(Ostrel::Time::FrameCount());
    line += ", T";
    line += TimeText();
    line += ": ";
    line += str;
    if (m_bPrintLog)
        Ostrel::EngineLog::Log(line);
    m_logBuffer.push_back(std::move(line));
}

std::string ResourceManager::GetLog()
{
    std::string text;
    for (const std::string& line : m_logBuffer)
        text += line + "\n";
    return text;
}

void ResourceManager::SetLogLevel(LogLevel level)
{
    // Keeps a repeated request for Verbose from wiping the log and totals gathered so far.
    if (level == m_logLevel)
        return;
    m_logLevel = level;
    // Going to Verbose starts a fresh log with its totals at zero. A change to another level keeps
    // the log and adds the totals as closing lines, so the text can still be read after logging
    // has stopped.
    if (level == LogLevel::Verbose)
    {
        m_logBuffer.clear();
        m_logBuffer.push_back("===========Reslog==========");
        m_totalAsyncLoadTime = 0.0f;
        m_totalLoadTime = 0.0f;
        m_totalCreateFromMemoryImmediateEndTime = 0.0f;
        return;
    }
    // Times are summed in seconds and shown in milliseconds: 0.25 becomes 250 ms.
    m_logBuffer.push_back("total load time: " + ResourceText::Number(m_totalLoadTime * 1000.0f) + " ms");
    m_logBuffer.push_back("total async load time: " + ResourceText::Number(m_totalAsyncLoadTime * 1000.0f) +
                          " ms");
    m_logBuffer.push_back("total CreateFromMemoryImmediate time: " +
                          ResourceText::Number(m_totalCreateFromMemoryImmediateEndTime * 1000.0f) + " ms");
}

void ResourceManager::LogCreateFromMemoryImmediateBegin()
{
    if (IsLogging(LogLevel::Verbose))
        m_createFromMemoryImmediateBeginTime = Ostrel::Time::RealtimeSinceStartup();
}

void ResourceManager::LogCreateFromMemoryImmediateEnd(const std::string& path)
{
    if (!IsLogging(LogLevel::Verbose))
        return;
    const float spent = Ostrel::Time::RealtimeSinceStartup() - m_createFromMemoryImmediateBeginTime;
    // The sum goes into the closing lines that SetLogLevel writes, while the line below records
    // this one bundle.
    m_totalCreateFromMemoryImmediateEndTime += spent;
    Log("CreateFromMemoryImmediate: " + path + " @ " + ResourceText::Number(spent * 1000.0f) + " ms");
}
