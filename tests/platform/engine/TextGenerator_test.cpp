// The text generator over the synthetic font (every glyph a square of its
// pixel size): wrapping at spaces and inside a long word, the nine anchors,
// line spacing, truncation, best fit, each tag, a lone "<", the vertex model
// over spaces, tabs, new lines, tags, quads, U+000C and a surrogate pair,
// the errors and the preferred sizes.
#include "EngineFixture.h"
#include "platform/base/Utf16Codec.h"
#include "platform/engine/Assets.h"
#include "platform/engine/TextGenerator.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// gtest builds a new fixture object for each test, so a test may change m_settings freely and the
// generator starts with no earlier layout. The defaults give ten-pixel glyphs in a 100 x 50 box,
// which the expected numbers below rest on.
class TextGeneratorTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        // The override hides the base set-up, so it has to be called by hand, and before the font
        // is made.
        EngineFixture::SetUp();
        m_font = Font::CreateSynthetic("synthetic", 10);
        m_settings.font = m_font;
        m_settings.generationExtents = {100.0f, 50.0f};
        m_settings.textAnchor = TextAnchor::TopLeft;
    }

    // The lines of the last layout as UTF-8 texts.
    std::vector<std::string> Lines(const std::string& text) const
    {
        // The line records count UTF-16 units, so the UTF-8 text is converted before it is cut;
        // byte offsets would be wrong for text outside ASCII.
        const std::u16string units = Utf16Codec::FromUtf8(text);
        std::vector<std::string> lines;
        const auto& records = m_generator.Lines();
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            const std::size_t start = static_cast<std::size_t>(records[i].startCharIdx);
            // A record holds only its start, so a line ends where the next one starts and the last
            // ends with the text. A space or new line at a break therefore stays with the line
            // before it: "a\nb" gives "a\n" and "b". Starts must not descend, or the unsigned
            // difference would wrap.
            const std::size_t end =
                i + 1 < records.size() ? static_cast<std::size_t>(records[i + 1].startCharIdx) : units.size();
            lines.push_back(Utf16Codec::ToUtf8(std::u16string_view(units).substr(start, end - start)));
        }
        return lines;
    }

    // Per quad: width and height.
    std::vector<std::pair<float, float>> Quads() const
    {
        std::vector<std::pair<float, float>> quads;
        const auto& v = m_generator.Verts();
        // The test is written as i + 3 < size because size - 3 would wrap on an empty list. Width
        // is the top-right x less the top-left x, and height the top-left y less the bottom-left
        // y, since y grows upwards.
        for (std::size_t i = 0; i + 3 < v.size(); i += 4)
            quads.emplace_back(v[i + 1].position.x - v[i].position.x, v[i].position.y - v[i + 3].position.y);
        return quads;
    }

    // Held apart from the settings so that a test can destroy the font while copies of the
    // settings still name it.
    Font* m_font = nullptr;
    TextGenerationSettings m_settings;
    TextGenerator m_generator;
};

// Every glyph is 10 wide, so a width of 50 holds five. "Hello" fills it exactly and the space
// after it may hang over without forcing an earlier break. "cdefgh" fits no line of 30, so it
// starts on a new line and is cut after three glyphs. At zero or negative width each line still
// takes one glyph, which keeps the layout moving forward, and empty text still has one empty line.
TEST_F(TextGeneratorTest, WrapsAtSpacesAndInsideAWordLongerThanTheWidth)
{
    const struct
    {
        std::string text;
        float width;
        HorizontalWrapMode mode;
        std::vector<std::string> lines;
    } cases[] = {
        {"Hello world", 50.0f, HorizontalWrapMode::Wrap, {"Hello ", "world"}},
        {"Hello world", 50.0f, HorizontalWrapMode::Overflow, {"Hello world"}},
        {"abcdefgh", 30.0f, HorizontalWrapMode::Wrap, {"abc", "def", "gh"}},
        {"ab cdefgh", 30.0f, HorizontalWrapMode::Wrap, {"ab ", "cde", "fgh"}},
        {"a b c d", 30.0f, HorizontalWrapMode::Wrap, {"a b ", "c d"}},
        {"a\nb", 100.0f, HorizontalWrapMode::Wrap, {"a\n", "b"}},
        {"ab", 0.0f, HorizontalWrapMode::Wrap, {"a", "b"}},
        {"ab", -5.0f, HorizontalWrapMode::Wrap, {"a", "b"}},
        {"", 30.0f, HorizontalWrapMode::Wrap, {""}},
    };
    // Takes the box height out of the matter, so that the width alone decides which lines are
    // recorded.
    m_settings.verticalOverflow = VerticalWrapMode::Overflow;
    for (const auto& c : cases)
    {
        m_settings.generationExtents = {c.width, 50.0f};
        m_settings.horizontalOverflow = c.mode;
        ASSERT_TRUE(m_generator.Populate(c.text, m_settings));
        EXPECT_EQ(Lines(c.text), c.lines) << c.text << " in " << c.width;
    }
}

