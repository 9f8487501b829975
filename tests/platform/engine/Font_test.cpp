// Fonts: DejaVu Sans and WenQuanYi Micro Hei loaded from a bundle, their
// advances against FreeType's own, bold wider than normal, CJK glyphs found
// and laid out, an atlas overflow raising one notification, a truncated face
// refused with an error naming it; the synthetic font's atlas growing,
// cleared to a request at its largest side and never holding a glyph larger
// than it.
#include "EngineFixture.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Font.h"
#include "platform/engine/TextGenerator.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using namespace Ostrel;

// Checks glyph metrics, text layout and atlas growth on two fonts loaded from a test bundle and on
// synthetic fonts. SetUp registers a handler that appends to m_rebuilt, so a test counts atlas
// rebuild notifications by the size of that vector. Tests on the bundled faces call LoadBundle
// first, because m_dejaVu and m_cjk are null until it has run. The file at this path is opened
// directly with FreeType to give reference advances which do not pass through the engine.
constexpr const char* kDejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the handler is registered and torn down after it is
        // removed. The lambda captures this, so the registration must not outlive the test object.
        EngineFixture::SetUp();
        m_handler = Font::AddTextureRebuiltHandler([this](Font* font) { m_rebuilt.push_back(font); });
    }
    void TearDown() override
    {
        Font::RemoveTextureRebuiltHandler(m_handler);
        EngineFixture::TearDown();
    }

    // The fonts of the test bundle (its client header has no dependencies:
    // 16 bytes).
    void LoadBundle()
    {
        const auto path = std::filesystem::path(KT_BINARY_DIR) / "fixtures/bundles/fonts.rzbext";
        AssetBundle* bundle = AssetBundle::LoadFromFile(path.string(), 0, 16);
        ASSERT_NE(bundle, nullptr);
        for (Object* asset : bundle->LoadAllAssets())
        {
            // Any font not named DejaVuSans goes to m_cjk, so the bundle must yield just one other
            // usable font; with two, the later one would win.
            if (auto* font = dynamic_cast<Font*>(asset))
                (font->Name() == "DejaVuSans" ? m_dejaVu : m_cjk) = font;
        }
        ASSERT_NE(m_dejaVu, nullptr);
        ASSERT_NE(m_cjk, nullptr);
    }

    int m_handler = 0;
    std::vector<Font*> m_rebuilt;
    Font* m_dejaVu = nullptr;
    Font* m_cjk = nullptr;
};

TEST_F(FontTest, AdvancesAreFreeTypesAtThePixelSize)
{
    LoadBundle();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kDejaVuPath, 0, &face), 0);
    for (const int size : {12, 16, 31})
    {
        // A width of 0 tells FreeType to use the height for both directions.
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
        for (const char c : std::string("Hello, World! il"))
        {
            ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT), 0);
            // FreeType advances are in 1/64 px. Adding 32 before the shift rounds to the nearest
            // pixel: 650 gives 682 >> 6 = 10, while 672, which is 10.5 px, gives 704 >> 6 = 11.
            EXPECT_EQ(m_dejaVu->GetGlyph(static_cast<char32_t>(c), size, FontStyle::Normal).advance,
                      static_cast<int>((face->glyph->advance.x + 32) >> 6))
                << c << " at " << size;
        }
        EXPECT_EQ(m_dejaVu->GetLineMetrics(size).lineHeight,
                  static_cast<int>((face->size->metrics.height + 32) >> 6));
    }
    // The face is released before its library, since FT_Done_FreeType also frees the faces still
    // open and would leave this pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_EQ(m_dejaVu->FontSize(), 16);
    EXPECT_TRUE(m_dejaVu->Dynamic());
}

