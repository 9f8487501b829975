// The outline mesh effect.
#include "platform/canvas/Outline.h"

namespace Ostrel::UI
{

// Builds the five-fold vertex list in a separate buffer, because each shadow copy must start from
// the untouched input, and appends the original last so that it draws over the copies.
void Outline::ModifyMesh(std::vector<UIVertex>& vertices)
{
    if (!IsActiveAndEnabled())
        return;
    std::vector<UIVertex> out;
    out.reserve(vertices.size() * 5);
    const Vector2& d = EffectDistance();
    AppendShadow(out, vertices, d.x, d.y);
    AppendShadow(out, vertices, d.x, -d.y);
    AppendShadow(out, vertices, -d.x, d.y);
    AppendShadow(out, vertices, -d.x, -d.y);
    out.insert(out.end(), vertices.begin(), vertices.end());
    vertices = std::move(out);
}

} // namespace Ostrel::UI
