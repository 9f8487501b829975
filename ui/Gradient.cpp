// The gradient over a graphic's mesh.
#include "ui/Gradient.h"

#include "platform/canvas/Text.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ostrel::UI
{

namespace
{

// Blends a vertical gradient between topColor and bottomColor into a graphic's vertices. Without a
// Text component the whole mesh is one span, and ColourByHeight replaces the vertex colours. With
// one, ModifyMesh walks the glyph quads, advances through the generator's lines as the quads get
// lower, and combines each line's gradient with the colour the vertex already has.
std::uint8_t LerpByte(std::uint8_t a, std::uint8_t b, float t)
{
    // b - a is computed as int, so it may be negative: 200 to 101 at 0.5 gives 150.5, cut to 150.
    return static_cast<std::uint8_t>(static_cast<float>(a) + static_cast<float>(b - a) * t);
}

Color32 Lerp(const Color32& a, const Color32& b, float t)
{
    // Glyphs can reach beyond their line, giving t below 0 or above 1; unclamped, the result could
    // leave the byte range.
    t = std::clamp(t, 0.0f, 1.0f);
    return {LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t)};
}

float Grayscale(const Color& c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

void ColourByHeight(std::vector<UIVertex>& vertices, const Color32& top, const Color32& bottom)
{
    float lowest = std::numeric_limits<float>::max();
    // lowest() and not min(), which for float is the smallest positive value and would be wrong
    // for negative heights.
    float highest = std::numeric_limits<float>::lowest();
    for (const UIVertex& vertex : vertices)
    {
        lowest = std::min(lowest, vertex.position.y);
        highest = std::max(highest, vertex.position.y);
    }
    const float span = highest - lowest;
    for (UIVertex& vertex : vertices)
    {
        // A mesh without height gets the bottom colour throughout instead of a division by zero.
        const float t = span > 0.0f ? (vertex.position.y - lowest) / span : 0.0f;
        vertex.color = Lerp(bottom, top, t);
    }
}

} // namespace

void Gradient::ModifyMesh(std::vector<UIVertex>& vertices)
{
    if (!IsActiveAndEnabled() || vertices.empty())
        return;
    Text* text = GetSceneObject()->GetComponent<Text>();
    if (text == nullptr)
    {
        ColourByHeight(vertices, topColor, bottomColor);
        return;
    }
    const std::vector<UILineInfo>& lines = text->CachedTextGenerator().Lines();
    const float pixelsPerUnit = text->PixelsPerUnit();
    const Color32 textColour = Color32::FromColor(text->GetColor());
    int line = -1;
    float lineTop = 0.0f;
    float lineHeight = 0.0f;
    float lineBottom = 0.0f;
    // An incomplete group of vertices at the end is left alone.
    for (std::size_t quad = 0; quad + 3 < vertices.size(); quad += 4)
    {
        const Vector3& first = vertices[quad].position;
        const Vector3& third = vertices[quad + 2].position;
        // A quad without width shows nothing, and its position must not move the line search on.
        if (std::fabs(first.x - third.x) < 0.001f)
            continue;
        // With a line bottom at -20, a centre at -30 moves on to the next line. The search only
        // goes forward, so quads must come in line order; past the last line, that line stays in
        // use.
        const float centre = (first.y + third.y) / 2.0f;
        // A line without drawn glyphs (a blank line) is passed over.
        while (line + 1 < static_cast<int>(lines.size()) && (line < 0 || centre < lineBottom))
        {
            ++line;
            lineTop = lines[static_cast<std::size_t>(line)].topY / pixelsPerUnit;
            lineHeight = static_cast<float>(lines[static_cast<std::size_t>(line)].height) / pixelsPerUnit;
            lineBottom = lineTop - lineHeight;
        }
        for (std::size_t k = quad; k < quad + 4; ++k)
        {
            UIVertex& vertex = vertices[k];
            const float t = lineHeight != 0.0f ? (lineTop - vertex.position.y) / lineHeight : 0.0f;
            const Color g = Lerp(topColor, bottomColor, t).ToColor();
            const Color own = vertex.color.ToColor();
            // Vertices in the text's own colour are multiplied by the gradient. Others, such as
            // those coloured by tags, keep their hue and are scaled by twice the gradient's
            // brightness, so a mid grey of 0.5 gives a factor of 1 and leaves them as they are.
            vertex.color =
                Color32::FromColor(vertex.color == textColour ? own * g : own * (2.0f * Grayscale(g)));
        }
    }
}

} // namespace Ostrel::UI
