// The 8-bit glyph atlas of a font: a square of coverage bytes, top row first,
// filled shelf by shelf from the top left with a one-pixel gutter between
// glyphs. Main thread only.
#pragma once

#include "platform/engine/FontFace.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Ostrel
{

class FontAtlas
{
public:
    struct Slot
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    int Side() const { return m_side; }
    std::span<const std::uint8_t> Pixels() const { return m_pixels; }
    // Empties the atlas at a new side (0 frees it).
    void Reset(int side);
    // A place for a glyph of the size; false when the atlas is full.
    bool Place(int width, int height, Slot& slot);
    // Copies the bitmap into the slot, clipped to it.
    void Blit(const Slot& slot, const GlyphBitmap& bitmap);

private:
    int m_side = 0;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace Ostrel
