// The shadow mesh effect.
#include "platform/canvas/Shadow.h"

namespace Ostrel::UI
{

void Shadow::ModifyMesh(std::vector<UIVertex>& vertices)
{
    if (!IsActiveAndEnabled())
        return;
    const std::size_t count = vertices.size();
    std::vector<UIVertex> out;
    out.reserve(count * 2);
    const Color32 color = Color32::FromColor(m_effectColor);
    for (std::size_t i = 0; i < count; ++i)
    {
        UIVertex v = vertices[i];
        v.position.x += m_effectDistance.x;
        v.position.y += m_effectDistance.y;
        Color32 c = color;
        if (m_useGraphicAlpha)
            c.a = static_cast<std::uint8_t>((static_cast<int>(c.a) * vertices[i].color.a) / 255);
        v.color = c;
        out.push_back(v);
    }
    out.insert(out.end(), vertices.begin(), vertices.end());
    vertices = std::move(out);
}

} // namespace Ostrel::UI
