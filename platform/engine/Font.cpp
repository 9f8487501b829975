// Fonts: glyph and line metrics, the atlas and its rebuilds, the
// font-texture-rebuilt notification.
#include "platform/engine/Font.h"

#include "platform/engine/AssetStore.h"

#include <algorithm>
#include <utility>

namespace Ostrel
{

namespace
{

// Measures glyphs on first use, caches them by code point, size and style, and packs requested
// ones into a square atlas that backs a texture. Callers first request characters, then read their
// texture coordinates with GetCharacterInfo, which does not place anything itself. RequestGlyphs
// adds to the current atlas while there is room; otherwise it repacks, usually at a larger side,
// which moves slots and makes earlier coordinates stale. The handlers kept here, shared by all
// fonts, are told of such a repack so that text can fetch its coordinates again.
struct RebuiltHandlers
{
    int nextId = 1;
    std::vector<std::pair<int, std::function<void(Font*)>>> handlers;
};

RebuiltHandlers& Handlers()
{
    static RebuiltHandlers handlers;
    return handlers;
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// The side limit is at least 1, so the first atlas has a side above zero and doubling it makes
// progress.
Font::Font(std::string name, std::unique_ptr<FontFace> face, int fontSize, bool dynamic, int maxAtlasSide)
    : Asset(AssetKind::Font, std::move(name)), m_face(std::move(face)), m_fontSize(fontSize),
      m_dynamic(dynamic), m_maxAtlasSide(std::clamp(maxAtlasSide, 1, kMaxAtlasSide))
{
}

// The asset store takes ownership; the returned pointer does not own the font.
Font* Font::CreateSynthetic(std::string name, int fontSize, bool dynamic, int maxAtlasSide)
{
    return AssetStore::Instance().Adopt(
        std::make_unique<Font>(std::move(name), FontFace::Synthetic(), fontSize, dynamic, maxAtlasSide));
}

Font* Font::CreateFromFile(std::string name, int fontSize, std::vector<std::uint8_t> bytes)
{
    // Made in its own statement because name is moved from below, and the order in which call
    // arguments are evaluated is not fixed.
    auto face = FontFace::FromFile(name, std::move(bytes));
    return AssetStore::Instance().Adopt(
        std::make_unique<Font>(std::move(name), std::move(face), fontSize, true));
}

int Font::ClampPixelSize(int pixelSize)
{
    return std::clamp(pixelSize, 1, kMaxPixelSize);
}

// Packs the code point into bits 0 to 20, the size into bits 21 to 31 and the style from bit 32
// up. RenderInto takes the key apart again, so both must change together. The size has eleven bits
// and must stay below 2048. For example, 'A' (65) at size 16 with style 0 gives 65 + 16 * 2097152
// = 33554497.
std::uint64_t Font::Key(char32_t codePoint, int pixelSize, FontStyle style)
{
    return static_cast<std::uint64_t>(codePoint) | static_cast<std::uint64_t>(pixelSize) << 21 |
           static_cast<std::uint64_t>(style) << 32;
}

// Expects a size already clamped by the caller; an unclamped one could spill into the neighbouring
// bits of the key. Measuring a glyph does not place it in the atlas.
Font::Glyph& Font::Find(char32_t codePoint, int pixelSize, FontStyle style)
{
    const std::uint64_t key = Key(codePoint, pixelSize, style);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end())
        return found->second;
    Glyph glyph;
    glyph.metrics = m_face->Measure(codePoint, pixelSize, style);
    const int width = glyph.metrics.maxX - glyph.metrics.minX;
    const int height = glyph.metrics.maxY - glyph.metrics.minY;
    // One spare pixel is counted in each direction: with a limit of 64, a glyph 64 wide needs 65
    // and is too large. Marking it here keeps RequestGlyphs from repacking the atlas for a glyph
    // that cannot fit.
    glyph.tooLarge = width + 1 > m_maxAtlasSide || height + 1 > m_maxAtlasSide;
    return m_glyphs.emplace(key, glyph).first->second;
}

const GlyphMetrics& Font::GetGlyph(char32_t codePoint, int pixelSize, FontStyle style)
{
    return Find(codePoint, ClampPixelSize(pixelSize), style).metrics;
}

LineMetrics Font::GetLineMetrics(int pixelSize)
{
    const int size = ClampPixelSize(pixelSize);
    auto found = m_lines.find(size);
    if (found == m_lines.end())
        found = m_lines.emplace(size, m_face->Lines(size)).first;
    return found->second;
}

// Fills in the metrics even when it returns false, so layout can go on before the glyph is in the
// atlas; only the texture coordinates are zero then.
bool Font::GetCharacterInfo(char32_t codePoint, CharacterInfo& info, int pixelSize, FontStyle style)
{
    const int size = ClampPixelSize(pixelSize);
    const Glyph& glyph = Find(codePoint, size, style);
    info.index = codePoint;
    info.size = size;
    info.style = style;
    info.metrics = glyph.metrics;
    if (!glyph.inAtlas || m_atlas.Side() == 0)
    {
        info.uvBottomLeft = {};
        info.uvTopRight = {};
        return false;
    }
    const float side = static_cast<float>(m_atlas.Side());
    const FontAtlas::Slot& slot = glyph.slot;
    // Slots count rows from the top, texture coordinates from the bottom, hence the subtraction
    // from 1. In an atlas of side 256, a slot at x 64, y 0 of 64 by 64 spans 0.25 to 0.5 across
    // and 0.75 to 1 upwards.
    info.uvBottomLeft = {static_cast<float>(slot.x) / side,
                         1.0f - static_cast<float>(slot.y + slot.height) / side};
    info.uvTopRight = {static_cast<float>(slot.x + slot.width) / side,
                       1.0f - static_cast<float>(slot.y) / side};
    return true;
}

void Font::RequestCharactersInTexture(std::u16string_view text, int pixelSize, FontStyle style)
{
    m_textRequest.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t codePoint = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // surrogate without its partner passes through as its own code point.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        m_textRequest.push_back({codePoint, pixelSize, style});
    }
    RequestGlyphs(m_textRequest);
}

void Font::RequestGlyphs(std::span<const GlyphRequest> glyphs)
{
    m_pending.clear();
    for (const GlyphRequest& request : glyphs)
    {
        // Control characters such as line breaks and tabs have no place in the atlas.
        if (request.codePoint < 0x20)
            continue;
        const int size = ClampPixelSize(request.pixelSize);
        Glyph& glyph = Find(request.codePoint, size, request.style);
        const bool empty =
            glyph.metrics.maxX <= glyph.metrics.minX || glyph.metrics.maxY <= glyph.metrics.minY;
        // The pending mark keeps a character that occurs twice in one request from being placed
        // twice. Empty glyphs, such as a space without ink, need no slot and do not by themselves
        // create an atlas.
        if (glyph.inAtlas || glyph.pending || glyph.tooLarge || empty)
            continue;
        glyph.pending = true;
        m_pending.push_back(Key(request.codePoint, size, request.style));
    }
    if (m_pending.empty())
        return;

    if (m_atlas.Side() == 0)
        m_atlas.Reset(std::min(kFirstAtlasSide, m_maxAtlasSide));
    bool fits = true;
    for (const std::uint64_t key : m_pending)
    {
        Glyph& glyph = m_glyphs.at(key);
        if (!fits)
            break;
        fits = m_atlas.Place(glyph.metrics.maxX - glyph.metrics.minX, glyph.metrics.maxY - glyph.metrics.minY,
                             glyph.slot);
        if (fits)
        {
            glyph.inAtlas = true;
            ++m_atlasGlyphs;
            // Slots already handed out stay where they are on this path, so drawing the new glyph
            // alone is enough and no handler needs to be called.
            RenderInto(key, glyph.slot);
        }
    }
    if (!fits)
    {
        // Everything placed so far and the rest of the request, in a larger
        // atlas; at the largest side, only the request.
        m_packKeys.clear();
        for (const auto& [key, glyph] : m_glyphs)
        {
            if (glyph.inAtlas || glyph.pending)
                m_packKeys.push_back(key);
        }
        // Key order means style, then size, then code point, which makes the packing independent
        // of the order in which the map yields its entries.
        std::sort(m_packKeys.begin(), m_packKeys.end());
        int side = m_atlas.Side();
        bool packed = false;
        while (!packed && side < m_maxAtlasSide)
        {
            // Doubles up to the limit: from 256 with a limit of 1000, the sides tried are 512 and
            // 1000.
            side = std::min(side * 2, m_maxAtlasSide);
            packed = Pack(m_packKeys, side, false);
        }
        if (!packed)
        {
            std::sort(m_pending.begin(), m_pending.end());
            Pack(m_pending, m_maxAtlasSide, true);
        }
        // Drawn only once the packing is settled, since every attempt assigns the slots anew.
        RenderPlaced();
    }
    // Must happen before the handlers run: one that requests glyphs again reuses m_pending, and a
    // mark left set would make later requests skip the glyph.
    for (const std::uint64_t key : m_pending)
        m_glyphs.at(key).pending = false;
    UpdateTexture();
    if (!fits)
    {
        // Iterates over a copy, because a handler may add or remove handlers and so invalidate the
        // shared vector's iterators.
        const std::vector<std::pair<int, std::function<void(Font*)>>> handlers = Handlers().handlers;
        for (const auto& [id, handler] : handlers)
            handler(this);
    }
}

// Starts from an empty atlas: glyphs not among the keys lose their place. Returns false at the
// first misfit unless misfits may be dropped, leaving a partial packing that the caller must
// replace with another call.
bool Font::Pack(const std::vector<std::uint64_t>& keys, int side, bool dropMisfits)
{
    for (auto& [key, glyph] : m_glyphs)
        glyph.inAtlas = false;
    m_atlasGlyphs = 0;
    m_atlas.Reset(side);
    for (const std::uint64_t key : keys)
    {
        Glyph& glyph = m_glyphs.at(key);
        if (m_atlas.Place(glyph.metrics.maxX - glyph.metrics.minX, glyph.metrics.maxY - glyph.metrics.minY,
                          glyph.slot))
        {
            glyph.inAtlas = true;
            ++m_atlasGlyphs;
        }
        else if (!dropMisfits)
            return false;
    }
    return true;
}

void Font::RenderInto(std::uint64_t key, const FontAtlas::Slot& slot)
{
    m_face->Render(static_cast<char32_t>(key & 0x1FFFFF), static_cast<int>(key >> 21 & 0x7FF),
                   static_cast<FontStyle>(key >> 32 & 3), m_bitmap);
    m_atlas.Blit(slot, m_bitmap);
}

void Font::RenderPlaced()
{
    for (const auto& [key, glyph] : m_glyphs)
    {
        if (!glyph.inAtlas)
            continue;
        RenderInto(key, glyph.slot);
    }
}

void Font::UpdateTexture()
{
    // Creates the texture if there is none yet, so the first request also ends with one to update.
    GetMaterial();
    if (Texture2D* texture = m_texture.Get())
    {
        if (texture->Width() != m_atlas.Side())
            texture->Reinitialize(m_atlas.Side(), m_atlas.Side());
        texture->Apply();
    }
}

// Creates the material and texture on demand, and again if either has gone; the texture is then
// set on each call, so a recreated one gets attached.
Material* Font::GetMaterial()
{
    if (m_material.Get() == nullptr)
    {
        auto material = std::make_unique<Material>(Name(), "UI/Font");
        m_material = AssetStore::Instance().Adopt(std::move(material));
    }
    if (m_texture.Get() == nullptr)
    {
        m_texture = Texture2D::Create(m_atlas.Side(), m_atlas.Side(), TextureFormat::Alpha8, false);
        m_texture->SetName("Font Texture");
        // The atlas is the texture's content on the device: white, its
        // coverage the alpha, the atlas's top row last.
        m_texture->SetPixelSource(
            [font = Handle<Font>(this)]()
            {
                std::vector<Color32> pixels;
                if (const Font* self = font.Get())
                {
                    const auto side = static_cast<std::size_t>(self->m_atlas.Side());
                    const std::span<const std::uint8_t> atlas = self->m_atlas.Pixels();
                    // Guards the indexing below, which assumes exactly side * side coverage bytes.
                    if (atlas.size() != side * side)
                        return pixels;
                    pixels.resize(side * side);
                    for (std::size_t row = 0; row < side; ++row)
                        for (std::size_t x = 0; x < side; ++x)
                            pixels[row * side + x] =
                                Color32(255, 255, 255, atlas[(side - 1 - row) * side + x]);
                }
                return pixels;
            });
    }
    m_material->SetMainTexture(m_texture.Get());
    return m_material.Get();
}

int Font::AddTextureRebuiltHandler(std::function<void(Font*)> handler)
{
    RebuiltHandlers& all = Handlers();
    const int id = all.nextId++;
    all.handlers.emplace_back(id, std::move(handler));
    return id;
}

void Font::RemoveTextureRebuiltHandler(int id)
{
    auto& handlers = Handlers().handlers;
    std::erase_if(handlers, [id](const auto& entry) { return entry.first == id; });
}

} // namespace Ostrel
