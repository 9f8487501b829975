// Graphics: their canvas and rectangle, dirty marks, mesh fill and mesh
// effects.
#include "platform/canvas/Graphic.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasUpdateRegistry.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

void Graphic::SetColor(const Color& color)
{
    if (color == m_color)
        return;
    m_color = color;
    SetVerticesDirty();
}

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
    const bool vertices = m_verticesDirty;
    m_layoutDirty = false;
    m_verticesDirty = false;
    m_materialDirty = false;
    if (!vertices)
        return;
    ++m_meshFillCount;
    m_vertices.clear();
    OnPopulateMesh(m_vertices);
    for (BaseMeshEffect* effect : GetSceneObject()->GetComponents<BaseMeshEffect>())
    {
        if (effect->IsActive())
            effect->ModifyMesh(m_vertices);
    }
}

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
    SetAllDirty();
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
