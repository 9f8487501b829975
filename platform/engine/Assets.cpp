// Assets, strong holds, instantiation and the destruction of assets.
#include "platform/engine/Assets.h"

#include <algorithm>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Transform.h"

#include <map>

namespace Ostrel
{

Sprite* Sprite::Create(Texture2D* texture, const Rect& rect, const Vector2& pivot)
{
    auto sprite = std::make_unique<Sprite>(std::string(), texture, nullptr);
    // Replaces the whole-texture rectangle that the constructor set.
    sprite->m_rect = rect;
    sprite->m_pivot = pivot;
    return AssetStore::Instance().Adopt(std::move(sprite));
}

Sprite* Sprite::CreateCopy(std::string name) const
{
    // The copy shares the textures through weak handles; one already destroyed gives the copy
    // none.
    auto copy = std::make_unique<Sprite>(std::move(name), m_texture.Get(), m_alphaSplitTexture.Get());
    copy->m_rect = m_rect;
    copy->m_pivot = m_pivot;
    return AssetStore::Instance().Adopt(std::move(copy));
}

SpriteAtlas::CopySettings& SpriteAtlas::Copies()
{
    static CopySettings s_settings;
    return s_settings;
}

SpriteAtlas::SpriteAtlas(std::string name, std::vector<std::string> spriteNames, std::vector<Sprite*> sources)
    : Asset(AssetKind::SpriteAtlas, std::move(name)), m_spriteNames(std::move(spriteNames))
{
    m_sources.reserve(m_spriteNames.size());
    // Pads or cuts the sources to one per name, so GetSprites can use one index for both lists: 3
    // names with 1 source store that source and two nulls.
    for (std::size_t i = 0; i < m_spriteNames.size(); ++i)
        m_sources.emplace_back(i < sources.size() ? sources[i] : nullptr);
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const
{
    std::vector<Sprite*> copies;
    copies.reserve(m_spriteNames.size());
    for (std::size_t i = 0; i < m_spriteNames.size(); ++i)
    {
        // With the default suffix "icon" becomes "icon(Clone)". Each call makes new sprites, so
        // the caller has to see to their destruction.
        std::string copyName = m_spriteNames[i] + Copies().suffix;
        if (const Sprite* packed = m_sources[i].Get())
            copies.push_back(packed->CreateCopy(std::move(copyName)));
        else
            copies.push_back(AssetStore::Instance().Adopt(
                std::make_unique<Sprite>(std::move(copyName), nullptr, nullptr)));
    }
    return copies;
}

Material* Material::CreateCopy(std::string name) const
{
    auto copy = std::make_unique<Material>(std::move(name), m_shader);
    // Textures are shared with the original; the value lists are copied, so later changes to one
    // material do not reach the other.
    copy->m_mainTexture = m_mainTexture;
    copy->m_color = m_color;
    copy->m_floats = m_floats;
    copy->m_vectors = m_vectors;
    copy->m_textures = m_textures;
    return AssetStore::Instance().Adopt(std::move(copy));
}

Material* Material::Create(const Ostrel::Shader& shader)
{
    return AssetStore::Instance().Adopt(std::make_unique<Material>(std::string(), shader.Name()));
}

void Material::SetVector(int id, const Vector4& value)
{
    // An existing entry is overwritten in place, which keeps one entry per id and the order first
    // set.
    for (auto& [key, stored] : m_vectors)
    {
        if (key == id)
        {
            stored = value;
            return;
        }
    }
    m_vectors.emplace_back(id, value);
}

Vector4 Material::GetVector(int id) const
{
    for (const auto& [key, value] : m_vectors)
    {
        if (key == id)
            return value;
    }
    // A stored zero reads the same as a missing vector; HasVector tells them apart.
    return Vector4::Zero();
}

Color Material::GetColor(int id) const
{
    const Vector4 v = GetVector(id);
    return {v.x, v.y, v.z, v.w};
}

bool Material::HasVector(int id) const
{
    for (const auto& [key, value] : m_vectors)
    {
        if (key == id)
            return true;
    }
    return false;
}

void Material::SetTexture(int id, Texture2D* texture)
{
    for (auto& [key, stored] : m_textures)
    {
        if (key == id)
        {
            stored = texture;
            return;
        }
    }
    // A null texture is stored as an entry too, and GetTexture reads it like a missing one.
    m_textures.emplace_back(id, Handle<Texture2D>(texture));
}

Texture2D* Material::GetTexture(int id) const
{
    for (const auto& [key, value] : m_textures)
    {
        if (key == id)
            return value.Get();
    }
    return nullptr;
}

Asset::Asset(AssetKind kind, std::string name) : Object(std::move(name)), m_kind(kind) {}

AssetBundle* Asset::LoadedFrom() const
{
    return dynamic_cast<AssetBundle*>(m_bundle.Get());
}

void Asset::DestroyNow()
{
    // Marked dead before burial: the memory stays readable until the next frame's start, and
    // IsDestroyed is what tells a remaining pointer's user that the asset is gone.
    MarkBeingDestroyed();
    MarkDead();
    AssetStore::Instance().Bury(this);
}

namespace
{

// Whether a setting value is the name or lists it among its parts.
bool NamesAsset(std::string_view value, std::string_view name)
{
    // Compared whole first, because a name may itself contain a separator: "a:b" would never match
    // one of its parts.
    if (value == name)
        return true;
    constexpr std::string_view kSeparators = ",;:|";
    std::size_t start = 0;
    // For "body;skin" the first part is 0 to 4, "body"; start becomes 5, no separator follows, so
    // end is 9 and the part is "skin". Parts are compared exactly, spaces included.
    while (start <= value.size())
    {
        const std::size_t end = std::min(value.find_first_of(kSeparators, start), value.size());
        if (value.substr(start, end - start) == name)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void ObjectTemplate::KeepNamedAssets(const std::vector<Handle<Asset>>& loaded)
{
    for (const Handle<Asset>& handle : loaded)
    {
        Asset* asset = handle.Get();
        // A template holding itself would never reach a strong count of 0, and an empty name would
        // match any empty setting part.
        if (asset == nullptr || asset == this || asset->Name().empty())
            continue;
        // Matched by name alone, whatever the kind; KeptAsset checks the kind on lookup. However
        // many settings name an asset, each handle adds at most one hold.
        bool named = false;
        for (const TemplateNode& node : m_nodes)
            for (const TemplateComponent& component : node.components)
                for (const auto& [key, value] : component.properties)
                    named = named || NamesAsset(value, asset->Name());
        if (named)
            m_kept.emplace_back(asset);
    }
}

Asset* ObjectTemplate::KeptAsset(AssetKind kind, std::string_view name) const
{
    for (const AssetRef& ref : m_kept)
    {
        // The cast holds because KeepNamedAssets puts nothing but assets in m_kept. A kept asset
        // destroyed explicitly reads null and is passed over.
        auto* asset = static_cast<Asset*>(ref.Get());
        if (asset != nullptr && asset->Kind() == kind && asset->Name() == name)
            return asset;
    }
    return nullptr;
}

void ObjectTemplate::DestroyNow()
{
    // Holds are released at destruction rather than when the memory goes a frame later, so the
    // next unload can already count these assets as unused.
    m_kept.clear();
    Asset::DestroyNow();
}

int Material::PropertyToID(std::string_view name)
{
    return NameHash(name);
}

bool Material::HasProperty(int id) const
{
    // Looks at floats only; a vector or texture set under the same id does not count.
    for (const auto& [key, value] : m_floats)
    {
        if (key == id)
            return true;
    }
    return false;
}

float Material::GetFloat(int id) const
{
    for (const auto& [key, value] : m_floats)
    {
        if (key == id)
            return value;
    }
    return 0.0f;
}

void Material::SetFloat(int id, float value)
{
    for (auto& [key, stored] : m_floats)
    {
        if (key == id)
        {
            stored = value;
            return;
        }
    }
    m_floats.emplace_back(id, value);
}

AssetRef::AssetRef(Object* obj) : m_object(obj)
{
    // Null, a scene object or a destroyed asset leaves m_holds empty, and the reference is then a
    // plain handle. The counter is shared with the asset, so a reference may outlive the asset's
    // memory and still drop its hold.
    if (auto* asset = dynamic_cast<Asset*>(obj); asset != nullptr && !asset->IsDestroyed())
    {
        m_holds = asset->m_holds;
        ++*m_holds;
    }
}

AssetRef::AssetRef(const AssetRef& other) : m_object(other.m_object), m_holds(other.m_holds)
{
    if (m_holds)
        ++*m_holds;
}

AssetRef& AssetRef::operator=(const AssetRef& other)
{
    if (this != &other)
    {
        // The copy takes its hold before the old one is dropped, so the count never dips in
        // between: when both sides hold the same asset it goes from 2 to 3 and back to 2.
        AssetRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AssetRef::AssetRef(AssetRef&& other) noexcept
    : m_object(std::move(other.m_object)), m_holds(std::move(other.m_holds))
{
    // The hold changes owner with the count unchanged; with m_holds empty, the destructor of other
    // takes nothing off.
    other.m_holds.reset();
}

AssetRef& AssetRef::operator=(AssetRef&& other) noexcept
{
    if (this != &other)
    {
        Drop();
        m_object = std::move(other.m_object);
        m_holds = std::move(other.m_holds);
        other.m_holds.reset();
    }
    return *this;
}

AssetRef::~AssetRef()
{
    Drop();
}

void AssetRef::Drop()
{
    // Reaching 0 destroys nothing by itself; the asset stays until an unload finds it unused. The
    // reset below keeps a second Drop from counting twice.
    if (m_holds)
        --*m_holds;
    m_holds.reset();
    m_object = nullptr;
}

namespace
{

// Builds the tree inactive with its components, applies their settings
// (which may name any node of the tree), parents it, then activates it. A
// setting naming what is not there destroys the tree before it wakes.
SceneObject* Build(const ObjectTemplate* original, Transform* parent, bool worldPositionStays)
{
    if (original == nullptr || original->IsDestroyed())
        return nullptr;
    const std::vector<TemplateNode>& nodes = original->Nodes();
    const std::string& name = original->Name();
    // Bundles refuse such layers; a template made in code is checked here,
    // before anything is made.
    for (const TemplateNode& node : nodes)
    {
        if (node.layer < 0 || node.layer > 31)
        {
            EngineLog::LogError("template " + name + ": node " + node.path + " has a layer outside 0 to 31");
            return nullptr;
        }
    }
    // "ui/panels/Shop" gives "Shop", so the instance is named "Shop(Clone)".
    const std::size_t slash = name.rfind('/');
    const std::string shortName = slash == std::string::npos ? name : name.substr(slash + 1);
    // The root node is the one with an empty path and must come first to set the transform kind
    // here; without nodes the root gets a plain transform.
    const bool rootRect = !nodes.empty() && nodes.front().path.empty() && nodes.front().rect;
    SceneObject* root = SceneObject::Create(shortName + "(Clone)",
                                            rootRect ? TransformKind::RectLayout : TransformKind::Plain);
    // Has to come before any component is added, or components would wake without their settings.
    root->SetActive(false);
    // Maps node paths to their objects. The empty path is the root, so nodes without a slash find
    // it as their parent.
    std::map<std::string, SceneObject*> made{{"", root}};
    std::vector<std::pair<Component*, const TemplateComponent*>> components;
    bool rootActive = true;
    for (const TemplateNode& node : nodes)
    {
        SceneObject* obj = root;
        // Only noted, since activating the root now would wake a half-built tree.
        if (node.path.empty())
            rootActive = node.active;
        else
        {
            // "body/arm" is cut at 4 into parent "body" and name "arm"; "body" has no slash and
            // goes under the root. The lookup of the parent throws if it is not made yet, so the
            // node list must put parents before children.
            const std::size_t cut = node.path.rfind('/');
            const std::string parent = cut == std::string::npos ? "" : node.path.substr(0, cut);
            obj = SceneObject::Create(cut == std::string::npos ? node.path : node.path.substr(cut + 1),
                                      node.rect ? TransformKind::RectLayout : TransformKind::Plain);
            obj->GetTransform()->SetParent(made.at(parent)->GetTransform(), false);
            obj->SetActive(node.active);
            made[node.path] = obj;
        }
        obj->SetStatic(node.isStatic);
        obj->SetLayer(node.layer);
        for (const TemplateComponent& component : node.components)
        {
            // Settings are not applied yet, only paired with their component; a component that Add
            // does not make is left out.
            if (Component* added = TemplateComponents::Add(*obj, component, name))
                components.emplace_back(added, &component);
        }
    }
    // LoadedFrom is null once the bundle was unloaded, so the template is passed as well for the
    // assets it kept.
    const TemplateContext context(made, original->LoadedFrom(), original);
    try
    {
        for (const auto& [component, description] : components)
            TemplateComponents::Apply(*component, *description, context, name);
    }
    catch (const TemplateReferenceError& e)
    {
        EngineLog::LogError("template " + name + ": " + e.what());
        // The root is still inactive and unparented here, so the caller's parent was never
        // touched.
        Object::DestroyImmediate(root);
        return nullptr;
    }
    // Done before activation, so components already see their final parent when they wake.
    if (parent != nullptr)
        root->GetTransform()->SetParent(parent, worldPositionStays);
    // A template whose root is inactive gives an instance that stays inactive until someone
    // activates it.
    root->SetActive(rootActive);
    return root;
}

} // namespace

SceneObject* Instantiate(const ObjectTemplate* original)
{
    // With no parent the worldPositionStays value is not used.
    return Build(original, nullptr, true);
}

SceneObject* Instantiate(const ObjectTemplate* original, Transform* parent, bool worldPositionStays)
{
    return Build(original, parent, worldPositionStays);
}

void DestroyImmediate(Object* obj, bool allowDestroyingAssets)
{
    auto* asset = dynamic_cast<Asset*>(obj);
    // Null also takes this path, as the cast of a null pointer gives null.
    if (asset == nullptr)
    {
        Object::DestroyImmediate(obj);
        return;
    }
    // Checked before permission, so destroying an asset twice is silent even without
    // allowDestroyingAssets.
    if (asset->IsDestroyed())
        return;
    if (!allowDestroyingAssets)
    {
        EngineLog::LogError("Destroying assets is not permitted to avoid data loss.");
        return;
    }
    if (auto* bundle = dynamic_cast<AssetBundle*>(asset))
    {
        // A bundle goes through its own unload, with false so that the assets loaded from it are
        // kept.
        bundle->Unload(false);
        return;
    }
    // Must be set before the call below, because CheckDestroyable refuses an asset without it.
    asset->m_destroyAllowed = true;
    Object::DestroyImmediate(asset);
}

std::shared_ptr<AsyncOperation> UnloadUnusedAssets()
{
    auto operation = std::make_shared<AsyncOperation>();
    // The store and the caller share the operation. Requests queued before the same frame start
    // are all completed by a single unload pass.
    AssetStore::Instance().QueueUnloadUnused(operation);
    return operation;
}

void AnimationClip::AddEvent(AnimationEvent event)
{
    // Finds the first event later than the new one: with events at 0.5, 1 and 1, another at 1 goes
    // to index 3. The search relies on the list being sorted, which inserting here keeps true.
    const auto at = std::upper_bound(m_events.begin(), m_events.end(), event.time,
                                     [](float time, const AnimationEvent& e) { return time < e.time; });
    m_events.insert(at, std::move(event));
}

} // namespace Ostrel
