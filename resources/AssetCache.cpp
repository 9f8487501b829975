// The resource manager's entry per bundle path.
#include "resources/AssetCache.h"

#include "platform/engine/Assets.h"

namespace
{

// Tracks what is loaded for one bundle path: the attached bundle, a weak main asset, and
// reference-counted items keyed by bundle-instance id. OnAssetBundleLoaded attaches a bundle and
// draws its id, SetAssets records the loaded objects, and the getters prefer an item's assets over
// the weak one. ReleaseResource takes an instance down once its count is 0, but the current
// instance stays while dependedLoadingCount is above 0. GC mode discards the item map, so the
// release methods then do nothing.
Ostrel::Object* FirstOf(const AssetArray& assets)
{
    return assets && !assets->empty() ? assets->front().Get() : nullptr;
}

} // namespace

ManualResItem* AssetCache::FindItem(std::int32_t bundleId) const
{
    if (!bundleIdToResItemMap)
        return nullptr;
    const auto found = bundleIdToResItemMap->find(bundleId);
    return found == bundleIdToResItemMap->end() ? nullptr : &found->second;
}

std::int32_t AssetCache::GetCachedAsset(Ostrel::Object*& retAsset) const
{
    // The current instance's item wins; failing that, the oldest one, as the map is ordered by id.
    // With items 3 and 5 and current id 7, the result comes from 3. With no items the weak asset
    // is returned with id 0, which tells the caller there is no instance to release.
    if (!useGC && bundleIdToResItemMap)
    {
        if (const ManualResItem* item = FindItem(lastAssetBunbleId))
        {
            retAsset = FirstOf(item->assets);
            return lastAssetBunbleId;
        }
        if (!bundleIdToResItemMap->empty())
        {
            const auto& [id, item] = *bundleIdToResItemMap->begin();
            retAsset = FirstOf(item.assets);
            return id;
        }
    }
    retAsset = asset.Get();
    return 0;
}

std::int32_t AssetCache::GetCachedAssetIfReady(Ostrel::Object*& retAsset) const
{
    if (bLoading)
    {
        retAsset = nullptr;
        return 0;
    }
    return GetCachedAsset(retAsset);
}

Ostrel::Object* AssetCache::GetCurrentAsset(bool requireManually) const
{
    Ostrel::Object* result = nullptr;
    if (useGC || !requireManually)
    {
        GetCachedAsset(result);
        return result;
    }
    // Unlike GetCachedAsset, this path does not fall back to an older instance or the weak asset:
    // without an item for the current id the result is null.
    const ManualResItem* item = FindItem(lastAssetBunbleId);
    return item != nullptr ? FirstOf(item->assets) : nullptr;
}

AssetArray AssetCache::AddImplicitAssets(const std::vector<Ostrel::Object*>& assets) const
{
    auto array = std::make_shared<std::vector<Ostrel::AssetRef>>();
    const auto* sprite = assets.empty() ? nullptr : dynamic_cast<const Ostrel::Sprite*>(assets.front());
    // Only the first object is tested for being a sprite. Two sprites from an atlas bundle give
    // four slots: texture, alpha texture, then the sprites. The textures are added without a null
    // test, so readers of the array must expect empty slots.
    if (assetDepends && assetDepends->specialType == KTAssetBundleHeader::BundleSpecialType::Atlas &&
        sprite != nullptr)
    {
        array->emplace_back(sprite->Texture());
        array->emplace_back(sprite->AssociatedAlphaSplitTexture());
    }
    for (Ostrel::Object* obj : assets)
        array->emplace_back(obj);
    return array;
}

void AssetCache::SetAssets(const std::vector<Ostrel::Object*>* assets)
{
    asset = assets != nullptr && !assets->empty() ? assets->front() : nullptr;
    // A null argument clears the array, while an empty vector gives a non-null empty array,
    // keeping "nothing loaded" apart from "loaded but empty".
    assetsRef = assets != nullptr ? AddImplicitAssets(*assets) : nullptr;
}

void AssetCache::OnAssetBundleLoaded(Ostrel::AssetBundle* bundle, std::int32_t (*newId)())
{
    // Attaching the same bundle again keeps its id and assets; a new id would cut the entry off
    // from the items filed under the old one.
    if (bundle == assetBundle.Get())
        return;
    UnloadAssetBundle();
    SetAssets(nullptr);
    assetBundle = bundle;
    lastAssetBunbleId = newId();
}

void AssetCache::UnloadAssetBundle()
{
    Ostrel::AssetBundle* bundle = assetBundle.Get();
    if (bundle == nullptr)
        return;
    bundle->Unload(false);
    assetBundle = nullptr;
    if (bundleFileInfo.sourceStream)
    {
        // The source stream is disposed only after the bundle has been unloaded.
        bundleFileInfo.sourceStream->Dispose();
        bundleFileInfo.sourceStream.reset();
    }
}

void AssetCache::Unload()
{
    UnloadAssetBundle();
    SetAssets(nullptr);
}

void AssetCache::SetUseGC()
{
    useGC = true;
    bundleIdToResItemMap.reset();
}

void AssetCache::ReleaseResource(std::int32_t bundleId)
{
    if (useGC || !bundleIdToResItemMap)
        return;
    const auto found = bundleIdToResItemMap->find(bundleId);
    if (found == bundleIdToResItemMap->end() || found->second.refCount > 0 ||
        (dependedLoadingCount > 0 && bundleId == lastAssetBunbleId))
        return;
    // The array is moved out because erasing the item would drop its reference, and the loop below
    // still needs the slots.
    const AssetArray assets = std::move(found->second.assets);
    bundleIdToResItemMap->erase(found);
    // Releasing an older instance leaves the bundle attached: with current id 5, giving back 3
    // destroys only the assets of 3.
    if (bundleId == lastAssetBunbleId)
        UnloadAssetBundle();
    if (!assets)
        return;
    for (const Ostrel::AssetRef& slot : *assets)
    {
        if (Ostrel::Object* obj = slot.Get())
            Ostrel::DestroyImmediate(obj, true);
    }
}

bool AssetCache::IsFree() const
{
    // A null map counts as empty. An entry in GC mode never reports itself free.
    return !useGC && (!bundleIdToResItemMap || bundleIdToResItemMap->empty()) && dependedLoadingCount == 0;
}

int AssetCache::ReleaseCopiableAssetsByUniqueRef(std::int32_t bundleId)
{
    if (useGC || (dependedLoadingCount > 0 && bundleId == lastAssetBunbleId))
        return 0;
    const ManualResItem* item = FindItem(bundleId);
    // With a count of 2 or more another holder may still need the templates. The item itself stays
    // in the map either way.
    if (item == nullptr || item->refCount != 1)
        return 0;
    return DestroyObjectTemplates(item->assets);
}

int AssetCache::DestroyObjectTemplates(const AssetArray& assets)
{
    if (!assets)
        return 0;
    int destroyed = 0;
    for (const Ostrel::AssetRef& slot : *assets)
    {
        if (auto* objectTemplate = dynamic_cast<Ostrel::ObjectTemplate*>(slot.Get()))
        {
            Ostrel::DestroyImmediate(objectTemplate, true);
            ++destroyed;
        }
    }
    return destroyed;
}
