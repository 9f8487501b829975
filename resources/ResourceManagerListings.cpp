// The resource manager's debug listings: entries by kind, the GC-mode
// dependencies of a path, the tree of a manual id, the search of an
// instance id, the raw bundle open and the manual resources as Lua tables.
// Listings only read: none of them changes how later loads are held.
#include "resources/ResourceManager.h"

#include "resources/ResourceLoader.h"
#include "resources/ResourceManagerCacheMap.h"

#include <algorithm>
#include <stdexcept>

namespace
{

// The engine's type name of a loaded object.
const char* TypeName(const Ostrel::Object& obj)
{
    // Loaded assets share one engine base that carries a kind. An object without that base is told
    // apart by a second cast: a bundle gives "AssetBundle", anything else "SceneObject".
    const auto* asset = dynamic_cast<const Ostrel::Asset*>(&obj);
    if (asset == nullptr)
        return dynamic_cast<const Ostrel::AssetBundle*>(&obj) != nullptr ? "AssetBundle" : "SceneObject";
    // There is no default case, so a kind that matches none of the cases leaves the switch and
    // ends as "Object".
    switch (asset->Kind())
    {
    // An object template gets the same name as an object that is not an asset at all, so readers
    // of the listing can't tell the two apart.
    case Ostrel::AssetKind::ObjectTemplate:
        return "SceneObject";
    case Ostrel::AssetKind::Texture2D:
        return "Texture2D";
    case Ostrel::AssetKind::Sprite:
        return "Sprite";
    case Ostrel::AssetKind::SpriteAtlas:
        return "SpriteAtlas";
    case Ostrel::AssetKind::Material:
        return "Material";
    case Ostrel::AssetKind::AnimationClip:
        return "AnimationClip";
    case Ostrel::AssetKind::Generic:
        return "TextAsset";
    case Ostrel::AssetKind::Bundle:
        return "AssetBundle";
    case Ostrel::AssetKind::Mesh:
        return "Mesh";
    case Ostrel::AssetKind::Font:
        return "Font";
    case Ostrel::AssetKind::AudioClip:
        return "AudioClip";
    case Ostrel::AssetKind::AudioMixer:
        return "AudioMixer";
    case Ostrel::AssetKind::AnimatorController:
        return "AnimatorController";
    case Ostrel::AssetKind::AnimatorOverrideController:
        return "AnimatorOverrideController";
    case Ostrel::AssetKind::TimelineAsset:
        return "TimelineAsset";
    case Ostrel::AssetKind::TimelineTrack:
        return "TimelineTrack";
    case Ostrel::AssetKind::ShaderVariantSet:
        return "ShaderVariantSet";
    }
    return "Object";
}

// True when a slot of the array currently resolves to an object with this instance id. A null
// array holds nothing, and slots that resolve to null are passed over.
bool HoldsInstance(const AssetArray& assets, int instanceID)
{
    if (!assets)
        return false;
    for (const Ostrel::AssetRef& slot : *assets)
    {
        if (const Ostrel::Object* obj = slot.Get(); obj != nullptr && obj->GetInstanceId() == instanceID)
            return true;
    }
    return false;
}

// Asks the entry itself through its out parameter, which starts as null so that an entry that
// leaves it alone counts as having no cached asset.
bool HasCachedAsset(const AssetCache& cache)
{
    Ostrel::Object* asset = nullptr;
    cache.GetCachedAsset(asset);
    return asset != nullptr;
}

} // namespace

// Shared body of the listings below: the predicate picks entries, and their paths follow in the
// order the entries were made. Two matches "a" and "b" give "count: 2", then "a", then "b", each
// on its own line; no match gives "count: 0" alone. The predicate runs while the entry list is
// being walked, so it must not add or remove entries.
std::string ResourceManager::ListEntries(const std::function<bool(const AssetCache&)>& listed)
{
    int count = 0;
    std::string paths;
    for (const std::shared_ptr<AssetCache>& cache : Instance().m_assetCacheMap->Entries())
    {
        if (!listed(*cache))
            continue;
        ++count;
        paths += *cache->path;
        paths += '\n';
    }
    return "count: " + std::to_string(count) + "\n" + paths;
}

std::string ResourceManager::GetAllCachedBundles()
{
    return ListEntries([](const AssetCache& cache) { return cache.assetBundle.Get() != nullptr; });
}

std::string ResourceManager::GetAllBundlesWithStream()
{
    return ListEntries([](const AssetCache& cache)
                       { return cache.assetBundle.Get() != nullptr && cache.bundleFileInfo.sourceStream; });
}

