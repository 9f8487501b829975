// Bundle creation in its three forms, asset loading and unloading.
#include "platform/engine/AssetBundle.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Font.h"
#include "platform/engine/Mesh.h"

#include <fstream>
#include <limits>
#include <map>
#include <optional>

namespace Ostrel
{

namespace
{

// The whole body at offset of a real file; nothing when it is not there.
std::optional<std::vector<std::uint8_t>> ReadFileBody(const std::string& path, std::uint64_t offset)
{
    std::ifstream in(path, std::ios::binary);
    // An offset above the largest streamoff would not survive the signed cast below, so it counts
    // as unreadable.
    if (!in || offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
        return std::nullopt;
    in.seekg(static_cast<std::streamoff>(offset));
    // Only the prefix is read at first, since it tells how long the body is. An offset at or past
    // the end of the file fails in this read.
    std::vector<std::uint8_t> bytes(AssetBundleFormat::PrefixSize);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    std::uint32_t length = 0;
    try
    {
        length = AssetBundleFormat::ReadBodyLength(bytes);
    }
    catch (const BundleFormatError&)
    {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const auto end = static_cast<std::uint64_t>(in.tellg());
    // The stored length is checked against the file before the buffer grows to it: at offset 100 a
    // length of 50 needs a file of at least 150 bytes. The sum cannot wrap, as the offset fits in
    // 63 bits and the length in 32.
    if (end < offset + length)
        return std::nullopt;
    // The length counts the prefix too. Resizing keeps the prefix bytes already read, so only
    // length minus PrefixSize bytes follow and the result is the whole body, as Create expects it.
    bytes.resize(length);
    in.seekg(static_cast<std::streamoff>(offset + AssetBundleFormat::PrefixSize));
    if (!in.read(reinterpret_cast<char*>(bytes.data() + AssetBundleFormat::PrefixSize),
                 static_cast<std::streamsize>(length - AssetBundleFormat::PrefixSize)))
        return std::nullopt;
    return bytes;
}

// Gives nothing only when the length is negative or above the 32-bit maximum. A source that ends
// early gives the bytes it had, and the parser in Create decides whether they make a bundle.
std::optional<std::vector<std::uint8_t>> ReadSource(BundleSource& stream)
{
    const std::int64_t length = stream.Length();
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    stream.SeekTo(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < bytes.size())
    {
        // A read may return fewer bytes than asked for, so each one continues where the last
        // stopped: after 40 of 100 bytes the next gets the remaining 60. Zero or a negative count
        // ends the loop, which would otherwise never finish.
        const std::int32_t n = stream.Read(std::span(bytes).subspan(got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

AssetBundle::AsyncSettings& AssetBundle::Async()
{
    static AsyncSettings s_settings;
    return s_settings;
}

// The base is initialized before m_body, so the name is read before the body is moved away.
AssetBundle::AssetBundle(BundleBody body) : Asset(AssetKind::Bundle, body.name), m_body(std::move(body))
{
    // One empty handle per record: m_loaded[i] always belongs to m_body.assets[i], and
    // LoadAllAssets relies on the shared index.
    m_loaded.resize(m_body.assets.size());
}

AssetBundle* AssetBundle::Create(std::span<const std::uint8_t> bytes)
{
    BundleBody body;
    try
    {
        body = AssetBundleFormat::Read(bytes);
    }
    catch (const BundleFormatError&)
    {
        return nullptr;
    }
    // The name is known only after parsing. A successful claim lasts until Unload releases it, and
    // a refused one drops the parsed body without making a bundle.
    if (!AssetStore::Instance().ClaimBundleName(body.name))
        return nullptr;
    // The constructor is private, so std::make_unique could not call it. The store takes ownership
    // and callers get a plain pointer.
    return AssetStore::Instance().Adopt(std::unique_ptr<AssetBundle>(new AssetBundle(std::move(body))));
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path, std::uint32_t /*crc*/, std::uint64_t offset)
{
    const auto bytes = ReadFileBody(path, offset);
    return bytes ? Create(*bytes) : nullptr;
}

AssetBundle* AssetBundle::LoadFromMemory(std::span<const std::uint8_t> binary)
{
    return Create(binary);
}

AssetBundle* AssetBundle::LoadFromStream(BundleSource& stream)
{
    const auto bytes = ReadSource(stream);
    return bytes ? Create(*bytes) : nullptr;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::CreateLater(std::vector<std::uint8_t> bytes)
{
    if (Async().refuseCreate)
        return nullptr;
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // Copied now, so a change of the settings before completion does not affect this request.
    const bool fail = Async().failCreate;
    // The callback shares ownership of the request, which therefore lives until it completes even
    // if the caller drops it. The name is claimed only inside Create: two pending requests for the
    // same bundle name are both accepted, and the one that runs second ends without a bundle.
    AssetStore::Instance().Later(Async().createFrames,
                                 [request, bytes = std::move(bytes), fail]
                                 {
                                     if (!fail)
                                         request->m_bundle = Create(bytes);
                                     // Runs after a failure too, so waiting code finishes and
                                     // finds a null bundle.
                                     request->Complete();
                                 });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest>
AssetBundle::LoadFromFileAsync(const std::string& path, std::uint32_t /*crc*/, std::uint64_t offset)
{
    auto bytes = ReadFileBody(path, offset);
    // An unreadable file is passed on as an empty body. The caller still gets a request, and the
    // failure shows when it completes; a null return is left to refuseCreate.
    return CreateLater(bytes ? std::move(*bytes) : std::vector<std::uint8_t>());
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> binary)
{
    return CreateLater(std::move(binary));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromStreamAsync(BundleSource& stream)
{
    // The source is read to the end before this returns, so the callback never touches it and the
    // caller may let it go.
    auto bytes = ReadSource(stream);
    return CreateLater(bytes ? std::move(*bytes) : std::vector<std::uint8_t>());
}

int AssetBundle::LoadedCount()
{
    return AssetStore::Instance().LoadedBundleCount();
}

std::vector<Object*> AssetBundle::LoadAllAssets()
{
    std::vector<Object*> result;
    if (IsDestroyed() || m_body.streamedScene)
        return result;
    AssetStore& store = AssetStore::Instance();
    // Textures first, so that sprites can name them; atlases last, so that
    // they can pack the sprites.
    std::map<std::string, Texture2D*> textures;
    std::map<std::string, Sprite*> sprites;
    // Textures are pass 0, atlases pass 2 and the other kinds pass 1. A new kind that refers to
    // assets by name needs a pass after the ones it refers to.
    const auto passOf = [](AssetKind kind) {
        return kind == AssetKind::Texture2D ? 0 : kind == AssetKind::SpriteAtlas ? 2 : 1;
    };
    for (const int pass : {0, 1, 2})
    {
        for (std::size_t i = 0; i < m_body.assets.size(); ++i)
        {
            const BundleAssetRecord& record = m_body.assets[i];
            if (passOf(record.kind) != pass)
                continue;
            // Null when the asset was never made or has been destroyed since; in both cases it is
            // made from its record again. Living assets are reused, so repeated calls return the
            // same objects.
            Asset* asset = m_loaded[i].Get();
            if (asset == nullptr)
            {
                std::unique_ptr<Asset> made;
                switch (record.kind)
                {
                case AssetKind::ObjectTemplate:
                    made = std::make_unique<ObjectTemplate>(record.name, record.nodes);
                    break;
                case AssetKind::Texture2D:
                    made = std::make_unique<Texture2D>(record.name, record.width, record.height);
                    break;
                case AssetKind::Sprite:
                    // A main texture name that this bundle lacks gives a null texture, because the
                    // map lookup inserts a null entry. The second texture is optional, and an
                    // empty name skips the lookup.
                    made =
                        std::make_unique<Sprite>(record.name, textures[record.first],
                                                 record.second.empty() ? nullptr : textures[record.second]);
                    break;
                case AssetKind::SpriteAtlas:
                {
                    std::vector<Sprite*> packed;
                    for (const std::string& spriteName : record.names)
                    {
                        const auto found = sprites.find(spriteName);
                        // A missing sprite is kept as null rather than skipped, so packed[i] still
                        // belongs to record.names[i].
                        packed.push_back(found != sprites.end() ? found->second : nullptr);
                    }
                    made = std::make_unique<SpriteAtlas>(record.name, record.names, std::move(packed));
                    break;
                }
                case AssetKind::Material:
                    made = std::make_unique<Material>(record.name, record.first);
                    break;
                case AssetKind::AnimationClip:
                {
                    auto clip = std::make_unique<AnimationClip>(record.name, record.length,
                                                                static_cast<WrapMode>(record.wrapMode));
                    for (const AnimationEvent& event : record.events)
                        clip->AddEvent(event);
                    made = std::move(clip);
                    break;
                }
                case AssetKind::AudioClip:
                    made = std::make_unique<AudioClip>(record.name, record.length);
                    break;
                case AssetKind::AudioMixer:
                    made = std::make_unique<AudioMixer>(record.name, record.names);
                    break;
                case AssetKind::Mesh:
                {
                    auto mesh = std::make_unique<Mesh>(record.name);
                    mesh->SetVertices(record.vertices);
                    mesh->SetTriangles(record.triangles);
                    mesh->SetBounds(record.bounds);
                    made = std::move(mesh);
                    break;
                }
                case AssetKind::Font:
                    // A face FreeType refuses is left out, with an error.
                    try
                    {
                        made = std::make_unique<Font>(
                            record.name, FontFace::FromFile(record.name, record.bytes), record.width, true);
                    }
                    catch (const FontFormatError& error)
                    {
                        EngineLog::LogError(error.what());
                        // Goes on with the next record, past the adoption below. The slot stays
                        // empty, so the font is absent from the result and a later call tries it
                        // again.
                        continue;
                    }
                    break;
                default:
                    made = std::make_unique<GenericAsset>(record.name, record.bytes);
                    break;
                }
                // Set while the asset is still held here, because the next line gives ownership to
                // the store; the bundle keeps just a handle.
                made->m_bundle = this;
                asset = store.Adopt(std::move(made));
                m_loaded[i] = asset;
            }
            // Reused assets are entered as well, so a sprite that has to be made again finds a
            // texture loaded by an earlier call. Of two textures with the same name, the later
            // record wins.
            if (record.kind == AssetKind::Texture2D)
                textures[record.name] = static_cast<Texture2D*>(asset);
            else if (record.kind == AssetKind::Sprite)
                sprites[record.name] = static_cast<Sprite*>(asset);
        }
    }
    // Walks the slots rather than the passes to restore body order: records atlas, sprite, texture
    // are made in reverse but returned as atlas, sprite, texture.
    for (const Handle<Asset>& asset : m_loaded)
    {
        if (asset.Get() != nullptr)
            result.push_back(asset.Get());
    }
    return result;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync()
{
    if (Async().refuseLoad || IsDestroyed())
        return nullptr;
    auto request = std::make_shared<AssetBundleRequest>();
    // The callback holds a handle to the bundle, not a pointer. If the bundle is unloaded before
    // the callback runs, the request still completes, with no assets.
    AssetStore::Instance().Later(Async().loadFrames,
                                 [request, bundle = Handle<AssetBundle>(this)]
                                 {
                                     if (AssetBundle* b = bundle.Get())
                                     {
                                         for (Object* asset : b->LoadAllAssets())
                                             request->m_assets.emplace_back(asset);
                                     }
                                     request->Complete();
                                 });
    return request;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    if (IsDestroyed())
        return;
    // Taken out of the bundle because the handles are needed after it is destroyed. From that
    // point on only this local and the parameter may be used, not members.
    std::vector<Handle<Asset>> loaded = std::move(m_loaded);
    m_loaded.clear();
    if (!unloadAllLoadedObjects)
    {
        // Templates that stay are given the loaded assets while the bundle still exists. With
        // unloadAllLoadedObjects this is skipped, since they are destroyed below.
        for (const Handle<Asset>& asset : loaded)
            if (asset.Get() != nullptr && asset->Kind() == AssetKind::ObjectTemplate)
                static_cast<ObjectTemplate*>(asset.Get())->KeepNamedAssets(loaded);
    }
    // Frees the name so that a bundle with the same name can be created again. It comes before the
    // destruction because it reads m_body.
    AssetStore::Instance().ReleaseBundleName(m_body.name);
    m_destroyAllowed = true;
    Object::DestroyImmediate(this);
    if (unloadAllLoadedObjects)
    {
        for (const Handle<Asset>& asset : loaded)
            Ostrel::DestroyImmediate(asset.Get(), true);
    }
}

// Empty until the request completes. Assets destroyed since then are left out, so a later call can
// return fewer, and positions need not match the bundle's records.
std::vector<Object*> AssetBundleRequest::allAssets() const
{
    std::vector<Object*> result;
    for (const Handle<Object>& asset : m_assets)
    {
        if (Object* obj = asset.Get())
            result.push_back(obj);
    }
    return result;
}

} // namespace Ostrel
