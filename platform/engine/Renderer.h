// Renderers: the component base of everything drawn (an enabled flag that
// says whether it is drawn, the shared materials and the renderer's own
// property block, its own material copy), and the two kinds the scripts list, the mesh renderer and
// the skinned mesh renderer (with its bones). Nothing is drawn; the settings
// are kept, the shadow and sorting settings among them. The material and bone lists also cross as whole
// arrays (MaterialArray, TransformArray), which the scripts hold as opaque values.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/MaterialPropertyBlock.h"
#include "platform/engine/Vector4.h"

#include <span>
#include <vector>

namespace Ostrel
{

class Transform;

// A list of materials as one value; entries may read as null.
struct MaterialArray
{
    std::vector<Handle<Material>> items;
};

// A list of transforms as one value; entries may read as null.
struct TransformArray
{
    std::vector<Handle<Transform>> items;
};

// How a renderer casts shadows.
enum class ShadowCastingMode
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};

class Renderer : public Component
{
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // On and true by default.
    ShadowCastingMode ShadowCasting() const { return m_shadowCasting; }
    void SetShadowCasting(ShadowCastingMode mode) { m_shadowCasting = mode; }
    bool ReceiveShadows() const { return m_receiveShadows; }
    void SetReceiveShadows(bool receive) { m_receiveShadows = receive; }
    // Where it sorts among transparent geometry: its sorting layer (0: the
    // default layer) and its order within that layer, both 0 at first.
    int SortingLayerID() const { return m_sortingLayerID; }
    void SetSortingLayerID(int id) { m_sortingLayerID = id; }
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    // The first shared material; null when there is none or it was
    // destroyed. Setting it makes it the only one (null: none).
    Material* SharedMaterial() const;
    void SetSharedMaterial(Material* material);
    // The materials themselves: a change to one reaches every renderer that
    // uses it.
    MaterialArray SharedMaterials() const { return m_sharedMaterials; }
    void SetSharedMaterials(MaterialArray materials) { m_sharedMaterials = std::move(materials); }
    // The same from a list the caller keeps, copied into the renderer's own.
    void SetSharedMaterials(std::span<const Handle<Material>> materials)
    {
        m_sharedMaterials.items.assign(materials.begin(), materials.end());
    }
    // The renderer's own material: on first use a copy of the first shared
    // material (a new white one of no shader when there is none), named
    // "<name> (Instance)", which then stands first among the shared
    // materials; later calls return that copy while it stays there.
    Material* GetMaterial();

    // Copies the renderer's block into block (cleared first).
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = m_propertyBlock; }
    // The renderer keeps a copy; an empty block removes every override.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { m_propertyBlock = block; }
    bool HasPropertyBlock() const { return !m_propertyBlock.IsEmpty(); }

    // Baked lighting: the renderer's entry in the global lightmap list
    // (LightmapSettings), -1 for none, and the scale/offset of its lightmap
    // coordinates, (1, 1, 0, 0) at first. An index past the list is kept.
    int LightmapIndex() const { return m_lightmapIndex; }
    void SetLightmapIndex(int index) { m_lightmapIndex = index; }
    const Vector4& LightmapScaleOffset() const { return m_lightmapScaleOffset; }
    void SetLightmapScaleOffset(const Vector4& scaleOffset) { m_lightmapScaleOffset = scaleOffset; }

protected:
    Renderer() = default;
    void CopySettingsTo(Renderer& copy) const;

private:
    bool m_enabled = true;
    ShadowCastingMode m_shadowCasting = ShadowCastingMode::On;
    bool m_receiveShadows = true;
    int m_sortingLayerID = 0;
    int m_sortingOrder = 0;
    MaterialArray m_sharedMaterials;
    MaterialPropertyBlock m_propertyBlock;
    Handle<Material> m_ownMaterial;
    int m_lightmapIndex = -1;
    Vector4 m_lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
};

class MeshRenderer : public Renderer
{
public:
    MeshRenderer() = default;
    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;
};

class SkinnedMeshRenderer : public Renderer
{
public:
    SkinnedMeshRenderer() = default;
    TransformArray Bones() const { return m_bones; }
    void SetBones(TransformArray bones) { m_bones = std::move(bones); }
    // The same from a list the caller keeps, copied into the renderer's own.
    void SetBones(std::span<const Handle<Transform>> bones)
    {
        m_bones.items.assign(bones.begin(), bones.end());
    }
    // Bones inside the copied tree become their copies.
    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

private:
    TransformArray m_bones;
};

} // namespace Ostrel
