// The glyph sources behind a font: a face over FreeType made from a font
// file's bytes, and a synthetic face whose every glyph is a square of the
// pixel size (for exact layout tables). A face measures glyphs and line
// metrics at a pixel size and style and renders glyphs into 8-bit coverage
// bitmaps. Bold is FreeType's outline emboldening, italic a slant of the
// outline; no shaping. Main thread only.
#pragma once

#include "platform/engine/FontStyle.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ostrel
{

// Bytes FreeType does not take as a face.
class FontFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A glyph's integer metrics in pixels: its advance and its box relative to
// the pen on the baseline, y up.
struct GlyphMetrics
{
    int advance = 0;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
};

struct LineMetrics
{
    int lineHeight = 0;
    int ascent = 0;
};

// An 8-bit coverage bitmap, top row first.
struct GlyphBitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

class FontFace
{
public:
    virtual ~FontFace() = default;
    virtual bool HasGlyph(char32_t codePoint) = 0;
    // A missing code point measures the face's missing-glyph box.
    virtual GlyphMetrics Measure(char32_t codePoint, int pixelSize, FontStyle style) = 0;
    virtual LineMetrics Lines(int pixelSize) = 0;
    // Renders into bitmap, reusing its buffer.
    virtual void Render(char32_t codePoint, int pixelSize, FontStyle style, GlyphBitmap& bitmap) = 0;

    // The first face of a font file (TrueType, OpenType or a collection);
    // FontFormatError naming the font when FreeType refuses the bytes.
    static std::unique_ptr<FontFace> FromFile(const std::string& fontName, std::vector<std::uint8_t> bytes);
    // Every code point of at least U+0020 has a glyph; each advances its
    // pixel size and fills a square of it from the baseline up; line height
    // and ascent are the pixel size. Styles change nothing.
    static std::unique_ptr<FontFace> Synthetic();
};

} // namespace Ostrel
