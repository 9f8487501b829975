// Renderers: the first shared material and the copies made when a live
// scene object is instantiated.
#include "platform/engine/Renderer.h"

#include "platform/engine/Transform.h"

namespace Ostrel
{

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

void Renderer::CopySettingsTo(Renderer& copy) const
{
    copy.m_enabled = m_enabled;
    copy.m_shadowCasting = m_shadowCasting;
    copy.m_receiveShadows = m_receiveShadows;
    copy.m_sharedMaterials = m_sharedMaterials;
    copy.m_propertyBlock = m_propertyBlock;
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