TEST_F(FontTest, BoldIsWiderAndItalicLeansRight)
{
    LoadBundle();
    for (const char32_t c : std::u32string(U"mWa"))
    {
        const GlyphMetrics normal = m_dejaVu->GetGlyph(c, 32, FontStyle::Normal);
        const GlyphMetrics bold = m_dejaVu->GetGlyph(c, 32, FontStyle::Bold);
        const GlyphMetrics italic = m_dejaVu->GetGlyph(c, 32, FontStyle::Italic);
        EXPECT_GT(bold.advance, normal.advance);
        // The drawn width is compared apart from the advance, so bold has to thicken the glyph
        // itself and not just space it out.
        EXPECT_GT(bold.maxX - bold.minX, normal.maxX - normal.minX);
        EXPECT_GT(italic.maxX, normal.maxX);
        // Italic slants the outline to the right but leaves the pen step alone, so italic text
        // takes the same width as normal text.
        EXPECT_EQ(italic.advance, normal.advance);
    }
    TextGenerationSettings settings;
    settings.font = m_dejaVu;
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextGenerator generator;
    const float normal = generator.GetPreferredWidth("Hello world", settings);
    EXPECT_GT(generator.GetPreferredWidth("<b>Hello world</b>", settings), normal);
}

TEST_F(FontTest, CjkGlyphsComeFromTheCjkFace)
{
    LoadBundle();
    EXPECT_TRUE(m_cjk->HasCharacter(U'你'));
    EXPECT_TRUE(m_cjk->HasCharacter(U'，'));
    EXPECT_FALSE(m_dejaVu->HasCharacter(U'你'));
    TextGenerationSettings settings;
    settings.font = m_cjk;
    settings.fontSize = 20;
    // At 20 px a square glyph takes 20, so 40 fits in 45 and 60 does not. Five characters
    // therefore break as 2 + 2 + 1.
    settings.generationExtents = {45.0f, 200.0f};
    TextGenerator generator;
    ASSERT_TRUE(generator.Populate("你好，世界", settings));
    // Four vertices for each of the five characters, the full-width comma included.
    EXPECT_EQ(generator.VertexCount(), 20);
    // CJK glyphs are square: two fit a line of 45 at 20 px.
    EXPECT_EQ(generator.LineCount(), 3);
    EXPECT_EQ(m_cjk->GetGlyph(U'你', 20, FontStyle::Normal).advance, 20);
    // Vertices come in groups of four per glyph. Vertex 1 lying to the right of vertex 0 means the
    // quad has a positive width.
    for (std::size_t i = 0; i < generator.Verts().size(); i += 4)
        EXPECT_GT(generator.Verts()[i + 1].position.x, generator.Verts()[i].position.x);
}

TEST_F(FontTest, AnOverflowingRequestRebuildsTheAtlasOnce)
{
    LoadBundle();
    // Two small glyphs fit the first atlas, and creating that atlas does not count as a rebuild.
    m_dejaVu->RequestCharactersInTexture(u"ab", 16, FontStyle::Normal);
    EXPECT_EQ(m_dejaVu->AtlasSide(), Font::kFirstAtlasSide);
    EXPECT_TRUE(m_rebuilt.empty());
    // Glyphs of about 100 px: a few dozen need an atlas of 1024.
    m_dejaVu->RequestCharactersInTexture(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 120, FontStyle::Normal);
    // However far the atlas has to grow within one request, listeners hear of it once.
    ASSERT_EQ(m_rebuilt.size(), 1u);
    EXPECT_EQ(m_rebuilt[0], m_dejaVu);
    EXPECT_GT(m_dejaVu->AtlasSide(), Font::kFirstAtlasSide);
    // The 2 small glyphs and the 26 capitals: growing keeps what was there before, and the same
    // atlas holds glyphs of different sizes.
    EXPECT_EQ(m_dejaVu->AtlasGlyphCount(), 28);
    EXPECT_EQ(m_dejaVu->GetMaterial()->MainTexture()->Width(), m_dejaVu->AtlasSide());
    CharacterInfo info;
    // A glyph from before the growth can still be looked up. Its texture coordinates have to be
    // fetched again after a rebuild, as they are relative to the atlas side.
    EXPECT_TRUE(m_dejaVu->GetCharacterInfo(U'a', info, 16, FontStyle::Normal));
    EXPECT_GT(info.uvTopRight.x, info.uvBottomLeft.x);
    // Some coverage was drawn.
    int covered = 0;
    for (const std::uint8_t byte : m_dejaVu->AtlasPixels())
        covered += byte > 0 ? 1 : 0;
    EXPECT_GT(covered, 1000);
    // These glyphs are already in the atlas at this size and style, so the request changes nothing
    // and sends no notification.
    m_dejaVu->RequestCharactersInTexture(u"ABC", 120, FontStyle::Normal);
    EXPECT_EQ(m_rebuilt.size(), 1u);
}

