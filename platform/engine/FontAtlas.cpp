// Shelf packing of glyphs into the atlas.
#include "platform/engine/FontAtlas.h"

#include <algorithm>
#include <cstring>

namespace Ostrel
{

// An empty atlas starts with its first shelf at the top left and zero height, since slots handed
// out before no longer hold.
void FontAtlas::Reset(int side)
{
    m_side = std::max(side, 0);
    m_shelfX = 0;
    m_shelfY = 0;
    m_shelfHeight = 0;
    m_pixels.assign(static_cast<std::size_t>(m_side) * static_cast<std::size_t>(m_side), 0);
}

bool FontAtlas::Place(int width, int height, Slot& slot)
{
    // The extra column and row are the gutter, so a side of 256 takes a glyph of 255 pixels at
    // most.
    const int w = width + 1;
    const int h = height + 1;
    if (w > m_side || h > m_side)
        return false;
    if (m_shelfX + w > m_side)
    {
        // The new shelf opens below the tallest glyph of the old one. With side 10, two 4x4 glyphs
        // land at x 0 and 5, and a third at x 0, y 5.
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + h > m_side)
        return false;
    slot = {m_shelfX, m_shelfY, width, height};
    m_shelfX += w;
    m_shelfHeight = std::max(m_shelfHeight, h);
    return true;
}

void FontAtlas::Blit(const Slot& slot, const GlyphBitmap& bitmap)
{
    const int width = std::min(slot.width, bitmap.width);
    const int height = std::min(slot.height, bitmap.height);
    for (int row = 0; row < height; ++row)
    {
        std::memcpy(m_pixels.data() + static_cast<std::size_t>(slot.y + row) * m_side + slot.x,
                    bitmap.pixels.data() + static_cast<std::size_t>(row) * bitmap.width,
                    static_cast<std::size_t>(width));
    }
}

} // namespace Ostrel
