// Renderers: the first shared material, the renderer's own material copy
// and the copies made when a live scene object is instantiated.
#include "platform/engine/Renderer.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/Transform.h"

namespace Ostrel
{

// Keeps a renderer's material list in step with the one copy it made for itself, and carries its
// settings onto clones. GetMaterial compares the first list entry with the remembered copy and
// puts a new copy in front when they differ, so setting another first material makes the next call
// copy again. Both CloneFor overrides build a fresh renderer and let CopySettingsTo fill in the
// common part.
Material* Renderer::SharedMaterial() const
{
    return m_sharedMaterials.items.empty() ? nullptr : m_sharedMaterials.items.front().Get();
}

void Renderer::SetSharedMaterial(Material* material)
{
    m_sharedMaterials.items.clear();
    if (material != nullptr)
        m_sharedMaterials.items.emplace_back(material);
}

Material* Renderer::GetMaterial()
{
    Material* shared = SharedMaterial();
    // The null test is needed: with no material and no own copy yet, both sides are null and would
    // compare equal.
    if (shared != nullptr && shared == m_ownMaterial.Get())
        return shared;
    const std::string name = (shared != nullptr ? shared->Name() : std::string()) + " (Instance)";
    Material* own = shared != nullptr ? shared->CreateCopy(name)
                                      : AssetStore::Instance().Adopt(std::make_unique<Material>(name, ""));
    // Only the front entry changes: {A, B} becomes {A (Instance), B}.
    if (m_sharedMaterials.items.empty())
        m_sharedMaterials.items.emplace_back(own);
    else
        m_sharedMaterials.items.front() = own;
    m_ownMaterial = own;
    return own;
}

// m_ownMaterial is not copied, so a clone starts on the source's material and its first
// GetMaterial makes a further copy.
void Renderer::CopySettingsTo(Renderer& copy) const
{
    copy.m_enabled = m_enabled;
    copy.m_shadowCasting = m_shadowCasting;
    copy.m_receiveShadows = m_receiveShadows;
    copy.m_sortingLayerID = m_sortingLayerID;
    copy.m_sortingOrder = m_sortingOrder;
    copy.m_sharedMaterials = m_sharedMaterials;
    copy.m_propertyBlock = m_propertyBlock;
    copy.m_lightmapIndex = m_lightmapIndex;
    copy.m_lightmapScaleOffset = m_lightmapScaleOffset;
}

std::unique_ptr<Component> MeshRenderer::CloneFor(const CloneMap& /*map*/) const
{
    auto copy = std::make_unique<MeshRenderer>();
    CopySettingsTo(*copy);
    return copy;
}

std::unique_ptr<Component> SkinnedMeshRenderer::CloneFor(const CloneMap& map) const
{
    auto copy = std::make_unique<SkinnedMeshRenderer>();
    CopySettingsTo(*copy);
    for (const Handle<Transform>& bone : m_bones.items)
        copy->m_bones.items.emplace_back(map.Find(bone.Get()));
    return copy;
}

} // namespace Ostrel