TEST_F(FontTest, ATruncatedFaceIsRefusedWithAnErrorNamingIt)
{
    LoadBundle();
    bool named = false;
    // The error was logged while LoadBundle ran: one bad face is reported and left out, and the
    // other fonts of the bundle still load.
    for (const auto& log : m_logs)
        named = named || (log.type == LogType::Error && log.condition.find("Truncated") != std::string::npos);
    EXPECT_TRUE(named);
    for (Font* font : Object::FindAllObjectsOfType<Font>())
        EXPECT_NE(font->Name(), "Truncated");
    // Creating a font directly from bytes that are no font throws, whereas the bundle loader logs
    // an error and goes on.
    std::vector<std::uint8_t> junk(100, 7);
    EXPECT_THROW(Font::CreateFromFile("junk", 16, junk), FontFormatError);
}

TEST_F(FontTest, TheSyntheticAtlasGrowsThenClearsToTheRequest)
{
    // Each row makes two requests on a fresh font and gives the state after both. In a 256 px
    // atlas two 101 px slots fit a row (202) and a third does not (303), hence four in all. In 32
    // px two 11 px slots fit (22) but not three (33).
    const struct
    {
        int maxSide;
        int size;
        std::u16string first;
        std::u16string second;
        // Stays 0 when no glyph was ever drawn, because the atlas is only made on demand.
        int side;
        // After a clear only the glyphs of the latest request remain, so "ef" leaves 2. A
        // character repeated within or across requests counts once.
        int glyphs;
        std::size_t notifications;
    } cases[] = {
        // 101 px slots: four fit 256, a fifth grows the atlas to 512.
        {4096, 100, u"abcd", u"e", 512, 5, 1},
        // 11 px slots in a 32 px atlas: four fit; the fifth clears it.
        {32, 10, u"abcd", u"ef", 32, 2, 1},
        // A glyph larger than the largest atlas is never rasterised.
        {32, 40, u"a", u"b", 0, 0, 0},
        {4096, 10, u"aaaa", u"a", 256, 1, 0},
    };
    for (const auto& c : cases)
    {
        // The handler is shared by the rows, so the notifications of the previous font are dropped
        // first.
        m_rebuilt.clear();
        Font* font = Font::CreateSynthetic("s", 10, true, c.maxSide);
        font->RequestCharactersInTexture(c.first, c.size, FontStyle::Normal);
        font->RequestCharactersInTexture(c.second, c.size, FontStyle::Normal);
        EXPECT_EQ(font->AtlasSide(), c.side) << c.maxSide << "/" << c.size;
        EXPECT_EQ(font->AtlasGlyphCount(), c.glyphs) << c.maxSide << "/" << c.size;
        EXPECT_EQ(m_rebuilt.size(), c.notifications) << c.maxSide << "/" << c.size;
        CharacterInfo info;
        // The character was never requested, so the lookup fails, yet it still fills in the
        // metrics. A synthetic glyph's advance equals the requested size, even where the glyph is
        // too large for the atlas.
        EXPECT_FALSE(font->GetCharacterInfo(U'z', info, c.size, FontStyle::Normal));
        EXPECT_EQ(info.metrics.advance, c.size);
    }
}

} // namespace
