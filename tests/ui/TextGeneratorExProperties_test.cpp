// Properties of the text generator wrapper over random texts: with DejaVu
// Sans and WenQuanYi Micro Hei no Latin or CJK line is wrapped wider than the
// box unless it holds one character, and removing the soft breaks gives the
// input back; with the synthetic font best fit ends at the largest size of
// the range that fits, checked against every size. A warm cached populate
// allocates nothing.
#include "platform/base/Utf8Codec.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "support/AllocationCounter.h"
#include "ui/TextGeneratorEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Shares the clean-up and the loading of real fonts between the random tests. The tests that need
// exact glyph widths make a synthetic font instead and do not touch the bundle.
class TextGeneratorExPropertiesTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        // The caches of the wrapper are static and outlive a test, so they are emptied while the
        // engine's objects still exist; otherwise results from one test would be met by the next.
        TextGeneratorEx::ClearStaticState();
        EngineFixture::TearDown();
    }

    // The fonts of the test bundle (its client header has no dependencies:
    // 16 bytes).
    std::vector<Font*> LoadFonts()
    {
        const auto path = std::filesystem::path(KT_BINARY_DIR) / "fixtures/bundles/fonts.rzbext";
        AssetBundle* bundle = AssetBundle::LoadFromFile(path.string(), 0, 16);
        std::vector<Font*> fonts;
        // A bundle that does not load gives an empty list, so the caller's check for two fonts
        // fails and no null pointer is followed.
        if (bundle == nullptr)
            return fonts;
        for (Object* asset : bundle->LoadAllAssets())
        {
            if (auto* font = dynamic_cast<Font*>(asset))
                fonts.push_back(font);
        }
        return fonts;
    }
};

// Joins 0 to 24 random pieces, so the empty text occurs too. The single space is listed twice and
// is picked twice as often as another piece. None of the pieces holds the soft break character,
// which is why removing the soft breaks from a wrapped text must give exactly this text.
std::string RandomText(std::mt19937& rng)
{
    static const std::vector<std::string> pieces = {
        "Hello",
        "world",
        "a",
        "ab",
        "wide",
        "i",
        " ",
        " ",
        "  ",
        "\n",
        "你",
        "好",
        "世",
        "界",
        "中文",
        "，",
        "。",
        "（",
        "）",
        "「",
        "」",
        "“",
        "”",
        "‘",
        "’",
        "、",
        "？",
        "！",
        "1",
        "-",
        "\xF0\x9F\x98\x80",
    };
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 24);
    std::string text;
    for (int i = count(rng); i > 0; --i)
        text += pieces[pick(rng)];
    return text;
}

std::vector<char32_t> CodePoints(std::string_view text)
{
    std::vector<char32_t> out;
    // The loop has no step of its own: DecodeCodePoint moves pos past the bytes it has read.
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(Utf8Codec::DecodeCodePoint(text, pos));
    return out;
}

TEST_F(TextGeneratorExPropertiesTest, LinesFitTheBoxAndBreaksAreOnlyInserted)
{
    const std::vector<Font*> fonts = LoadFonts();
    ASSERT_EQ(fonts.size(), 2u);
    // The fixed seed lets a failing round be reached again by its number.
    std::mt19937 rng(20241);
    std::uniform_int_distribution<int> width(1, 300);
    std::uniform_int_distribution<int> size(8, 32);
    for (int round = 0; round < 1500; ++round)
    {
        Font* font = fonts[static_cast<std::size_t>(round) % fonts.size()];
        const std::string text = RandomText(rng);
        TextGenerationSettings settings;
        settings.font = font;
        settings.fontSize = size(rng);
        // Without rich text no markup is parsed or rewritten, so the wrapped string can be
        // compared with the input character by character.
        settings.richText = false;
        settings.generationExtents = Vector2(static_cast<float>(width(rng)), 1000.0f);
        // The small addition guards the cut to int against a width stored a little below its whole
        // number.
        const int maxWidth = static_cast<int>(settings.generationExtents.x + 0.01f);
        const int px = settings.fontSize;
        TextGeneratorEx wrapper(false, round % 2 == 0);
        int fit = 0;
        // Wrapping changes the settings that it is given, so it works on a copy.
        TextGenerationSettings wrapped = settings;
        const std::string internal = wrapper.WrapAndBestFitText(text, wrapped, fit);

        std::string plain = internal;
        std::erase(plain, TextGeneratorEx::SoftLineBreakChar);
        ASSERT_EQ(plain, text) << "round " << round;

        std::vector<char32_t> line;
        // Checks the line gathered so far. A line of one character is let through, because a
        // character wider than the box has to stand somewhere.
        const auto check = [&]
        {
            // Spaces at the ends of a line take no room.
            auto first = std::find_if(line.begin(), line.end(), [](char32_t c) { return c != U' '; });
            // base() of the reverse iterator points one past the last character that is no space.
            // For a line that is empty or all spaces, first is the end and last the beginning, so
            // the test below returns early.
            auto last = std::find_if(line.rbegin(), line.rend(), [](char32_t c) { return c != U' '; }).base();
            if (first >= last || last - first == 1)
                return;
            int sum = 0;
            for (auto it = first; it != last; ++it)
            {
                // Spaces inside the line are left out of the sum as well, so the limit is checked
                // for the visible glyphs alone.
                if (*it != U' ')
                    sum += font->GetGlyph(*it, px, FontStyle::Normal).advance;
            }
            std::string shown;
            for (auto it = line.begin(); it != line.end(); ++it)
                Utf8Codec::AppendCodePoint(*it, shown);
            EXPECT_LE(sum, maxWidth) << "round " << round << " line \"" << shown << "\" font "
                                     << font->Name();
        };
        for (const char32_t c : CodePoints(internal))
        {
            // Both the soft break and a new line from the input end a line; neither is measured.
            if (c == U'\x0B' || c == U'\n')
            {
                check();
                line.clear();
            }
            else
            {
                line.push_back(c);
            }
        }
        // The last line has no break behind it, so the loop has not checked it.
        check();
    }
}

