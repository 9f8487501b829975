// The shadow mesh effect.
#include "platform/canvas/Shadow.h"

namespace Ostrel::UI
{

void Shadow::ModifyMesh(std::vector<UIVertex>& vertices)
{
    if (!IsActiveAndEnabled())
        return;
    // Built in a second buffer, since the source vertices are read for the shadow and again for
    // the graphic. The shadow goes in first so that the graphic is drawn over it.
    std::vector<UIVertex> out;
    out.reserve(vertices.size() * 2);
    AppendShadow(out, vertices, m_effectDistance.x, m_effectDistance.y);
    out.insert(out.end(), vertices.begin(), vertices.end());
    vertices = std::move(out);
}

void Shadow::AppendShadow(std::vector<UIVertex>& out, const std::vector<UIVertex>& vertices, float x,
                          float y) const
{
    const Color32 color = Color32::FromColor(m_effectColor);
    for (const UIVertex& source : vertices)
    {
        UIVertex v = source;
        v.position.x += x;
        v.position.y += y;
        Color32 c = color;
        // Multiplied as int, since the product exceeds a byte, then scaled back and rounded down:
        // 128 * 128 / 255 gives 64.
        if (m_useGraphicAlpha)
            c.a = static_cast<std::uint8_t>((static_cast<int>(c.a) * source.color.a) / 255);
        v.color = c;
        out.push_back(v);
    }
}

} // namespace Ostrel::UI
