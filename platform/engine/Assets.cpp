// Assets, strong holds, instantiation and the destruction of assets.
#include "platform/engine/Assets.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel
{

Asset::Asset(AssetKind kind, std::string name) : Object(std::move(name)), m_kind(kind) {}

AssetBundle* Asset::LoadedFrom() const
{
    return dynamic_cast<AssetBundle*>(m_bundle.Get());
}

void Asset::DestroyNow()
{
    MarkBeingDestroyed();
    MarkDead();
    AssetStore::Instance().Bury(this);
}

AssetRef::AssetRef(Object* obj) : m_object(obj)
{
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
        AssetRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AssetRef::AssetRef(AssetRef&& other) noexcept
    : m_object(std::move(other.m_object)), m_holds(std::move(other.m_holds))
{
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
    if (m_holds)
        --*m_holds;
    m_holds.reset();
    m_object = nullptr;
}

SceneObject* Instantiate(const ObjectTemplate* original)
{
    if (original == nullptr || original->IsDestroyed())
        return nullptr;
    return SceneObject::Create(original->Name() + "(Clone)");
}

void DestroyImmediate(Object* obj, bool allowDestroyingAssets)
{
    auto* asset = dynamic_cast<Asset*>(obj);
    if (asset == nullptr)
    {
        Object::DestroyImmediate(obj);
        return;
    }
    if (asset->IsDestroyed())
        return;
    if (!allowDestroyingAssets)
    {
        EngineLog::LogError("Destroying assets is not permitted to avoid data loss.");
        return;
    }
    if (auto* bundle = dynamic_cast<AssetBundle*>(asset))
    {
        bundle->Unload(false);
        return;
    }
    asset->m_destroyAllowed = true;
    Object::DestroyImmediate(asset);
}

std::shared_ptr<AsyncOperation> UnloadUnusedAssets()
{
    auto operation = std::make_shared<AsyncOperation>();
    AssetStore::Instance().QueueUnloadUnused(operation);
    return operation;
}

} // namespace Ostrel
