// The FreeType face and the synthetic face.
#include "platform/engine/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>

namespace Ostrel
{

namespace
{

// 26.6 fixed point to whole pixels.
int RoundPixels(FT_Pos value)
{
    // Adding 32, half a pixel, before the shift rounds halves up: 96 (1.5 pixels) gives 2 and 95
    // gives 1.
    return static_cast<int>((value + 32) >> 6);
}
int FloorPixels(FT_Pos value)
{
    // The shift rounds towards minus infinity, so -1, just left of the pen, gives -1 and not 0.
    return static_cast<int>(value >> 6);
}
int CeilPixels(FT_Pos value)
{
    // A part of a pixel counts as a whole one: 64 gives 1 and 65 gives 2.
    return static_cast<int>((value + 63) >> 6);
}

// Owns one FreeType library and one face. The face has a single glyph slot that each Load
// overwrites, so Measure and Render read it straight after their own Load.
class FreeTypeFace final : public FontFace
{
public:
    // FreeType reads the memory it is given without copying it, so the bytes move into a member
    // that outlives the face.
    FreeTypeFace(const std::string& fontName, std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        if (FT_Init_FreeType(&m_library) != 0)
            throw FontFormatError("font " + fontName + ": FreeType cannot start");
        const FT_Error error =
            FT_New_Memory_Face(m_library, m_bytes.data(), static_cast<FT_Long>(m_bytes.size()), 0, &m_face);
        // A face with bitmaps only opens without error but has no outline to embolden or slant, so
        // it is refused too, with error 0 in the message. The destructor does not run when a
        // constructor throws, so face and library are released here.
        if (error != 0 || !FT_IS_SCALABLE(m_face))
        {
            if (error == 0)
                FT_Done_Face(m_face);
            FT_Done_FreeType(m_library);
            throw FontFormatError("font " + fontName + ": FreeType refuses the face (error " +
                                  std::to_string(error) + ")");
        }
    }
    ~FreeTypeFace() override
    {
        // The face goes before the library that made it; m_bytes is freed only after this body.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would release the same face and library twice.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    bool HasGlyph(char32_t codePoint) override { return FT_Get_Char_Index(m_face, codePoint) != 0; }

    GlyphMetrics Measure(char32_t codePoint, int pixelSize, FontStyle style) override
    {
        GlyphMetrics metrics;
        if (!Load(codePoint, pixelSize, style))
            return metrics;
        FT_GlyphSlot slot = m_face->glyph;
        FT_BBox box{};
        // The control box encloses the outline without tracing its curves; it can be somewhat
        // larger than the exact box.
        FT_Outline_Get_CBox(&slot->outline, &box);
        metrics.advance = RoundPixels(slot->advance.x);
        // An outline without area, such as a space, keeps its advance and a zero box.
        if (box.xMax > box.xMin && box.yMax > box.yMin)
        {
            // Rounding outwards keeps partly covered pixels in the box: x from 10 to 70 in 26.6
            // units becomes 0 to 2.
            metrics.minX = FloorPixels(box.xMin);
            metrics.maxX = CeilPixels(box.xMax);
            metrics.minY = FloorPixels(box.yMin);
            metrics.maxY = CeilPixels(box.yMax);
        }
        return metrics;
    }

    LineMetrics Lines(int pixelSize) override
    {
        LineMetrics lines;
        if (!SetSize(pixelSize))
            return lines;
        lines.lineHeight = RoundPixels(m_face->size->metrics.height);
        lines.ascent = RoundPixels(m_face->size->metrics.ascender);
        return lines;
    }

    void Render(char32_t codePoint, int pixelSize, FontStyle style, GlyphBitmap& bitmap) override
    {
        // Cleared first, so a glyph that fails to load or render leaves an empty bitmap, whatever
        // bytes the reused buffer still holds.
        bitmap.width = 0;
        bitmap.height = 0;
        if (!Load(codePoint, pixelSize, style) || FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return;
        const FT_Bitmap& source = m_face->glyph->bitmap;
        bitmap.width = static_cast<int>(source.width);
        bitmap.height = static_cast<int>(source.rows);
        bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) *
                             static_cast<std::size_t>(bitmap.height));
        for (int row = 0; row < bitmap.height; ++row)
        {
            // FreeType's rows are pitch bytes apart and may be padded, while ours are packed at
            // exactly the width, so rows are copied one by one.
            std::memcpy(bitmap.pixels.data() + static_cast<std::size_t>(row) * bitmap.width,
                        source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch,
                        static_cast<std::size_t>(bitmap.width));
        }
    }

private:
    bool SetSize(int pixelSize)
    {
        // The size stays set on the face between calls, so a repeated size needs no call to
        // FreeType.
        if (pixelSize == m_pixelSize)
            return true;
        if (pixelSize <= 0 || FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            return false;
        m_pixelSize = pixelSize;
        return true;
    }

    // Loads the glyph's outline at the size, emboldened and slanted as the
    // style says; the advance grows by the emboldening.
    bool Load(char32_t codePoint, int pixelSize, FontStyle style)
    {
        if (!SetSize(pixelSize))
            return false;
        // Embedded bitmaps are skipped because the styles below work on outlines. A code point the
        // face lacks loads its missing-glyph shape.
        if (FT_Load_Char(m_face, codePoint, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        FT_GlyphSlot slot = m_face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        // Strength is in 26.6 units: size 48 gives 128, two pixels, and sizes up to 24 are held at
        // 64, one pixel.
        if (IsBold(style))
        {
            // A stroke of about a 24th of the size, as synthetic bold goes.
            const FT_Pos strength = std::max<FT_Pos>(64, static_cast<FT_Pos>(pixelSize) * 64 / 24);
            FT_Outline_Embolden(&slot->outline, strength);
            slot->advance.x += strength;
        }
        if (IsItalic(style))
        {
            // A slant of about 12 degrees: x += 0.2126 * y.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            // The baseline stays put while a point 10 pixels above it moves about 2 pixels right.
            // The advance is left alone, so a slanted box may reach past it.
            FT_Outline_Transform(&slot->outline, &shear);
        }
        return true;
    }

    std::vector<std::uint8_t> m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_pixelSize = 0;
};

class SyntheticFace final : public FontFace
{
public:
    bool HasGlyph(char32_t codePoint) override { return codePoint >= 0x20; }
    GlyphMetrics Measure(char32_t, int pixelSize, FontStyle) override
    {
        // In field order: the advance, then x from 0 to the size and y from 0 to the size.
        return {pixelSize, 0, pixelSize, 0, pixelSize};
    }
    LineMetrics Lines(int pixelSize) override { return {pixelSize, pixelSize}; }
    void Render(char32_t, int pixelSize, FontStyle, GlyphBitmap& bitmap) override
    {
        bitmap.width = pixelSize;
        bitmap.height = pixelSize;
        bitmap.pixels.assign(static_cast<std::size_t>(pixelSize) * static_cast<std::size_t>(pixelSize), 255);
    }
};

} // namespace

std::unique_ptr<FontFace> FontFace::FromFile(const std::string& fontName, std::vector<std::uint8_t> bytes)
{
    return std::make_unique<FreeTypeFace>(fontName, std::move(bytes));
}

std::unique_ptr<FontFace> FontFace::Synthetic()
{
    return std::make_unique<SyntheticFace>();
}

} // namespace Ostrel
