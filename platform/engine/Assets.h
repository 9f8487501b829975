// The engine's assets: objects loaded from asset bundles, owned by the
// engine and kept as plain data (object templates that instantiate to scene
// objects, textures, sprites with their textures, sprite atlases, materials,
// animation clips, generic assets). Code outside the engine holds an asset
// weakly with a Handle or strongly with an AssetRef; UnloadUnusedAssets
// destroys the assets that nothing holds strongly and no loaded bundle
// holds. An asset is destroyed on its own only by DestroyImmediate with
// allowDestroyingAssets. Main thread only.
#pragma once

#include "platform/engine/AnimationEvent.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Color.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector4.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Ostrel
{

class AssetBundle;
class AsyncOperation;
class SceneObject;
class Shader;
class Transform;

class Asset : public Object
{
public:
    AssetKind Kind() const { return m_kind; }
    // Strong holds (AssetRef) on the asset now.
    int StrongCount() const { return *m_holds; }
    // The bundle the asset was loaded from, null once it was unloaded.
    AssetBundle* LoadedFrom() const;

protected:
    Asset(AssetKind kind, std::string name);
    bool CheckDestroyable() const override { return m_destroyAllowed; }
    void DestroyNow() override;

private:
    friend class AssetBundle;
    friend class AssetRef;
    friend class AssetStore;
    friend void DestroyImmediate(Object* obj, bool allowDestroyingAssets);

    AssetKind m_kind;
    std::shared_ptr<int> m_holds = std::make_shared<int>(0);
    Handle<Object> m_bundle;
    bool m_destroyAllowed = false;
};

// A strong hold on an engine object: an asset it names is not destroyed by
// UnloadUnusedAssets while the hold exists. Copying adds a hold and does not
// allocate. On other objects (scene objects) it is a plain handle.
class AssetRef
{
public:
    AssetRef() = default;
    explicit AssetRef(Object* obj);
    AssetRef(const AssetRef& other);
    AssetRef& operator=(const AssetRef& other);
    AssetRef(AssetRef&& other) noexcept;
    AssetRef& operator=(AssetRef&& other) noexcept;
    ~AssetRef();

    Object* Get() const { return m_object.Get(); }

private:
    void Drop();

    Handle<Object> m_object;
    std::shared_ptr<int> m_holds;
};

// A template of a scene object tree: its nodes, the root first, parents
// before children (AssetBundleFormat.h). One without nodes makes a bare
// object.
class ObjectTemplate : public Asset
{
public:
    explicit ObjectTemplate(std::string name, std::vector<TemplateNode> nodes = {})
        : Asset(AssetKind::ObjectTemplate, std::move(name)), m_nodes(std::move(nodes))
    {
    }
    const std::vector<TemplateNode>& Nodes() const { return m_nodes; }

    // When its bundle is unloaded with the loaded assets kept, the template
    // holds those of them that its settings name (a whole setting value or
    // one of its ",", ";", ":" or "|" separated parts), so that instances
    // can still be made: a template refers to its materials, meshes and
    // clips themselves, not through the bundle.
    void KeepNamedAssets(const std::vector<Handle<Asset>>& loaded);
    // A held asset of that kind and name, or null.
    Asset* KeptAsset(AssetKind kind, std::string_view name) const;

protected:
    void DestroyNow() override;

private:
    std::vector<TemplateNode> m_nodes;
    std::vector<AssetRef> m_kept;
};

// The two pixel formats the client makes textures in, and the 8-bit one of
// font atlases (the engine's values).
enum class TextureFormat : std::int32_t
{
    Alpha8 = 1,
    RGB24 = 3,
    ARGB32 = 5,
};

// What every texture is, the base that scripts see of 2D and render textures.
class Texture : public Asset
{
protected:
    using Asset::Asset;
};

// A 2D texture: its size, format and pixels, kept as byte colours, bottom row
// first. Nothing is drawn; Apply only counts the uploads.
class Texture2D : public Texture
{
public:
    static constexpr int kMaxSide = 16384;

    // A bundle texture: RGB24, its pixels black until set.
    Texture2D(std::string name, int width, int height)
        : Texture(AssetKind::Texture2D, std::move(name)), m_width(width), m_height(height)
    {
    }
    // A new engine-owned texture; throws std::invalid_argument for a
    // negative side or one over kMaxSide.
    static Texture2D* Create(int width, int height, TextureFormat format, bool mipChain);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    TextureFormat Format() const { return m_format; }
    bool MipChain() const { return m_mipChain; }

    // Decodes a PNG or a JPEG, resizing the texture to the picture; a PNG
    // makes it ARGB32, a JPEG RGB24 (alpha 255). False, with the texture
    // unchanged, for data that is not a whole, sound PNG or JPEG or a side
    // over ImageCodec::kMaxSide.
    bool LoadImage(const std::uint8_t* data, std::size_t size);
    // Width * height colours, the bottom row first, each row left to right.
    std::vector<Color32> GetPixels32() const;
    // Throws std::invalid_argument unless there are width * height colours.
    // An RGB24 texture keeps no alpha: it reads back 255.
    void SetPixels32(std::vector<Color32> pixels);
    // Copies the source rectangle (pixels, bottom left origin) of the active
    // render target, or of the screen's picture (ScreenPicture) when none is
    // active, to (destX, destY); a target not created reads opaque black.
    // What falls outside either side is left out: those pixels keep their
    // colour.
    void ReadPixels(const Rect& source, int destX, int destY);
    void Apply() { ++m_applyCount; }
    int ApplyCount() const { return m_applyCount; }
    // A new size, format kept, pixels black; false for a negative side or
    // one over kMaxSide.
    bool Reinitialize(int width, int height);

    // CPU pixels as 0..1 colours, mipmap levels, encoding. Colours go to
    // bytes as Color32::FromColor does.
    // The levels of the mipmap chain: 1 + floor(log2(longer side)) with a
    // chain, 1 without (and for an empty texture).
    int MipmapCount() const;
    // The colour at (x, y) from the bottom left; coordinates outside are
    // clamped to the edge; clear (0, 0, 0, 0) for a texture of no pixels.
    Color GetPixel(int x, int y) const;
    // Outside the texture nothing happens.
    void SetPixel(int x, int y, const Color& color);
    // As GetPixels32 and SetPixels32, in 0..1 colours.
    std::vector<Color> GetPixels() const;
    void SetPixels(const std::vector<Color>& colors);
    // The texture as an RGBA PNG or a JPEG at a quality of 1 to 100
    // (clamped), the top row first as pictures are stored; empty for an
    // empty texture or a side over ImageCodec::kMaxSide.
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;
    // Pixels the engine keeps elsewhere (a font's glyph atlas): while none
    // are set here, the texture reads them from the source, which gives
    // width * height colours or none (then black).
    void SetPixelSource(std::function<std::vector<Color32>()> source) { m_pixelSource = std::move(source); }

protected:
    // A texture made at run time in that format (a render target).
    Texture2D(std::string name, int width, int height, TextureFormat format)
        : Texture(AssetKind::Texture2D, std::move(name)), m_width(width), m_height(height), m_format(format)
    {
    }

    // A texture made at run time (Create) goes with Object::Destroy at the
    // frame's end or DestroyImmediate at once; a bundle's texture does not.
    bool CheckDestroyable() const override { return m_madeAtRunTime || Asset::CheckDestroyable(); }

private:
    // The pixels, made black first while empty.
    std::vector<Color32>& WritablePixels();

    int m_width;
    int m_height;
    bool m_madeAtRunTime = false;
    TextureFormat m_format = TextureFormat::RGB24;
    bool m_mipChain = false;
    // Empty while all black, or while the source holds them.
    std::vector<Color32> m_pixels;
    std::function<std::vector<Color32>()> m_pixelSource;
    int m_applyCount = 0;
};

// A part of a texture to draw: its rectangle in texture pixels and its pivot
// (0 to 1 of the rectangle). A bundle's sprite covers its whole texture
// around the centre.
class Sprite : public Asset
{
public:
    Sprite(std::string name, Texture2D* texture, Texture2D* alphaSplitTexture)
        : Asset(AssetKind::Sprite, std::move(name)), m_texture(texture),
          m_alphaSplitTexture(alphaSplitTexture)
    {
        if (texture != nullptr)
            m_rect =
                Rect(0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    }
    // A new engine-owned sprite over the texture at run time; like every
    // asset made at run time it is destroyed by DestroyImmediate with
    // allowDestroyingAssets (or UnloadUnusedAssets once nothing holds it).
    static Sprite* Create(Texture2D* texture, const Rect& rect, const Vector2& pivot);
    // A new engine-owned sprite named name over the same textures, rectangle
    // and pivot (destroyed as Create's sprites are).
    Sprite* CreateCopy(std::string name) const;

    Texture2D* Texture() const { return m_texture.Get(); }
    Texture2D* AssociatedAlphaSplitTexture() const { return m_alphaSplitTexture.Get(); }
    const Rect& GetRect() const { return m_rect; }
    const Vector2& Pivot() const { return m_pivot; }

private:
    Handle<Texture2D> m_texture;
    Handle<Texture2D> m_alphaSplitTexture;
    Rect m_rect;
    Vector2 m_pivot{0.5f, 0.5f};
};

// A packed set of sprites, one per name in its order. A bundle's atlas packs
// the sprite of that name in its bundle (its texture, rectangle and pivot);
// a name with no such sprite packs a sprite over no texture. The atlas hands
// out copies of its sprites, never the packed ones.
class SpriteAtlas : public Asset
{
public:
    // How copies are named; tests change it, Engine::Reset restores it.
    struct CopySettings
    {
        // Appended to the packed sprite's name.
        std::string suffix = "(Clone)";
    };
    static CopySettings& Copies();

    // sources: the packed sprite of each name, null where there is none
    // (missing entries count as null).
    SpriteAtlas(std::string name, std::vector<std::string> spriteNames, std::vector<Sprite*> sources = {});
    const std::vector<std::string>& SpriteNames() const { return m_spriteNames; }
    int SpriteCount() const { return static_cast<int>(m_spriteNames.size()); }
    // New engine-owned copies of the packed sprites, in the atlas's order,
    // each named its packed name followed by the copy suffix (destroyed as
    // Sprite::Create's sprites are).
    std::vector<Sprite*> GetSprites() const;

private:
    std::vector<std::string> m_spriteNames;
    std::vector<Handle<Sprite>> m_sources;
};

class Material : public Asset
{
public:
    Material(std::string name, std::string shader)
        : Asset(AssetKind::Material, std::move(name)), m_shader(std::move(shader))
    {
    }
    const std::string& Shader() const { return m_shader; }
    Texture2D* MainTexture() const { return m_mainTexture.Get(); }
    void SetMainTexture(Texture2D* texture) { m_mainTexture = texture; }

    // Float properties, by name or by property id (PropertyToID of the
    // name). A property exists once it was set; a missing one reads 0.
    static int PropertyToID(std::string_view name);
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(PropertyToID(name)); }
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(PropertyToID(name), value); }
    // The main colour, opaque white on a new material.
    const Color& GetColor() const { return m_color; }
    void SetColor(const Color& color) { m_color = color; }

    // A new engine-owned material at run time with this one's shader,
    // texture, colour and floats, named name (destroyed as Sprite::Create's
    // sprites are).
    Material* CreateCopy(std::string name) const;

    // ---- Vectors, colours and textures by name or property id ----

    // A new engine-owned material of the shader (its name), unnamed; the
    // caller destroys it with DestroyImmediate(material, true).
    static Material* Create(const Ostrel::Shader& shader);
    // Colours and vectors share their values, as on the device: a colour
    // reads back as the vector (r, g, b, a). Never set reads zero. The main
    // colour above is apart from these.
    void SetVector(int id, const Vector4& value);
    void SetVector(std::string_view name, const Vector4& value) { SetVector(PropertyToID(name), value); }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(PropertyToID(name)); }
    void SetColor(int id, const Color& value) { SetVector(id, {value.r, value.g, value.b, value.a}); }
    void SetColor(std::string_view name, const Color& value) { SetColor(PropertyToID(name), value); }
    Color GetColor(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(PropertyToID(name)); }
    bool HasVector(int id) const;
    // Textures are held weakly: a destroyed one reads null.
    void SetTexture(int id, Texture2D* texture);
    void SetTexture(std::string_view name, Texture2D* texture) { SetTexture(PropertyToID(name), texture); }
    Texture2D* GetTexture(int id) const;
    Texture2D* GetTexture(std::string_view name) const { return GetTexture(PropertyToID(name)); }
    // Every value by property id, in the order first set.
    const std::vector<std::pair<int, float>>& Floats() const { return m_floats; }
    const std::vector<std::pair<int, Vector4>>& Vectors() const { return m_vectors; }
    const std::vector<std::pair<int, Handle<Texture2D>>>& Textures() const { return m_textures; }

