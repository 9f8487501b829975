// The engine's owner of assets and bundles: their memory, the names of the
// loaded bundles, the requests waiting for a frame and the unload of unused
// assets. Engine-internal; Engine::RunFrame calls BeginFrame in its input
// phase and Engine::Reset calls Reset.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ostrel
{

class Asset;
class AssetBundle;
class AsyncOperation;
enum class AssetKind : std::uint8_t;

class AssetStore
{
public:
    static AssetStore& Instance();

    // Takes ownership of a new asset; returns it.
    template <class T> T* Adopt(std::unique_ptr<T> asset)
    {
        T* raw = asset.get();
        AdoptAsset(std::move(asset));
        return raw;
    }
    // The first living asset of the kind and name that a loaded bundle holds,
    // one of preferred's first; null for none.
    Asset* FindLoaded(AssetKind kind, const std::string& name, const AssetBundle* preferred) const;
    // The memory of a destroyed asset, kept until the next frame's start.
    void Bury(Asset* asset);

    bool ClaimBundleName(const std::string& name) { return m_loadedNames.insert(name).second; }
    void ReleaseBundleName(const std::string& name) { m_loadedNames.erase(name); }
    int LoadedBundleCount() const { return static_cast<int>(m_loadedNames.size()); }

    // Runs complete at the start of the frame `frames` frames from now (at
    // once for 0).
    void Later(int frames, std::function<void()> complete);
    void QueueUnloadUnused(std::shared_ptr<AsyncOperation> operation);

    void BeginFrame();
    void Reset();

private:
    struct Pending
    {
        int framesLeft;
        std::function<void()> complete;
    };

    void AdoptAsset(std::unique_ptr<Asset> asset);
    void UnloadUnused();

    std::map<int, std::unique_ptr<Asset>> m_assets;
    std::vector<std::unique_ptr<Asset>> m_graveyard;
    std::set<std::string> m_loadedNames;
    std::vector<Pending> m_pending;
    std::vector<std::shared_ptr<AsyncOperation>> m_unloadUnused;
};

} // namespace Ostrel
