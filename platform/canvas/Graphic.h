// The drawn UI elements: Graphic (colour, whether it takes pointer rays, the
// canvas it belongs to, its material and the material it is drawn with, its
// mesh), MaskableGraphic (drawn with a stencil variant of its material
// inside enclosing masks), the stock Image (a sprite) and RawImage (a
// texture). A
// graphic marked dirty is rebuilt once, in the canvas-update step of the
// frame (CanvasUpdateRegistry) or at Canvas::ForceUpdateCanvases: its
// subclass fills the vertex list and the enabled mesh effects on its object
// change it. The stand-in keeps what they would draw and draws nothing.
// Main thread only.
#pragma once

#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Color.h"
#include "platform/engine/UIVertex.h"

#include <vector>

namespace Ostrel
{
class Canvas;
class RectLayoutTransform;
} // namespace Ostrel

namespace Ostrel::UI
{

struct StencilSettings;

class Graphic : public Events::UIBehaviour
{
public:
    const Color& GetColor() const { return m_color; }
    void SetColor(const Color& color);
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool value) { m_raycastTarget = value; }
    // The nearest enabled canvas on this object or above it.
    Canvas* GetCanvas() const;
    // Null on an object without a layout rectangle.
    RectLayoutTransform* GetRectTransform() const;

    // The material set, or the shared default UI material.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    static Material* DefaultGraphicMaterial();
    // What the graphic is drawn with: its material as GetModifiedMaterial
    // changes it.
    Material* MaterialForRendering() { return GetModifiedMaterial(GetMaterial()); }

    // The mesh of the last rebuild, in layout units.
    const std::vector<UIVertex>& Vertices() const { return m_vertices; }
    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    bool IsLayoutDirty() const { return m_layoutDirty; }
    bool IsVerticesDirty() const { return m_verticesDirty; }
    bool IsMaterialDirty() const { return m_materialDirty; }
    // Clears the marks and, when the vertices were dirty, fills the mesh
    // again and hands it to the mesh effects.
    void Rebuild();
    // Mesh fills so far.
    int MeshFillCount() const { return m_meshFillCount; }

protected:
    Graphic() = default;
    void OnEnable() override;
    // Fills vertices (cleared): by default one quad over the rectangle in
    // the colour.
    virtual void OnPopulateMesh(std::vector<UIVertex>& vertices);
    // The material to draw with instead of baseMaterial; by default itself.
    virtual Material* GetModifiedMaterial(Material* baseMaterial) { return baseMaterial; }

private:
    friend class CanvasUpdateRegistry;

    Handle<Material> m_material;
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_raycastTarget = true;
    bool m_layoutDirty = false;
    bool m_verticesDirty = false;
    bool m_materialDirty = false;
    // In the registry's queue.
    bool m_queued = false;
    int m_meshFillCount = 0;
    std::vector<UIVertex> m_vertices;
};

// Inside d enclosing stencil masks (below the root sorting canvas), and
// with no enabled mask of its own, a maskable graphic is drawn with the
// stencil variant that passes where all d masks drew: reference and read
// mask (1 << d) - 1, compare equal, keep, write mask 0. The variant in use
// is released when another replaces it and when the graphic is disabled.
class MaskableGraphic : public Graphic
{
public:
    bool Maskable() const { return m_maskable; }
    void SetMaskable(bool value);

    // 0 when not maskable, else the enabled stencil masks above it up to
    // the root sorting canvas.
    int StencilDepth() const;

protected:
    MaskableGraphic() = default;
    void OnDisable(DisableReason reason) override;
    void OnDestroy() override;

    Material* GetModifiedMaterial(Material* baseMaterial) override;
    // Makes the variant of settings the one in use, releasing the one before.
    Material* UseStencilVariant(Material* baseMaterial, const StencilSettings& settings);
    void ReleaseStencilVariant();
    // Whether an enabled stencil mask sits on the graphic's own object.
    bool HasOwnMask() const;

private:
    bool m_maskable = true;
    Handle<Material> m_maskMaterial;
};

// Draws a sprite (none: a plain quad in the colour). Setting another sprite
// marks it dirty. A filled image shows the part of it that its fill amount
// (0 to 1) and fill method give; the stand-in keeps the settings and draws
// the whole quad.
class Image : public MaskableGraphic
{
public:
    enum class Type
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
    };
    enum class FillMethod
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };

    Image() = default;

    Sprite* GetSprite() const { return m_sprite.Get(); }
    void SetSprite(Sprite* sprite);
    Type GetType() const { return m_type; }
    void SetType(Type type);
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method);
    float FillAmount() const { return m_fillAmount; }
    // Clamped to 0..1; a change marks the vertices dirty.
    void SetFillAmount(float amount);

private:
    Handle<Sprite> m_sprite;
    Type m_type = Type::Simple;
    FillMethod m_fillMethod = FillMethod::Radial360;
    float m_fillAmount = 1.0f;
};

// Draws a whole texture (none: a plain quad in the colour).
class RawImage : public MaskableGraphic
{
public:
    RawImage() = default;

    Texture2D* GetTexture() const { return m_texture.Get(); }
    void SetTexture(Texture2D* texture);

private:
    Handle<Texture2D> m_texture;
};

// A component that changes the mesh of the graphic on its object after each
// fill; enabling or disabling it marks the graphic's vertices dirty.
class BaseMeshEffect : public Events::UIBehaviour
{
public:
    virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;

protected:
    BaseMeshEffect() = default;
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    void DirtyGraphic();
};

} // namespace Ostrel::UI