private:
    std::string m_shader;
    Color m_color = Color::White();
    Handle<Texture2D> m_mainTexture;
    // Few per material: a flat list keeps lookups cheap.
    std::vector<std::pair<int, float>> m_floats;
    std::vector<std::pair<int, Vector4>> m_vectors;
    std::vector<std::pair<int, Handle<Texture2D>>> m_textures;
};

// How a clip state plays on past the clip's end (the engine's values):
// Default and Once stop at the end, Loop and PingPong play on (normalised
// time past 1), ClampForever stays at the end, still playing.
enum class WrapMode : std::int32_t
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

class AnimationClip : public Asset
{
public:
    AnimationClip(std::string name, float length, WrapMode wrapMode = WrapMode::Default)
        : Asset(AssetKind::AnimationClip, std::move(name)), m_length(length), m_wrapMode(wrapMode)
    {
    }
    float Length() const { return m_length; }
    WrapMode GetWrapMode() const { return m_wrapMode; }
    void SetWrapMode(WrapMode wrapMode) { m_wrapMode = wrapMode; }

    // The clip's events, in time order (one added at an equal time goes
    // after the others).
    const std::vector<AnimationEvent>& Events() const { return m_events; }
    void AddEvent(AnimationEvent event);

private:
    float m_length;
    WrapMode m_wrapMode;
    std::vector<AnimationEvent> m_events;
};

