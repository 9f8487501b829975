// Ownership of assets, pending requests and the unload of unused assets.
#include "platform/engine/AssetStore.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/AsyncOperation.h"

#include <utility>

namespace Ostrel
{

AssetStore& AssetStore::Instance()
{
    // Never destroyed, like the engine.
    static AssetStore* s_store = new AssetStore();
    return *s_store;
}

void AssetStore::AdoptAsset(std::unique_ptr<Asset> asset)
{
    const int id = asset->GetInstanceId();
    // Ids must be unique: emplace keeps an existing entry and would leave the pointer Adopt
    // returns without an owner.
    m_assets.emplace(id, std::move(asset));
}

Asset* AssetStore::FindLoaded(AssetKind kind, const std::string& name, const AssetBundle* preferred) const
{
    Asset* first = nullptr;
    for (const auto& [id, asset] : m_assets)
    {
        if (asset->IsDestroyed() || asset->Kind() != kind || asset->Name() != name)
            continue;
        const AssetBundle* from = asset->LoadedFrom();
        if (from != nullptr && from == preferred)
            return asset.get();
        // Only remembered, since a match from preferred may come later in id order.
        if (from != nullptr && first == nullptr)
            first = asset.get();
    }
    return first;
}

void AssetStore::Bury(Asset* asset)
{
    const auto found = m_assets.find(asset->GetInstanceId());
    if (found == m_assets.end())
        return;
    // DestroyNow is still running on the asset, so its memory has to outlive the map entry.
    m_graveyard.push_back(std::move(found->second));
    m_assets.erase(found);
}

void AssetStore::Later(int frames, std::function<void()> complete)
{
    if (frames <= 0)
        complete();
    else
        m_pending.push_back(Pending{frames, std::move(complete)});
}

void AssetStore::QueueUnloadUnused(std::shared_ptr<AsyncOperation> operation)
{
    m_unloadUnused.push_back(std::move(operation));
}

void AssetStore::BeginFrame()
{
    // Cleared first, so assets destroyed later in this call keep their memory until the next
    // frame.
    m_graveyard.clear();
    // Completions may queue more requests; those wait for later frames.
    std::vector<Pending> due;
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        // A count of 2 goes to 1 and stays, then to 0 a frame later. Due requests leave the list
        // before running, since a Later call from one of them would invalidate the iterator.
        if (--it->framesLeft <= 0)
        {
            due.push_back(std::move(*it));
            it = m_pending.erase(it);
        }
        else
            ++it;
    }
    for (Pending& pending : due)
        pending.complete();
    if (!m_unloadUnused.empty())
    {
        UnloadUnused();
        // Emptied before completing, so a request queued from a completion waits for the next
        // frame.
        for (const auto& operation : std::exchange(m_unloadUnused, {}))
            operation->Complete();
    }
}

void AssetStore::UnloadUnused()
{
    // Collected first, as each destruction erases from m_assets. What a destroyed template kept
    // was still held at this point and goes only in a later unload.
    std::vector<Asset*> unused;
    for (const auto& [id, asset] : m_assets)
    {
        if (asset->Kind() != AssetKind::Bundle && asset->StrongCount() == 0 && asset->LoadedFrom() == nullptr)
            unused.push_back(asset.get());
    }
    for (Asset* asset : unused)
        DestroyImmediate(asset, true);
}

void AssetStore::Reset()
{
    // Assets are freed without DestroyNow; the pending completions and unload operations below are
    // dropped, neither run nor completed.
    for (auto& [id, asset] : m_assets)
        m_graveyard.push_back(std::move(asset));
    m_assets.clear();
    m_graveyard.clear();
    m_loadedNames.clear();
    m_pending.clear();
    m_unloadUnused.clear();
    AssetBundle::Async() = AssetBundle::AsyncSettings{};
    SpriteAtlas::Copies() = SpriteAtlas::CopySettings{};
}

} // namespace Ostrel
