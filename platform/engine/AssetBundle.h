// The engine's asset bundles: created from a file at an offset, from a
// stream or from memory, each at once or as a request that completes over
// frames; their assets loaded all at once or by request; unloaded with or
// without the assets loaded from them. A bundle's name is stored in its
// body (AssetBundleFormat.h); creating a bundle whose name is loaded
// already fails, as does a body that does not parse. Requests complete at
// the start of a later frame, as AsyncSettings says. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/AsyncOperation.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Ostrel
{

class AssetBundleCreateRequest;
class AssetBundleRequest;

// Bytes the engine reads a bundle from: a seekable source the caller owns.
class BundleSource
{
public:
    virtual ~BundleSource() = default;
    virtual std::int64_t Length() = 0;
    virtual void SeekTo(std::int64_t position) = 0;
    // Up to buffer.size() bytes; 0 at the end.
    virtual std::int32_t Read(std::span<std::uint8_t> buffer) = 0;
};

class AssetBundle : public Asset
{
public:
    // How requests behave; tests change it, Engine::Reset restores it.
    struct AsyncSettings
    {
        // Frames until a request is done: made in frame n, it is done at the
        // start of frame n + frames (0: done when made).
        int createFrames = 1;
        int loadFrames = 1;
        // A creation request completes without a bundle.
        bool failCreate = false;
        // No request is made (the creation or load call returns null).
        bool refuseCreate = false;
        bool refuseLoad = false;
    };
    static AsyncSettings& Async();

    // Null when the file cannot be read or holds no bundle at offset (crc is
    // not checked), or the bundle's name is loaded.
    static AssetBundle* LoadFromFile(const std::string& path, std::uint32_t crc = 0,
                                     std::uint64_t offset = 0);
    static AssetBundle* LoadFromMemory(std::span<const std::uint8_t> binary);
    // Reads the source from its start.
    static AssetBundle* LoadFromStream(BundleSource& stream);
    // The bytes are read when the request is made; the bundle is made when
    // it completes.
    static std::shared_ptr<AssetBundleCreateRequest>
    LoadFromFileAsync(const std::string& path, std::uint32_t crc = 0, std::uint64_t offset = 0);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> binary);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromStreamAsync(BundleSource& stream);

    // Bundles loaded now.
    static int LoadedCount();

    const std::string& BundleName() const { return m_body.name; }
    bool isStreamedSceneAssetBundle() const { return m_body.streamedScene; }
    // Every asset in body order; the ones loaded before are returned again.
    // Empty for a streamed-scene bundle.
    std::vector<Object*> LoadAllAssets();
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();
    // Destroys the bundle; with unloadAllLoadedObjects also every asset
    // loaded from it, else they stay (held by nothing of the bundle).
    void Unload(bool unloadAllLoadedObjects);

private:
    friend class AssetStore;

    explicit AssetBundle(BundleBody body);
    static AssetBundle* Create(std::span<const std::uint8_t> bytes);
    static std::shared_ptr<AssetBundleCreateRequest> CreateLater(std::vector<std::uint8_t> bytes);

    BundleBody m_body;
    std::vector<Handle<Asset>> m_loaded;
};

class AssetBundleCreateRequest : public AsyncOperation
{
public:
    // The bundle once done; null when the creation failed or it was unloaded.
    AssetBundle* assetBundle() const { return m_bundle.Get(); }

private:
    friend class AssetBundle;
    Handle<AssetBundle> m_bundle;
};

class AssetBundleRequest : public AsyncOperation
{
public:
    // The assets once done (the living ones).
    std::vector<Object*> allAssets() const;

private:
    friend class AssetBundle;
    std::vector<Handle<Object>> m_assets;
};

} // namespace Ostrel