class GenericAsset : public Asset
{
public:
    GenericAsset(std::string name, std::vector<std::uint8_t> bytes)
        : Asset(AssetKind::Generic, std::move(name)), m_bytes(std::move(bytes))
    {
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A new root scene object named after the template (the last part of its
// name's path) with "(Clone)", with the template's children and components
// (TemplateComponents); null for a missing template. The tree is built
// inactive and then activated, so the components wake with their settings
// applied and their siblings in place. Null, with an error logged and
// nothing of the tree left, when a setting names a node, component or
// asset that is not there (TemplateReferenceError) or a node's layer is
// outside 0 to 31.
SceneObject* Instantiate(const ObjectTemplate* original);
// The same, parented to parent (worldPositionStays as Transform::SetParent)
// before the tree is activated.
SceneObject* Instantiate(const ObjectTemplate* original, Transform* parent, bool worldPositionStays);
// Object::DestroyImmediate, except that an asset is destroyed only with
// allowDestroyingAssets; without it the refusal is logged as an error.
void DestroyImmediate(Object* obj, bool allowDestroyingAssets = false);
// Destroys, at the next frame's start, every asset that no AssetRef holds
// and that no loaded bundle holds; the operation is done then.
std::shared_ptr<AsyncOperation> UnloadUnusedAssets();

} // namespace Ostrel