// Compares the search of the wrapper with a plain walk over all sizes in the range. The wrapper
// has no cache here, so neither side can be answered from a result stored by the other.
TEST_F(TextGeneratorExPropertiesTest, BestFitEndsAtTheLargestSizeThatFits)
{
    Font* font = Font::CreateSynthetic("synthetic", 10);
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> width(10, 200);
    std::uniform_int_distribution<int> height(0, 200);
    std::uniform_int_distribution<int> low(1, 20);
    std::uniform_int_distribution<int> span(0, 40);
    for (int round = 0; round < 300; ++round)
    {
        TextGenerationSettings settings;
        settings.font = font;
        settings.richText = false;
        settings.resizeTextForBestFit = true;
        settings.resizeTextMinSize = low(rng);
        settings.resizeTextMaxSize = settings.resizeTextMinSize + span(rng);
        settings.fontSize = settings.resizeTextMinSize + span(rng);
        settings.generationExtents = Vector2(static_cast<float>(width(rng)), static_cast<float>(height(rng)));
        const std::string text = RandomText(rng);
        TextGeneratorEx wrapper(false, false);
        TextGenerationSettings wrapped = settings;
        int fit = 0;
        wrapper.WrapAndBestFitText(text, wrapped, fit);

        // A box less than one unit high takes no best fit.
        int expected = settings.generationExtents.y < 1.0f ? -1 : settings.resizeTextMinSize;
        for (int s = settings.resizeTextMinSize; s <= settings.resizeTextMaxSize; ++s)
        {
            TextGenerationSettings at = settings;
            // A larger size breaks lines earlier, so the text is wrapped anew for each size before
            // its height is taken. As sizes rise, the last one that fits stays in expected.
            const std::string atText = wrapper.WrapText(text, true, s, at);
            if (expected >= 0 && wrapper.TestHeight(atText, s, at) <= settings.generationExtents.y)
                expected = s;
        }
        EXPECT_EQ(fit, expected) << "round " << round << " text \"" << text << "\" box "
                                 << settings.generationExtents.x << "x" << settings.generationExtents.y;
    }
}

TEST_F(TextGeneratorExPropertiesTest, WarmCachedPopulatesAllocateNothing)
{
    Font* font = Font::CreateSynthetic("synthetic", 10);
    TextGenerationSettings settings;
    settings.font = font;
    settings.fontSize = 10;
    // With glyphs 10 wide, a line of 20 holds two of them.
    settings.generationExtents = Vector2(20.0f, 100.0f);
    const std::string first = "Hello";
    const std::string second = "你好，世界";
    TextGeneratorEx wrapper(false, true);
    // The first rounds fill the caches and let the buffers grow. Two texts take turns, so the
    // wrapper has to switch between cached results rather than keep one.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(wrapper.Populate(first, settings));
        ASSERT_TRUE(wrapper.Populate(second, settings));
    }
    // Made after the warm-up, so that the allocations of the first populates are not counted.
    const AllocationCounter counter;
    for (int i = 0; i < 10; ++i)
    {
        wrapper.Populate(first, settings);
        wrapper.Populate(second, settings);
    }
    EXPECT_EQ(counter.Count(), 0u);
    // The string belongs to the populate that came last. The comma may not start a line, so it
    // draws its neighbour down with it and the first line keeps one character.
    EXPECT_EQ(wrapper.LastInternalString(), "你\v好，\v世界");
}

} // namespace