// The free space is 80 across and 40 down. Centring takes half of it, giving x = -50 + 40 = -10
// and y = 25 - 20 = 5; the far side takes all of it, giving 30 and -15.
TEST_F(TextGeneratorTest, TheNineAnchorsPlaceTheTextAroundThePivot)
{
    // A 100 x 50 box around the pivot (0.5, 0.5): x from -50, y down from 25;
    // the text is 20 wide and 10 high.
    const struct
    {
        TextAnchor anchor;
        float x;
        float y;
    } cases[] = {
        {TextAnchor::TopLeft, -50, 25},     {TextAnchor::TopCenter, -10, 25},
        {TextAnchor::TopRight, 30, 25},     {TextAnchor::MiddleLeft, -50, 5},
        {TextAnchor::Middle, -10, 5},       {TextAnchor::MiddleRight, 30, 5},
        {TextAnchor::BottomLeft, -50, -15}, {TextAnchor::BottomCenter, -10, -15},
        {TextAnchor::BottomRight, 30, -15},
    };
    for (const auto& c : cases)
    {
        m_settings.textAnchor = c.anchor;
        ASSERT_TRUE(m_generator.Populate("ab", m_settings));
        // Two glyphs of four corners each. Stopping here also keeps the reads of the first vertex
        // below inside the list.
        ASSERT_EQ(m_generator.VertexCount(), 8);
        EXPECT_FLOAT_EQ(m_generator.Verts()[0].position.x, c.x) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(m_generator.Verts()[0].position.y, c.y) << static_cast<int>(c.anchor);
    }
    // The pivot (0, 1) is the box's own top-left corner, so text anchored there starts at the
    // origin.
    m_settings.textAnchor = TextAnchor::TopLeft;
    m_settings.pivot = {0.0f, 1.0f};
    ASSERT_TRUE(m_generator.Populate("ab", m_settings));
    EXPECT_FLOAT_EQ(m_generator.Verts()[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(m_generator.Verts()[0].position.y, 0.0f);
}

// Tops step down by 10 times the spacing from half the box height. At spacing 2 the third line
// spans -15 to -25 and just touches the bottom of the 50 high box, which still counts as fitting.
// In a box 25 high the third line would end at -17.5, below -12.5, and is dropped. A box 5 high
// cannot hold even the first line, so no line is left.
TEST_F(TextGeneratorTest, LineSpacingAndTruncation)
{
    const struct
    {
        float spacing;
        float height;
        VerticalWrapMode mode;
        std::vector<float> tops;
        // Each new line has a quad of its own, so the five characters make 20 vertices. With "c"
        // cut off, the two lines left hold a, b and both new lines, which makes 16.
        int vertices;
    } cases[] = {
        {1.0f, 50.0f, VerticalWrapMode::Truncate, {25, 15, 5}, 20},
        {2.0f, 50.0f, VerticalWrapMode::Truncate, {25, 5, -15}, 20},
        {1.0f, 25.0f, VerticalWrapMode::Truncate, {12.5f, 2.5f}, 16},
        {1.0f, 25.0f, VerticalWrapMode::Overflow, {12.5f, 2.5f, -7.5f}, 20},
        {1.0f, 5.0f, VerticalWrapMode::Truncate, {}, 0},
    };
    for (const auto& c : cases)
    {
        m_settings.lineSpacing = c.spacing;
        m_settings.generationExtents = {100.0f, c.height};
        m_settings.verticalOverflow = c.mode;
        ASSERT_TRUE(m_generator.Populate("a\nb\nc", m_settings));
        std::vector<float> tops;
        for (const UILineInfo& line : m_generator.Lines())
        {
            tops.push_back(line.topY);
            // Spacing moves the tops apart but leaves the height of a line as it was.
            EXPECT_EQ(line.height, 10);
        }
        EXPECT_EQ(tops, c.tops) << c.spacing << " " << c.height;
        EXPECT_EQ(m_generator.VertexCount(), c.vertices) << c.spacing << " " << c.height;
        // Characters are counted for the whole text, also where truncation drops their lines.
        EXPECT_EQ(m_generator.CharacterCount(), 5);
    }
}

// At 15 pixels two glyphs fit across 40 and two lines fill the 30 exactly; at 16 the two lines
// need 32. The first case shows that the width limits the size even under Overflow: four glyphs
// across 40 give 10. If nothing fits, the least size is used, and it also wins over a largest size
// below it, as 20 does over 3.
TEST_F(TextGeneratorTest, BestFitTakesTheLargestSizeThatFits)
{
    const struct
    {
        Vector2 extents;
        HorizontalWrapMode mode;
        int least;
        int largest;
        int used;
    } cases[] = {
        {{40, 100}, HorizontalWrapMode::Overflow, 5, 40, 10}, {{40, 30}, HorizontalWrapMode::Wrap, 5, 40, 15},
        {{40, 30}, HorizontalWrapMode::Wrap, 5, 12, 12},      {{1, 1}, HorizontalWrapMode::Wrap, 7, 40, 7},
        {{40, 30}, HorizontalWrapMode::Wrap, 20, 3, 20},
    };
    m_settings.resizeTextForBestFit = true;
    for (const auto& c : cases)
    {
        m_settings.generationExtents = c.extents;
        m_settings.horizontalOverflow = c.mode;
        m_settings.resizeTextMinSize = c.least;
        m_settings.resizeTextMaxSize = c.largest;
        ASSERT_TRUE(m_generator.Populate("abcd", m_settings));
        EXPECT_EQ(m_generator.FontSizeUsedForBestFit(), c.used) << c.extents.x << "x" << c.extents.y;
    }
    // With best fit off the same query reports the size the text was laid out in.
    m_settings.resizeTextForBestFit = false;
    ASSERT_TRUE(m_generator.Populate("abcd", m_settings));
    EXPECT_EQ(m_generator.FontSizeUsedForBestFit(), 10);
}

// A tag that is taken leaves no quad, while one that is not recognised is drawn character by
// character, so the number of quads tells the two apart. "</b>" with nothing open, "<B>" and
// "<size=+2>" stay text, but "<size=>" and a number too large are swallowed and leave the size at
// 10. An opening tag needs no closing one. A quad is size times width across, 20 x 1.5 = 30, with
// its attributes in either order, and a size of 5000 is held to 1024.
TEST_F(TextGeneratorTest, TagsTakeNoWidthAndChangeTheGlyphsAfterThem)
{
    using QuadList = std::vector<std::pair<float, float>>;
    const struct
    {
        std::string text;
        QuadList quads;
    } cases[] = {
        {"<b>a</b>b", {{10, 10}, {10, 10}}},
        {"<i>a</i>", {{10, 10}}},
        {"<size=20>a</size>b", {{20, 20}, {10, 10}}},
        {"<size=99999999999>a", {{10, 10}}},
        {"<size=>a", {{10, 10}}},
        {"<size=+2>", QuadList(9, {10, 10})},
        {"<material=1>a</material>", {{10, 10}}},
        {"<quad size=20 width=1.5 />a", {{30, 20}, {10, 10}}},
        {"<quad width=2 size=5>", {{10, 5}}},
        {"a<b", QuadList(3, {10, 10})},
        {"</b>", QuadList(4, {10, 10})},
        {"<B>", QuadList(3, {10, 10})},
        {"<b>a", {{10, 10}}},
        {"<b", QuadList(2, {10, 10})},
        {"<size=5000>a", {{1024, 1024}}},
    };
    // Overflow both ways keeps wrapping and truncation from changing the quads; the 1024 pixel
    // glyph is far larger than the box.
    m_settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    m_settings.verticalOverflow = VerticalWrapMode::Overflow;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(m_generator.Populate(c.text, m_settings));
        EXPECT_EQ(Quads(), c.quads) << c.text;
    }
    // Without rich text all eight characters of the same kind of tag are drawn.
    m_settings.richText = false;
    ASSERT_TRUE(m_generator.Populate("<b>a</b>", m_settings));
    EXPECT_EQ(Quads(), QuadList(8, {10, 10}));
}

// Eight hex digits carry alpha last, so 80 reads as 128, and six digits mean opaque. Closing the
// inner blue goes back to the green around it, not to the base colour. An unknown colour name
// leaves the whole tag as twelve white glyphs.
TEST_F(TextGeneratorTest, ColourTagsColourTheirGlyphs)
{
    m_settings.color = Color::White();
    const struct
    {
        std::string text;
        std::vector<Color32> colors;
    } cases[] = {
        {"<color=#ff000080>a</color>b", {{255, 0, 0, 128}, {255, 255, 255, 255}}},
        {"<color=#00ff00>a<color=blue>b</color>c</color>d",
         {{0, 255, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}}},
        {"<color=nope>", std::vector<Color32>(12, {255, 255, 255, 255})},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(m_generator.Populate(c.text, m_settings));
        std::vector<Color32> colors;
        // Steps from quad to quad and reads the first corner's colour for the whole glyph.
        for (std::size_t i = 0; i < m_generator.Verts().size(); i += 4)
            colors.push_back(m_generator.Verts()[i].color);
        EXPECT_EQ(colors, c.colors) << c.text;
    }
}

TEST_F(TextGeneratorTest, TheVertexModel)
{
    // a, b, c, the new line (zero width), d, U+000C (zero width), the
    // surrogate pair's glyph and its low half (zero width); no quads for the
    // space, the tab, the carriage return and the tags.
    const std::string text = "a b\tc\r\n<b>d</b>\f\xF0\x9F\x98\x80";
    m_settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    ASSERT_TRUE(m_generator.Populate(text, m_settings));
    const std::vector<std::pair<float, float>> quads = {{10, 10}, {10, 10}, {10, 10}, {0, 10},
                                                        {10, 10}, {0, 10},  {10, 10}, {0, 10}};
    EXPECT_EQ(Quads(), quads);
    // Every UTF-16 unit has a record, 18 here, though only eight quads are drawn. The surrogate
    // pair counts as two.
    EXPECT_EQ(m_generator.CharacterCount(), static_cast<int>(Utf16Codec::FromUtf8(text).size()));
    // The order of a quad: top-left, top-right, bottom-right, bottom-left.
    const auto& v = m_generator.Verts();
    // The box is centred on the pivot, so its top-left corner is (-50, 25) and the first glyph
    // runs 10 right and 10 down from there.
    EXPECT_EQ(v[0].position, Vector3(-50, 25, 0));
    EXPECT_EQ(v[1].position, Vector3(-40, 25, 0));
    EXPECT_EQ(v[2].position, Vector3(-40, 15, 0));
    EXPECT_EQ(v[3].position, Vector3(-50, 15, 0));
    // The tab advances four spaces: c starts at 30 + 40.
    EXPECT_FLOAT_EQ(v[8].position.x, -50 + 70);
    // Character records: the tab's width, the tags' zero width.
    const auto& chars = m_generator.Characters();
    // Records are indexed by text unit, not by quad: 3 is the tab and 7 the "<" of the bold tag.
    EXPECT_FLOAT_EQ(chars[3].charWidth, 40);
    EXPECT_FLOAT_EQ(chars[7].charWidth, 0);
    EXPECT_EQ(m_generator.LineCount(), 2);
    // Both the carriage return and the new line belong to the first line, so the second starts at
    // the tag that follows them.
    EXPECT_EQ(m_generator.Lines()[1].startCharIdx, 7);
}

// The glyph side is the ten-pixel size times the scale. A scale of zero or below still gives one
// pixel, so the glyph keeps a quad.
TEST_F(TextGeneratorTest, ScaleFactorLaysOutInPixels)
{
    const struct
    {
        float scale;
        float side;
    } cases[] = {{2.0f, 20.0f}, {0.5f, 5.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}};
    m_settings.verticalOverflow = VerticalWrapMode::Overflow;
    for (const auto& c : cases)
    {
        m_settings.scaleFactor = c.scale;
        ASSERT_TRUE(m_generator.Populate("a", m_settings));
        ASSERT_EQ(m_generator.VertexCount(), 4) << c.scale;
        EXPECT_FLOAT_EQ(Quads()[0].first, c.side) << c.scale;
    }
}

// A missing font fails the call, while an override that a fixed font cannot follow is logged and
// the text is still laid out.
TEST_F(TextGeneratorTest, ErrorsAreReportedAgainstTheContext)
{
    SceneObject* context = SceneObject::Create("Label");
    TextGenerationSettings noFont = m_settings;
    noFont.font = nullptr;
    EXPECT_FALSE(m_generator.PopulateWithErrors("a", noFont, context));
    EXPECT_EQ(m_generator.VertexCount(), 0);
    // Reading the last entry of an empty log would be undefined, so the test stops here if nothing
    // was logged.
    ASSERT_FALSE(m_logs.empty());
    EXPECT_EQ(m_logs.back().type, LogType::Error);
    EXPECT_NE(m_logs.back().condition.find("Label"), std::string::npos);

    Font* fixed = Font::CreateSynthetic("fixed", 10, false);
    TextGenerationSettings overridden = m_settings;
    overridden.font = fixed;
    overridden.fontSize = 20;
    // Cleared so that the count of one covers the next call alone.
    m_logs.clear();
    EXPECT_TRUE(m_generator.PopulateWithErrors("a", overridden, context));
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_NE(m_logs[0].condition.find("dynamic"), std::string::npos);
    // The size of 20 is not applied: the fixed font keeps its own 10.
    EXPECT_FLOAT_EQ(Quads()[0].first, 10.0f);
    // A size equal to the font's own is no override, so the one message expected below comes from
    // the bold style.
    overridden.fontSize = 10;
    overridden.fontStyle = FontStyle::Bold;
    m_logs.clear();
    EXPECT_TRUE(m_generator.PopulateWithErrors("a", overridden, context));
    EXPECT_EQ(m_logs.size(), 1u);
    // With size and style both at the font's own values nothing is logged, so being fixed is no
    // error in itself.
    overridden.fontStyle = FontStyle::Normal;
    m_logs.clear();
    EXPECT_TRUE(m_generator.PopulateWithErrors("a", overridden, context));
    EXPECT_TRUE(m_logs.empty());
}

// The count rises only when a layout is really made: the repeated call leaves it at 1, Invalidate
// makes the same input count again, and one changed setting does so as well.
TEST_F(TextGeneratorTest, EqualTextAndSettingsLayOutOnceUntilInvalidated)
{
    ASSERT_TRUE(m_generator.Populate("a", m_settings));
    ASSERT_TRUE(m_generator.Populate("a", m_settings));
    EXPECT_EQ(m_generator.PopulateCount(), 1);
    m_generator.Invalidate();
    ASSERT_TRUE(m_generator.Populate("a", m_settings));
    EXPECT_EQ(m_generator.PopulateCount(), 2);
    TextGenerationSettings other = m_settings;
    other.lineSpacing = 2.0f;
    EXPECT_FALSE(other == m_settings);
    ASSERT_TRUE(m_generator.Populate("a", other));
    EXPECT_EQ(m_generator.PopulateCount(), 3);
    // A font destroyed since reads as none.
    DestroyImmediate(m_font, true);
    // Text and settings equal those of the last good call, yet the kept layout must not be handed
    // out once its font is gone; the vertices are emptied too.
    EXPECT_FALSE(m_generator.Populate("a", other));
    EXPECT_EQ(m_generator.VertexCount(), 0);
}

// The two texts take turns so that no call repeats the one before, which would be answered without
// a layout. Four rounds first let the buffers grow to what both texts need.
TEST_F(TextGeneratorTest, AWarmPopulateAllocatesNothing)
{
    const std::string texts[] = {
        "<b>Hello</b> <color=red>world</color>, a line that wraps\n<size=20>big</size>",
        "<i>Other</i> text <quad size=12 width=2 /> of another length entirely"};
    m_settings.resizeTextForBestFit = true;
    SceneObject* context = SceneObject::Create("Label");
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_generator.PopulateWithErrors(texts[i % 2], m_settings, context));
    // Counting starts only after the texts, the context object and the warm-up rounds have made
    // their allocations.
    const AllocationCounter counter;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m_generator.PopulateWithErrors(texts[i % 2], m_settings, context));
    EXPECT_EQ(counter.Count(), 0u);
    // 4 + 8 calls, each laid out anew. Without this check the zero above could come from calls
    // that did no work.
    EXPECT_EQ(m_generator.PopulateCount(), 12);
}

TEST_F(TextGeneratorTest, PreferredSizes)
{
    // The preferred width ignores the box, 11 glyphs x 10 = 110, while the preferred height wraps
    // at its width of 50, giving two lines, and ignores its height of zero.
    m_settings.generationExtents = {50.0f, 0.0f};
    EXPECT_FLOAT_EQ(m_generator.GetPreferredWidth("Hello world", m_settings), 110.0f);
    EXPECT_FLOAT_EQ(m_generator.GetPreferredHeight("Hello world", m_settings), 20.0f);
    EXPECT_FLOAT_EQ(m_generator.GetPreferredHeight("a\nb\nc", m_settings), 30.0f);
    // The result is in scaled pixels, two glyphs of 20, and is not divided back by the scale.
    m_settings.scaleFactor = 2.0f;
    EXPECT_FLOAT_EQ(m_generator.GetPreferredWidth("ab", m_settings), 40.0f);
    TextGenerationSettings noFont = m_settings;
    noFont.font = nullptr;
    EXPECT_FLOAT_EQ(m_generator.GetPreferredWidth("ab", noFont), 0.0f);
}

} // namespace
