// Fonts: an engine asset over a glyph source (FontFace) with a name, an
// instance id, its own size and a dynamic flag. It measures glyphs and lines
// at a pixel size and style (held in [1, kMaxPixelSize]) and, on request,
// rasterises characters into its 8-bit glyph atlas, the main texture of its
// material. A request that does not fit rebuilds the atlas: twice as large
// up to its largest side, else cleared to the current request's glyphs; each
// rebuild raises the one global font-texture-rebuilt notification with the
// font. A glyph larger than the largest atlas is measured, never rasterised.
// A bundle's font asset is a font file's bytes; a face FreeType refuses
// fails its load with an error naming it. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/FontAtlas.h"
#include "platform/engine/FontFace.h"
#include "platform/engine/Vector2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Ostrel
{

// A character as the layout sees it: its glyph metrics at a size and style
// and its place in the atlas (zero uvs while not rasterised).
struct CharacterInfo
{
    char32_t index = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
    GlyphMetrics metrics;
    Vector2 uvBottomLeft;
    Vector2 uvTopRight;
};

class Font : public Asset
{
public:
    // Pixel sizes beyond it are held at it: a layout never asks more.
    static constexpr int kMaxPixelSize = 1024;
    static constexpr int kFirstAtlasSide = 256;
    static constexpr int kMaxAtlasSide = 4096;

    Font(std::string name, std::unique_ptr<FontFace> face, int fontSize, bool dynamic,
         int maxAtlasSide = kMaxAtlasSide);
    // A new engine-owned synthetic font (FontFace::Synthetic) whose atlas
    // grows up to maxAtlasSide (held in [1, kMaxAtlasSide]), starting at it
    // when it is below kFirstAtlasSide.
    static Font* CreateSynthetic(std::string name, int fontSize, bool dynamic = true,
                                 int maxAtlasSide = kMaxAtlasSide);
    // A new engine-owned font from a font file's bytes; FontFormatError.
    static Font* CreateFromFile(std::string name, int fontSize, std::vector<std::uint8_t> bytes);

    static int ClampPixelSize(int pixelSize);

    int FontSize() const { return m_fontSize; }
    bool Dynamic() const { return m_dynamic; }
    bool HasCharacter(char32_t codePoint) { return m_face->HasGlyph(codePoint); }

    // Measured once per code point, size and style.
    const GlyphMetrics& GetGlyph(char32_t codePoint, int pixelSize, FontStyle style);
    LineMetrics GetLineMetrics(int pixelSize);
    // False, with the metrics still filled, when the character is not in
    // the atlas.
    bool GetCharacterInfo(char32_t codePoint, CharacterInfo& info, int pixelSize, FontStyle style);

    // Rasterises the text's characters (UTF-16) that are not in the atlas
    // yet; controls and spaces take no place.
    void RequestCharactersInTexture(std::u16string_view text, int pixelSize, FontStyle style);
    // The same for glyphs of several sizes and styles in one request.
    struct GlyphRequest
    {
        char32_t codePoint = 0;
        int pixelSize = 0;
        FontStyle style = FontStyle::Normal;
    };
    void RequestGlyphs(std::span<const GlyphRequest> glyphs);

    // The material whose main texture is the atlas (made on first use).
    Material* GetMaterial();
    int AtlasSide() const { return m_atlas.Side(); }
    int MaxAtlasSide() const { return m_maxAtlasSide; }
    std::span<const std::uint8_t> AtlasPixels() const { return m_atlas.Pixels(); }
    int AtlasGlyphCount() const { return m_atlasGlyphs; }

    // The global notification: handlers run with the font whose atlas was
    // rebuilt. Handlers stay across engine resets; remove what you add.
    static int AddTextureRebuiltHandler(std::function<void(Font*)> handler);
    static void RemoveTextureRebuiltHandler(int id);

private:
    struct Glyph
    {
        GlyphMetrics metrics;
        FontAtlas::Slot slot;
        bool inAtlas = false;
        bool pending = false;
        // Larger than the largest atlas: never rasterised.
        bool tooLarge = false;
    };
    static std::uint64_t Key(char32_t codePoint, int pixelSize, FontStyle style);
    Glyph& Find(char32_t codePoint, int pixelSize, FontStyle style);
    // Places every glyph of keys in an empty atlas of the side; false at
    // the first that does not fit unless dropMisfits.
    bool Pack(const std::vector<std::uint64_t>& keys, int side, bool dropMisfits);
    void RenderInto(std::uint64_t key, const FontAtlas::Slot& slot);
    void RenderPlaced();
    void UpdateTexture();

    std::unique_ptr<FontFace> m_face;
    int m_fontSize;
    bool m_dynamic;
    int m_maxAtlasSide;
    FontAtlas m_atlas;
    int m_atlasGlyphs = 0;
    std::unordered_map<std::uint64_t, Glyph> m_glyphs;
    std::unordered_map<int, LineMetrics> m_lines;
    std::vector<std::uint64_t> m_pending;
    std::vector<std::uint64_t> m_packKeys;
    std::vector<GlyphRequest> m_textRequest;
    GlyphBitmap m_bitmap;
    Handle<Material> m_material;
    Handle<Texture2D> m_texture;
};

} // namespace Ostrel