std::string ResourceManager::GetAllCachedAssets()
{
    return ListEntries(&HasCachedAsset);
}

std::string ResourceManager::GetAllLoadingResources()
{
    return ListEntries([](const AssetCache& cache) { return cache.bLoading; });
}

std::string ResourceManager::GetAllResources()
{
    return ListEntries([](const AssetCache&) { return true; });
}

// Manual entries are those not in GC mode. With onlyInCache false they are listed even when
// nothing is cached for them; with true, an entry must also have a cached asset.
std::string ResourceManager::GetAllManualResources(bool onlyInCache)
{
    return ListEntries([onlyInCache](const AssetCache& cache)
                       { return !cache.useGC && (!onlyInCache || HasCachedAsset(cache)); });
}

std::string ResourceManager::GetAllUseGCResources(bool onlyInCache)
{
    return ListEntries([onlyInCache](const AssetCache& cache)
                       { return cache.useGC && (!onlyInCache || HasCachedAsset(cache)); });
}

// Depth-first walk, parent before its dependencies. An entry outside GC mode adds no line but its
// dependencies are still followed. The stack holds just the current path from the root, not all
// visited entries, so a dependency reached by two branches is listed twice.
void ResourceManager::AppendUseGCDependencies(const AssetCache& cache, std::string& text)
{
    if (cache.useGC)
        text += *cache.path + "\n";
    if (!cache.assetDepends || !cache.assetDepends->deps)
        return;
    // The push must be matched by the pop after the loop. An entry left on the stack would look
    // like a cycle to its siblings and be skipped.
    m_walkStack.push_back(&cache);
    for (const KTAssetBundleHeader::DepInfo& dep : *cache.assetDepends->deps)
    {
        // This looks up existing entries and makes none, so a dependency without an entry is left
        // out of the text.
        const std::shared_ptr<AssetCache> depCache =
            FindAssetCache(dep.path ? std::string_view(*dep.path) : std::string_view());
        // A cycle in the headers is not followed round again.
        if (depCache &&
            std::find(m_walkStack.begin(), m_walkStack.end(), depCache.get()) == m_walkStack.end())
            AppendUseGCDependencies(*depCache, text);
    }
    m_walkStack.pop_back();
}

std::string ResourceManager::GetUseGCDependencies(const std::string& path)
{
    const std::string key = UnifyPath(path);
    const std::shared_ptr<AssetCache> cache = FindAssetCache(key);
    if (!cache)
        throw std::out_of_range("The given key was not present in the dictionary: " + key);
    ResourceManager& self = Instance();
    // The walk stack is a member shared with the other recursive walks, so each walk starts by
    // emptying it.
    self.m_walkStack.clear();
    std::string text;
    self.AppendUseGCDependencies(*cache, text);
    return text;
}

// Writes one line for the index and then the lines of its recorded dependencies, parent first, for
// example "a, bundleId: 3, refCount: 2". A missing item anywhere in the tree throws, and the text
// gathered so far is then dropped by the caller.
void ResourceManager::AppendResInfo(const ManualResIndex& index, std::string& text)
{
    const ManualResItem* item = index.assetCache ? index.assetCache->FindItem(index.bundleId) : nullptr;
    if (item == nullptr)
        throw std::out_of_range("The given key was not present in the dictionary: " +
                                std::to_string(index.bundleId));
    text += *index.assetCache->path + ", bundleId: " + std::to_string(index.bundleId) +
            ", refCount: " + std::to_string(item->refCount) + "\n";
    for (const ManualResIndex& dep : item->depResIndices)
        AppendResInfo(dep, text);
}

std::string ResourceManager::GetResInfoById(int resId)
{
    ResourceManager& self = Instance();
    // A finished id has a row in the top map and gets its whole tree. The loading map is consulted
    // after that, for ids that have no row yet.
    if (const auto row = self.m_resIdToTopResIndexMap.find(resId); row != self.m_resIdToTopResIndexMap.end())
    {
        std::string text;
        self.AppendResInfo(row->second, text);
        return text;
    }
    const auto loading = self.m_loadingResIdToReleaseFlagMap.find(resId);
    if (loading == self.m_loadingResIdToReleaseFlagMap.end())
        return "<invalid resId>";
    // The flag is set when the caller releases an id before its load completes. "<new res>"
    // therefore means still loading and still wanted.
    return loading->second ? "<released res>" : "<new res>";
}

