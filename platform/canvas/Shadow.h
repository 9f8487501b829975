// Shadow: a mesh effect that draws a copy of its graphic's mesh in the
// effect colour, offset by the effect distance, beneath the graphic.
#pragma once

#include "platform/canvas/Graphic.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"

namespace Ostrel::UI
{

class Shadow : public BaseMeshEffect
{
public:
    Shadow() = default;

    const Color& EffectColor() const { return m_effectColor; }
    void SetEffectColor(const Color& color) { m_effectColor = color; }
    const Vector2& EffectDistance() const { return m_effectDistance; }
    void SetEffectDistance(const Vector2& distance) { m_effectDistance = distance; }
    // The shadow's alpha is multiplied by each vertex's own alpha.
    bool UseGraphicAlpha() const { return m_useGraphicAlpha; }
    void SetUseGraphicAlpha(bool use) { m_useGraphicAlpha = use; }

    // The shadow's vertices first, then the graphic's.
    void ModifyMesh(std::vector<UIVertex>& vertices) override;

protected:
    // Appends a copy of vertices in the effect colour, moved by (x, y).
    void AppendShadow(std::vector<UIVertex>& out, const std::vector<UIVertex>& vertices, float x,
                      float y) const;

private:
    Color m_effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 m_effectDistance{1.0f, -1.0f};
    bool m_useGraphicAlpha = true;
};

} // namespace Ostrel::UI
