// Graphics: their canvas and rectangle, dirty marks, mesh fill and mesh
// effects.
#include "platform/canvas/Graphic.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasUpdateRegistry.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/StencilMaterial.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

// The colour is written into each vertex by OnPopulateMesh, so a change needs a new mesh fill, not
// a new material.
void Graphic::SetColor(const Color& color)
{
    if (color == m_color)
        return;
    m_color = color;
    SetVerticesDirty();
}

// Walks from this object up to the root and answers the first enabled canvas. A disabled one is
// passed over, so the search can end at a canvas further out, or at null.
Canvas* Graphic::GetCanvas() const
{
    for (Transform* t = GetTransform(); t != nullptr; t = t->Parent())
    {
        for (Canvas* canvas : t->GetSceneObject()->GetComponents<Canvas>())
        {
            if (canvas->Enabled())
                return canvas;
        }
    }
    return nullptr;
}

RectLayoutTransform* Graphic::GetRectTransform() const
{
    return dynamic_cast<RectLayoutTransform*>(GetTransform());
}

Material* Graphic::GetMaterial() const
{
    Material* material = m_material.Get();
    return material != nullptr ? material : DefaultGraphicMaterial();
}

void Graphic::SetMaterial(Material* material)
{
    if (material == m_material.Get())
        return;
    m_material = material;
    SetMaterialDirty();
}

Material* Graphic::DefaultGraphicMaterial()
{
    // Made again after an engine reset destroyed it.
    static AssetRef s_default;
    // The reference outlives the material it names, so it is tested on each call, not just the
    // first. Only a Material is ever stored here, which the static_cast below relies on.
    if (s_default.Get() == nullptr)
        s_default = AssetRef(
            AssetStore::Instance().Adopt(std::make_unique<Material>("Default UI Material", "UI/Default")));
    return static_cast<Material*>(s_default.Get());
}

void MaskableGraphic::SetMaskable(bool value)
{
    if (value == m_maskable)
        return;
    m_maskable = value;
    // Maskable decides whether StencilDepth answers 0, and so which material GetModifiedMaterial
    // picks.
    SetMaterialDirty();
}

int MaskableGraphic::StencilDepth() const
{
    if (!m_maskable)
        return 0;
    const Canvas* root = MaskUtilities::FindRootSortOverrideCanvas(*GetTransform());
    return MaskUtilities::GetStencilDepth(*GetTransform(), root != nullptr ? root->GetTransform() : nullptr);
}

bool MaskableGraphic::HasOwnMask() const
{
    for (const Mask* mask : GetSceneObject()->GetComponents<Mask>())
        if (mask->MaskEnabled())
            return true;
    return false;
}

// Unmasked graphics, and those whose own object has an enabled mask, keep the base material. The
// others get a variant that tests the stencil and keeps its contents.
Material* MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    const int depth = StencilDepth();
    if (depth <= 0 || HasOwnMask())
        return baseMaterial;
    // One low bit for each level of depth: depth 1 gives 1, depth 2 gives 3, depth 3 gives 7.
    const int bits = (1 << depth) - 1;
    return UseStencilVariant(baseMaterial,
                             {bits, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, bits, 0});
}

Material* MaskableGraphic::UseStencilVariant(Material* baseMaterial, const StencilSettings& settings)
{
    // Add comes before Remove so that, when old and new are the same variant, it still has a user
    // in between.
    Material* variant = StencilMaterial::Add(baseMaterial, settings);
    StencilMaterial::Remove(m_maskMaterial.Get());
    m_maskMaterial = variant;
    return variant;
}

void MaskableGraphic::ReleaseStencilVariant()
{
    StencilMaterial::Remove(m_maskMaterial.Get());
    // Cleared so that OnDestroy after OnDisable does not remove the same variant twice.
    m_maskMaterial = nullptr;
}

void MaskableGraphic::OnDisable(DisableReason /*reason*/)
{
    ReleaseStencilVariant();
}

void MaskableGraphic::OnDestroy()
{
    ReleaseStencilVariant();
}

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty()
{
    m_layoutDirty = true;
    CanvasUpdateRegistry::RegisterGraphicForRebuild(this);
}

void Graphic::SetVerticesDirty()
{
    m_verticesDirty = true;
    CanvasUpdateRegistry::RegisterGraphicForRebuild(this);
}

void Graphic::SetMaterialDirty()
{
    m_materialDirty = true;
    CanvasUpdateRegistry::RegisterGraphicForRebuild(this);
}

void Graphic::OnEnable()
{
    SetAllDirty();
}

void Graphic::Rebuild()
{
    // The marks are cleared before the fill, so one set again by OnPopulateMesh or an effect
    // survives for a later rebuild. Layout or material marks alone leave the mesh as it is.
    const bool vertices = m_verticesDirty;
    m_layoutDirty = false;
    m_verticesDirty = false;
    m_materialDirty = false;
    if (!vertices)
        return;
    ++m_meshFillCount;
    m_vertices.clear();
    OnPopulateMesh(m_vertices);
    // Effects run in component order, each on the vertices left by the one before.
    for (BaseMeshEffect* effect : GetSceneObject()->GetComponents<BaseMeshEffect>())
    {
        if (effect->IsActive())
            effect->ModifyMesh(m_vertices);
    }
}

// Adds one quad, clockwise from the top left with y up: x 0 to 100 and y 0 to 50 give (0,50),
// (100,50), (100,0), (0,0). Without a rect transform it adds nothing.
void Graphic::OnPopulateMesh(std::vector<UIVertex>& vertices)
{
    const RectLayoutTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return;
    const Rect r = rect->GetRect();
    UIVertex vertex;
    vertex.color = Color32::FromColor(m_color);
    for (const Vector2& corner : {Vector2(r.XMin(), r.YMax()), Vector2(r.XMax(), r.YMax()),
                                  Vector2(r.XMax(), r.YMin()), Vector2(r.XMin(), r.YMin())})
    {
        vertex.position = {corner.x, corner.y, 0.0f};
        vertices.push_back(vertex);
    }
}

void Image::SetSprite(Sprite* sprite)
{
    if (sprite == m_sprite.Get())
        return;
    m_sprite = sprite;
    // A new sprite marks layout and material too, unlike the type and fill setters, which only
    // change the vertices.
    SetAllDirty();
}

void Image::SetType(Type type)
{
    if (type == m_type)
        return;
    m_type = type;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method)
{
    if (method == m_fillMethod)
        return;
    m_fillMethod = method;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount)
{
    // A NaN amount (an empty ratio) shows nothing.
    const float clamped = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    // Compared after clamping: 1.5 followed by 2 is 1 both times, so the second call marks
    // nothing.
    if (clamped == m_fillAmount)
        return;
    m_fillAmount = clamped;
    SetVerticesDirty();
}

void RawImage::SetTexture(Texture2D* texture)
{
    if (texture == m_texture.Get())
        return;
    m_texture = texture;
    SetVerticesDirty();
    SetMaterialDirty();
}

void BaseMeshEffect::OnEnable()
{
    DirtyGraphic();
}

// The mesh still holds this effect's changes; the refill drops them because Rebuild skips inactive
// effects.
void BaseMeshEffect::OnDisable(DisableReason /*reason*/)
{
    DirtyGraphic();
}

void BaseMeshEffect::DirtyGraphic()
{
    if (Graphic* graphic = GetSceneObject()->GetComponent<Graphic>())
        graphic->SetVerticesDirty();
}

} // namespace Ostrel::UI