// Returns the path of the first match in creation order, or an empty string when nothing matches.
// Three places are searched: the entry's single asset, its current array, and the arrays held by
// its manual items, which may belong to other bundle ids than the current one.
std::string ResourceManager::SearchInstanceID(int instanceID)
{
    for (const std::shared_ptr<AssetCache>& cache : Instance().m_assetCacheMap->Entries())
    {
        const Ostrel::Object* asset = cache->asset.Get();
        if ((asset != nullptr && asset->GetInstanceId() == instanceID) ||
            HoldsInstance(cache->assetsRef, instanceID))
            return *cache->path;
        if (!cache->bundleIdToResItemMap)
            continue;
        for (const auto& [bundleId, item] : *cache->bundleIdToResItemMap)
        {
            if (HoldsInstance(item.assets, instanceID))
                return *cache->path;
        }
    }
    return "";
}

Ostrel::AssetBundle* ResourceManager::LoadAssetBundleRaw(const std::string& path)
{
    Ostrel::AssetBundle* opened = nullptr;
    // The callback writes to a local by reference, so it has to run before this function returns.
    // If it does not run, the result is null. The header and file info are ignored, and no cache
    // entry is made for the bundle here.
    ResourceLoader::LoadAssetBundleImmediate(
        UnifyPath(path),
        [&opened](Ostrel::AssetBundle* bundle, ResourceLoader::Header, BundleFileInfo) { opened = bundle; });
    return opened;
}

// Leaves two tables on the stack. The first maps path to bundle id to a table with "assets" (type
// names) and "deps" (path to bundle id). The second maps manual id to a table with "path" and
// "bundleId".
int ResourceManager::GetAllManualResInfoForLua(lua_State* L)
{
    ResourceManager& self = Instance();
    LuaDLL::lua_newtable(L);
    // An absolute index, so the final store for each entry still finds this table after more
    // values have been pushed above it.
    const int byPath = LuaDLL::lua_gettop(L);
    for (const std::shared_ptr<AssetCache>& cache : self.m_assetCacheMap->Entries())
    {
        // The path stays on the stack as the key until the store into byPath at the end of this
        // round, which pops both the key and the finished table.
        LuaDLL::lua_pushstring(L, cache->path);
        LuaDLL::lua_newtable(L);
        const int byBundle = LuaDLL::lua_gettop(L);
        if (cache->bundleIdToResItemMap)
        {
            for (const auto& [bundleId, item] : *cache->bundleIdToResItemMap)
            {
                LuaDLL::lua_pushinteger(L, bundleId);
                // Two tables are pushed: the item's table, then its asset list on top. The list is
                // popped into the item's "assets" field once it is filled.
                LuaDLL::lua_newtable(L);
                LuaDLL::lua_newtable(L);
                // Counts live slots, not positions, so the Lua list has no holes. Slots A, null, B
                // become entries 1 and 2.
                std::int64_t n = 0;
                if (item.assets)
                {
                    for (const Ostrel::AssetRef& slot : *item.assets)
                    {
                        if (const Ostrel::Object* obj = slot.Get())
                        {
                            LuaDLL::lua_pushstring(L, TypeName(*obj));
                            LuaDLL::lua_rawseti(L, -2, ++n);
                        }
                    }
                }
                LuaDLL::lua_setfield(L, -2, "assets");
                LuaDLL::lua_newtable(L);
                // The path is the key, so two dependencies with the same path would share one
                // field and the later bundle id would stand.
                for (const ManualResIndex& dep : item.depResIndices)
                {
                    LuaDLL::lua_pushstring(L, dep.assetCache->path);
                    LuaDLL::lua_pushinteger(L, dep.bundleId);
                    LuaDLL::lua_rawset(L, -3);
                }
                LuaDLL::lua_setfield(L, -2, "deps");
                // Pops the bundle id pushed at the start of this round together with the item
                // table, leaving byBundle on top again for the next item.
                LuaDLL::lua_rawset(L, byBundle);
            }
        }
        LuaDLL::lua_rawset(L, byPath);
    }
    LuaDLL::lua_newtable(L);
    for (const auto& [id, index] : self.m_resIdToTopResIndexMap)
    {
        LuaDLL::lua_pushinteger(L, id);
        LuaDLL::lua_newtable(L);
        LuaDLL::lua_pushstring(L, index.assetCache->path);
        LuaDLL::lua_setfield(L, -2, "path");
        LuaDLL::lua_pushnumber(L, index.bundleId);
        LuaDLL::lua_setfield(L, -2, "bundleId");
        LuaDLL::lua_rawset(L, -3);
    }
    // Tells Lua to take the top two stack values as results: the table by path, then the table by
    // manual id. Each loop above must leave the stack balanced for this to hold.
    return 2;
}
