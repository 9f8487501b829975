// The text generator wrapper with the synthetic font (every glyph advances
// its pixel size): one table of wrap cases, the size-tag scaling and the
// best-fit guess, the shared caches (sharing, disposal, the rebuild
// notification, preferred sizes, eviction to the spare pool, destroyed
// fonts, a stop), the dummy lookup and position mapping, the legacy mode and
// the font registry.
#include "platform/canvas/Text.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/DisableTextGeneratorExFontCache.h"
#include "ui/TextGeneratorEx.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Gives each test a fresh synthetic font of size 10, so widths can be counted in characters: a box
// of 70 holds seven. The caches under test are static, which is why tests that count entries
// compare with a count taken beforehand.
class TextGeneratorExTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_font = Font::CreateSynthetic("synthetic", 10);
    }
    void TearDown() override
    {
        // Both static stores are cleared before the base class tears the engine down, so no cached
        // generator or font count is carried into the next test.
        TextGeneratorEx::ClearStaticState();
        DisableTextGeneratorExFontCache::ClearStaticState();
        EngineFixture::TearDown();
    }

    // The default height of 1000 is far above what the short texts need, so width alone decides
    // unless a test passes a height.
    TextGenerationSettings Settings(float width, float height = 1000.0f, bool richText = false) const
    {
        TextGenerationSettings settings;
        settings.font = m_font;
        settings.fontSize = 10;
        settings.richText = richText;
        settings.generationExtents = Vector2(width, height);
        return settings;
    }

    Font* m_font = nullptr;
};

// One row of the wrap table. In expected, \v marks a soft break put in by the wrapper and \n a
// break that was in the text.
struct WrapCase
{
    const char* name;
    std::string text;
    float width;
    bool richText;
    std::string expected;
};

TEST_F(TextGeneratorExTest, WrapsByItsOwnRules)
{
    // Ten units per glyph make the rows countable. In "Hello world" the break falls after the
    // space, since the word would end at 110 of 70. A trailing mark may not begin a line and a
    // leading mark may not end one, so the character before or the mark itself moves down. The
    // quad is 10 * 2 = 20 wide: after "ab" it would reach 40 of 30, but with "c" on the next line
    // it makes exactly 30. A lone less-than sign gets an empty tag pair behind it, so it cannot be
    // read as the start of a tag.
    const std::vector<WrapCase> cases = {
        {"break after the space", "Hello world", 70, false, "Hello \vworld"},
        {"trailing punctuation keeps its word", "你好，世界", 20, false, "你\v好，\v世界"},
        {"leading punctuation stays with the next", "ab（你", 30, false, "ab\v（你"},
        {"two leading marks may part", "ab（（", 30, false, "ab（\v（"},
        {"a first character wider than the box", "ab", 5, false, "a\vb"},
        {"a quad starts the next line", "ab<quad size=10 width=2 />c", 30, true,
         "ab\v<quad size=10 width=2 />c"},
        {"a literal less-than", "a<b", 100, true, "a<material><</material>b"},
        {"new lines reset the line", "abc\nabc", 30, false, "abc\nabc"},
        {"a break after a space passes a whole character", "ab（ ’", 30, false, "ab（\v ’"},
        {"dummy characters take no width",
         "ab\x0C\x0C"
         "c",
         30, false,
         "ab\x0C\x0C"
         "c"},
    };
    for (const WrapCase& c : cases)
    {
        // The first flag selects the legacy mode and the second the shared caches; with both off,
        // each row is worked out afresh.
        TextGeneratorEx wrapper(false, false);
        // Built anew for each row, because wrapping writes to the settings.
        TextGenerationSettings settings = Settings(c.width, 1000.0f, c.richText);
        int fit = 0;
        EXPECT_EQ(wrapper.WrapAndBestFitText(c.text, settings, fit), c.expected) << c.name;
        // With best fit not asked for, the size comes back as -1 and replaces the 0 set above.
        EXPECT_EQ(fit, -1) << c.name;
        // The lines are already broken, so the settings are switched to overflow and the generator
        // does not wrap a second time.
        EXPECT_EQ(settings.horizontalOverflow, HorizontalWrapMode::Overflow) << c.name;
    }
}

TEST_F(TextGeneratorExTest, SizeTagsScaleWithTheFitSize)
{
    TextGenerationSettings settings = Settings(1000, 1000, true);
    settings.fontSize = 30;
    settings.resizeTextMaxSize = 40;
    const std::string text = "<size=20>x</size>";
    std::vector<RichTextItem> items;
    // Wrapping works in two stages: the markup is split into items once, then the items are joined
    // for a given size. The size is the argument 15, not the 30 of the settings, so the tag
    // becomes 20 * 15 / 30 = 10.
    TextGeneratorEx::EscapeAndExtractRichText(text, true, settings, items);
    std::string out;
    TextGeneratorEx::WrapTextItems(items, 15, settings, out);
    EXPECT_EQ(out, "<size=10>x</size>");

    struct Case
    {
        int tag, fit, fontSize, fitMax, expected;
    };
    // The result is tag * fit / fontSize. A tag of -1 means that none is set and gives the fit
    // size itself. A font size of 0 gives 0 instead of a division by zero, and a negative result,
    // 20 * 15 / -30, is raised to 0. The product of two billions does not fit an int and ends at
    // the largest int. A maximum of 40, 0 or -5 leaves the 10 unchanged.
    for (const Case& c : std::vector<Case>{{20, 15, 30, 40, 10},
                                           {-1, 15, 30, 40, 15},
                                           {20, 40, 20, 40, 40},
                                           {20, 15, 0, 40, 0},
                                           {20, 15, 30, 0, 10},
                                           {20, 15, 30, -5, 10},
                                           {20, 15, -30, 40, 0},
                                           {2000000000, 2000000000, 1, 40, 2147483647}})
        EXPECT_EQ(TextGeneratorEx::CalculateResizedFontSize(c.tag, c.fit, c.fontSize, c.fitMax), c.expected)
            << c.tag << " " << c.fit << " " << c.fontSize << " " << c.fitMax;
}

TEST_F(TextGeneratorExTest, BestFitSearch)
{
    struct Case
    {
        const char* name;
        std::string text;
        float height;
        int minSize, maxSize, fontSize, expected;
    };
    // One line is as high as its size, so a height of 25 gives size 25, also for the empty text,
    // which still counts as one line. When nothing fits, as with a height of 5 or a negative one,
    // the least size is returned. A maximum below the minimum gives the minimum.
    const std::vector<Case> cases = {
        {"fits at 40 at once", "x", 40, 10, 40, 40, 40},
        {"fits nowhere ends at the least", "x y z", 5, 10, 40, 40, 10},
        {"the largest that fits", "x", 25, 10, 40, 40, 25},
        {"maximum below minimum", "x", 25, 10, 0, 40, 10},
        {"empty text: one empty line", "", 25, 10, 40, 20, 25},
        {"negative box", "x", -25, 10, 40, 20, 10},
    };
    for (const Case& c : cases)
    {
        // The cached and the direct path have to agree on the size and on what they write to the
        // settings.
        for (const bool cached : {false, true})
        {
            TextGeneratorEx wrapper(false, cached);
            TextGenerationSettings settings = Settings(1000, c.height);
            settings.resizeTextForBestFit = true;
            settings.resizeTextMinSize = c.minSize;
            settings.resizeTextMaxSize = c.maxSize;
            settings.fontSize = c.fontSize;
            int fit = 0;
            wrapper.WrapAndBestFitText(c.text, settings, fit);
            EXPECT_EQ(fit, c.expected) << c.name << (cached ? " cached" : " direct");
            // The found size is written to fontSize and the search is switched off, so a layout
            // with these settings uses that size without searching again.
            EXPECT_FALSE(settings.resizeTextForBestFit) << c.name;
            EXPECT_EQ(settings.fontSize, c.expected) << c.name;
        }
    }
    // Sizes wrap too: at 10 the text fits one line of 30, at 40 it wraps.
    TextGeneratorEx wrapper(false, false);
    // A height of 5 is less than one line at the least size, so the search ends at 10. The string
    // returned must be the one wrapped for that size: three characters make 30 and need no break.
    TextGenerationSettings settings = Settings(30, 5);
    settings.resizeTextForBestFit = true;
    int fit = 0;
    EXPECT_EQ(wrapper.WrapAndBestFitText("a b", settings, fit), "a b");
    EXPECT_EQ(fit, 10);
}

TEST_F(TextGeneratorExTest, OutOfRangeNumbersWrapSafely)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::string text;
        float width, height, scale;
        bool richText, bestFit;
        int minSize, maxSize;
    };
    // The rows aim at the arithmetic. NaN, the infinities and 1e30 have no int value, so a plain
    // cast would be undefined behaviour. The span between the least and the largest int does not
    // fit an int either, and a search that stepped through it size by size would hardly end. No
    // exact layout is expected, just an end and an unchanged text.
    const std::vector<Case> cases = {
        {"NaN box", "ab cd", nan, nan, 1, false, true, 10, 40},
        {"infinite box", "ab cd", inf, inf, 1, false, true, 10, 40},
        {"negative infinite box", "ab cd", -inf, -inf, 1, false, true, 10, 40},
        {"scale 0", "ab cd", 30, 30, 0, false, true, 10, 40},
        {"huge scale", "ab cd", 30, 30, 1e30f, false, true, 10, 40},
        {"huge size tag", "<size=2147483647>ab</size> cd", 30, 30, 1, true, true, 10, 40},
        {"huge quad", "a<quad size=2147483647 width=1e30 />b", 30, 30, 1, true, false, 10, 40},
        {"whole integer range", "ab cd", 30, 30, 1, false, true, -2147483647 - 1, 2147483647},
        // Every guess is 0: the range is halved after a few tries.
        {"height limit 0 over the whole range", "a\nb", 30, 30, 0, false, true, -2147483647 - 1, 2147483647},
    };
    for (const Case& c : cases)
    {
        TextGeneratorEx wrapper(false, true);
        TextGenerationSettings settings = Settings(c.width, c.height, c.richText);
        settings.scaleFactor = c.scale;
        settings.resizeTextForBestFit = c.bestFit;
        settings.resizeTextMinSize = c.minSize;
        settings.resizeTextMaxSize = c.maxSize;
        int fit = 0;
        // The copy is changed by the call, while settings must still ask for best fit when
        // Populate runs the whole path below.
        TextGenerationSettings copy = settings;
        std::string internal = wrapper.WrapAndBestFitText(c.text, copy, fit);
        // Rich text is left out because its size tags may be rewritten, so removing the soft
        // breaks would not give the input back.
        if (!c.richText)
        {
            std::erase(internal, TextGeneratorEx::SoftLineBreakChar);
            EXPECT_EQ(internal, c.text) << c.name;
        }
        // Populate runs the generator on the same values, so the layout is covered along with the
        // wrapping.
        EXPECT_TRUE(wrapper.Populate(c.text, settings)) << c.name;
    }
}

TEST_F(TextGeneratorExTest, GuessNextFitFontSize)
{
    struct Case
    {
        int last;
        float height;
        bool fit;
        int limit, low, high;
        bool more;
        int next, lowAfter, highAfter;
    };
    // The guess is last * sqrt(limit / height), since both the line height and the number of
    // wrapped lines grow with the size. After a fit the low bound becomes last + 1, after a
    // failure the high bound becomes last - 1, and the guess is kept between them: sqrt(40 / 38) *
    // 20 is about 20.5, which is raised to 21. Where no ratio can be formed, the next try is the
    // high end after a fit and the low end after a failure. A fit at the top or a failure at the
    // bottom ends the search with the bounds unchanged.
    const std::vector<Case> cases = {
        {40, 30, true, 40, 10, 40, false, 40, 10, 40},  // fits at the top
        {10, 50, false, 40, 10, 40, false, 10, 10, 40}, // fails at the bottom
        {20, 10, true, 40, 10, 40, true, 40, 21, 40},   // sqrt(4) * 20
        {20, 38, true, 40, 10, 40, true, 21, 21, 40},   // at least one more
        {40, 160, false, 40, 10, 40, true, 20, 10, 39}, // sqrt(1/4) * 40
        {20, 0, true, 40, 10, 40, true, 40, 21, 40},    // height 0: no guess
        {20, 10, false, -5, 10, 40, true, 10, 10, 19},  // negative box: no guess
        {20, 0, false, 0, 10, 40, true, 10, 10, 19},    // 0 / 0: no guess
    };
    for (const Case& c : cases)
    {
        // The bounds are changed in place, so each row starts with its own copies. The -99 is a
        // value that no row expects, so a missing write to next shows.
        int low = c.low, high = c.high, next = -99;
        EXPECT_EQ(TextGeneratorEx::GuessNextFitFontSize(c.last, c.height, c.fit, c.limit, low, high, next),
                  c.more)
            << c.last << " " << c.height;
        EXPECT_EQ(next, c.next) << c.last << " " << c.height;
        EXPECT_EQ(low, c.lowAfter) << c.last << " " << c.height;
        EXPECT_EQ(high, c.highAfter) << c.last << " " << c.height;
    }
}

TEST_F(TextGeneratorExTest, PunctuationTables)
{
    // A character may be in one of the two tables but not in both: as a member of both it could
    // neither end a line nor start one.
    for (const char32_t ch : {0x2018, 0x201C, 0x300C, 0x300A, 0xFF08})
    {
        EXPECT_TRUE(TextGeneratorEx::IsCJKLeadingPunctuation(ch)) << std::hex << static_cast<unsigned>(ch);
        EXPECT_FALSE(TextGeneratorEx::IsCJKTrailingPunctuation(ch)) << std::hex << static_cast<unsigned>(ch);
    }
    for (const char32_t ch :
         {0x2019, 0x201D, 0x300D, 0x300B, 0xFF09, 0xFF0C, 0x3002, 0xFF1A, 0xFF1B, 0x3001, 0xFF1F, 0xFF01})
    {
        EXPECT_TRUE(TextGeneratorEx::IsCJKTrailingPunctuation(ch)) << std::hex << static_cast<unsigned>(ch);
        EXPECT_FALSE(TextGeneratorEx::IsCJKLeadingPunctuation(ch)) << std::hex << static_cast<unsigned>(ch);
    }
    // The ASCII bracket and comma follow the rules for Latin text, not those of the wide marks.
    // U+2E7F lies directly below U+2E80, the first character accepted in the next loop.
    for (const char32_t ch : {U'a', U'(', U',', U'\x2E7F'})
        EXPECT_FALSE(TextGeneratorEx::IsCJKChar(ch) || TextGeneratorEx::IsCJKLeadingPunctuation(ch) ||
                     TextGeneratorEx::IsCJKTrailingPunctuation(ch))
            << std::hex << static_cast<unsigned>(ch);
    // The accepted characters include both ends of the block from U+2000 to U+206F and an emoji
    // outside the 16-bit range.
    for (const char32_t ch : {U'\x2000', U'\x206F', U'\x2E80', U'你', U'\x1F600'})
        EXPECT_TRUE(TextGeneratorEx::IsCJKChar(ch)) << std::hex << static_cast<unsigned>(ch);
}

TEST_F(TextGeneratorExTest, WrapCacheIgnoresVerticalOverflow)
{
    TextGeneratorEx wrapper(false, true);
    // The count is static and covers all wrappers, so the test measures the growth and not the
    // total.
    const int before = TextGeneratorEx::WrapTextResultCount();
    TextGenerationSettings truncate = Settings(70);
    TextGenerationSettings overflow = Settings(70);
    overflow.verticalOverflow = VerticalWrapMode::Overflow;
    // The first call misses and stores its result. The second differs in vertical overflow alone,
    // which has no part in where lines break, so it must hit: the count grows by one for two
    // calls.
    EXPECT_EQ(wrapper.WrapText("Hello world", false, -1, truncate), "Hello \vworld");
    EXPECT_EQ(wrapper.WrapText("Hello world", false, -1, overflow), "Hello \vworld");
    EXPECT_EQ(TextGeneratorEx::WrapTextResultCount(), before + 1);
    // The hit keeps the caller's vertical overflow.
    EXPECT_EQ(overflow.verticalOverflow, VerticalWrapMode::Overflow);
    // A hit does no wrapping but still has to switch the horizontal overflow, or the generator
    // would wrap the finished lines again.
    EXPECT_EQ(overflow.horizontalOverflow, HorizontalWrapMode::Overflow);
}

// Follows one cache entry through two wrappers: the first lays the text out, the second finds it
// and points at the same generator. The entry has to outlive the Dispose of one user while another
// still reads from it.
TEST_F(TextGeneratorExTest, EqualTextsShareOnePopulatedGenerator)
{
    TextGeneratorEx first(false, true);
    TextGeneratorEx second(false, true);
    const int before = TextGeneratorEx::PopulatedResultCount();
    const TextGenerationSettings settings = Settings(70);
    ASSERT_TRUE(first.Populate("Hello world", settings));
    ASSERT_TRUE(second.Populate("Hello world", settings));
    EXPECT_EQ(TextGeneratorEx::PopulatedResultCount(), before + 1);
    ASSERT_NE(first.Generator(), nullptr);
    EXPECT_EQ(first.Generator(), second.Generator());
    // The hit laid nothing out.
    EXPECT_EQ(first.Generator()->PopulateCount(), 1);
    EXPECT_EQ(second.LastInternalString(), "Hello \vworld");
    EXPECT_EQ(second.lineCount(), 2);
    EXPECT_EQ(second.fontSizeUsedForBestFit(), second.Generator()->FontSizeUsedForBestFit());

    // Dispose releases the wrapper's hold on the shared generator, not the generator itself: the
    // first wrapper reports no characters while the second still reads its own.
    first.Dispose();
    EXPECT_EQ(first.characterCount(), 0);
    auto entry = TextGeneratorEx::FindPopulatedResult("Hello world", settings);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsValid());
    // Eleven characters of the text and the soft break, which the generator counts too.
    EXPECT_EQ(second.characterCount(), 12);
}

TEST_F(TextGeneratorExTest, RebuiltFontTextureRelaysInTheSameGenerator)
{
    // A font with a texture small enough to be overfilled by the test, kept apart from the font of
    // the fixture.
    Font* small = Font::CreateSynthetic("small", 10, true, 64);
    TextGenerationSettings settings = Settings(1000);
    settings.font = small;
    TextGeneratorEx wrapper(false, true);
    ASSERT_TRUE(wrapper.Populate("abc", settings));
    const TextGenerator* generator = wrapper.Generator();
    // The font is registered before its texture changes, so that the rebuild is noticed; until
    // then it counts as unchanged.
    TextGeneratorEx::AddNotifyFontTextureChangeFont(small);
    EXPECT_FALSE(TextGeneratorEx::IsFontTextureChanged(small));
    std::u16string many;
    for (char16_t c = u'A'; c < u'A' + 200; ++c)
        many.push_back(c);
    // Two hundred different glyphs are more than the texture holds beside the old ones, so it is
    // rebuilt and the texture coordinates of the cached "abc" are out of date.
    small->RequestCharactersInTexture(many, 10, FontStyle::Normal);
    EXPECT_TRUE(TextGeneratorEx::IsFontTextureChanged(small));
    auto entry = TextGeneratorEx::FindPopulatedResult("abc", settings);
    ASSERT_NE(entry, nullptr);
    // The entry stays in the cache and can still be found; it is just marked, and its generator is
    // kept for the next layout.
    EXPECT_FALSE(entry->Value().isGeneratorValid);

    TextGeneratorEx other(false, true);
    // Populating through another wrapper finds the marked entry and lays it out again in place.
    // The pointer stays the same, so the first wrapper sees the new layout too, and the count of 2
    // shows that a layout did run.
    ASSERT_TRUE(other.Populate("abc", settings));
    EXPECT_EQ(other.Generator(), generator);
    EXPECT_EQ(generator->PopulateCount(), 2);
    // The entry held since before the second populate is the one that was repaired, not a
    // replacement.
    EXPECT_TRUE(entry->Value().isGeneratorValid);
}

TEST_F(TextGeneratorExTest, PreferredWidthThenHeightFillOneEntry)
{
    TextGeneratorEx wrapper(false, true);
    const int before = TextGeneratorEx::PreferredSizeResultCount();
    const TextGenerationSettings settings = Settings(70);
    // The preferred width ignores the box of 70 and takes all eleven characters in one line, 11 *
    // 10. The height below does respect the box: two lines of 10.
    EXPECT_EQ(wrapper.GetPreferredWidth("Hello world", settings), 110.0f);
    EXPECT_EQ(wrapper.GetPreferredHeight("Hello world", settings), 20.0f);
    // The width made the entry and the height was added to it later, so two questions about the
    // same text cost one entry.
    EXPECT_EQ(TextGeneratorEx::PreferredSizeResultCount(), before + 1);
    EXPECT_EQ(wrapper.GetPreferredHeight("Hello world", settings), 20.0f);
    EXPECT_EQ(TextGeneratorEx::PreferredSizeResultCount(), before + 1);

    // The direct wrapper and the legacy one must give the same numbers without the entry made
    // above.
    TextGeneratorEx direct(false, false);
    EXPECT_EQ(direct.GetPreferredHeight("Hello world", settings), 20.0f);
    TextGeneratorEx legacy(true, true);
    EXPECT_EQ(legacy.GetPreferredWidth("Hello world", settings), 110.0f);
}

TEST_F(TextGeneratorExTest, NeverPopulatedWrapperShowsNothing)
{
    for (const bool legacy : {false, true})
    {
        for (const bool cached : {false, true})
        {
            // No generator exists before the first populate, so each accessor has to give an empty
            // answer in all four combinations of mode and caching.
            TextGeneratorEx wrapper(legacy, cached);
            EXPECT_EQ(wrapper.characterCount(), 0);
            EXPECT_EQ(wrapper.characterCountVisible(), 0);
            EXPECT_EQ(wrapper.lineCount(), 0);
            EXPECT_EQ(wrapper.vertexCount(), 0);
            EXPECT_TRUE(wrapper.characters().empty());
            EXPECT_TRUE(wrapper.lines().empty());
            EXPECT_TRUE(wrapper.verts().empty());
            // The list starts with three items to show that GetCharacters replaces the contents
            // and does not append to them.
            std::vector<UICharInfo> list(3);
            wrapper.GetCharacters(list);
            EXPECT_TRUE(list.empty());
            EXPECT_EQ(wrapper.rectExtents(), Rect());
            EXPECT_EQ(wrapper.fontSizeUsedForBestFit(), 0);
            EXPECT_EQ(wrapper.LastInternalString(), "");
        }
    }
}

TEST_F(TextGeneratorExTest, ManyTextsEvictGeneratorsToTheSparePool)
{
    const TextGenerationSettings settings = Settings(1000);
    {
        // Destroyed without Dispose: its entry is not pinned.
        TextGeneratorEx forgotten(false, true);
        ASSERT_TRUE(forgotten.Populate("forgotten", settings));
    }
    TextGeneratorEx wrapper(false, true);
    // The wrapper moves from text to text, so it uses one entry at a time and leaves the earlier
    // ones free to be evicted. With 301 texts and a limit of 256, at least 45 have to go, the
    // oldest first: "text 0" is gone and "text 299" is still there.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(wrapper.Populate("text " + std::to_string(i), settings));
    EXPECT_LE(TextGeneratorEx::PopulatedResultCount(), 256);
    // An evicted generator is not destroyed but set aside for reuse.
    EXPECT_GE(TextGeneratorEx::SpareGeneratorCount(), 1);
    EXPECT_EQ(TextGeneratorEx::FindPopulatedResult("text 0", settings), nullptr);
    EXPECT_EQ(TextGeneratorEx::FindPopulatedResult("forgotten", settings), nullptr);
    EXPECT_NE(TextGeneratorEx::FindPopulatedResult("text 299", settings), nullptr);
    EXPECT_EQ(wrapper.LastInternalString(), "text 299");
}

// A handle to a destroyed font and a handle that was null from the start both give a null pointer.
// Keys that compared those pointers would mix the two up, so the comparison has to tell the
// handles themselves apart.
TEST_F(TextGeneratorExTest, DestroyedFontKeyMatchesNoOtherFont)
{
    Font* font = Font::CreateSynthetic("gone", 10);
    TextGenerationSettings settings = Settings(1000);
    settings.font = font;
    {
        TextGeneratorEx wrapper(false, true);
        ASSERT_TRUE(wrapper.Populate("abc", settings));
    }
    // Fonts go with the engine's objects.
    Engine::Instance().Reset();
    // Makes sure that the key is really stale; the lookups below would prove nothing with a live
    // font.
    ASSERT_EQ(settings.font.Get(), nullptr);
    TextGenerationSettings none = settings;
    none.font = nullptr;
    EXPECT_EQ(TextGeneratorEx::FindPopulatedResult("abc", none), nullptr);
    TextGenerationSettings later = settings;
    // A font made after the reset must not be taken for the destroyed one, even if it were to get
    // the same place in memory.
    later.font = Font::CreateSynthetic("later", 10);
    EXPECT_EQ(TextGeneratorEx::FindPopulatedResult("abc", later), nullptr);
    // The old key still matches itself, so the entry is present and the two misses above come from
    // the comparison.
    EXPECT_NE(TextGeneratorEx::FindPopulatedResult("abc", settings), nullptr);
    EXPECT_FALSE(PopulatedResultKeyComparer::FontEquals(settings.font, none.font));
    EXPECT_TRUE(PopulatedResultKeyComparer::FontEquals(none.font, Handle<Font>()));

    // A wrapper with the destroyed font finds no font to lay out with.
    TextGeneratorEx wrapper(false, true);
    // Uses a text not seen before: "abc" still has an entry, so a new text is needed to force a
    // layout, which then fails for want of a font.
    EXPECT_FALSE(wrapper.Populate("abd", settings));
}

TEST_F(TextGeneratorExTest, StopKeepsPopulatedResultsAndClearsTheRest)
{
    TextGeneratorEx wrapper(false, true);
    const TextGenerationSettings settings = Settings(70);
    ASSERT_TRUE(wrapper.Populate("Hello world", settings));
    // Asks for a height so that the preferred sizes hold an entry before the stop; without it the
    // zero below would say nothing.
    wrapper.GetPreferredHeight("Hello world", settings);
    const int populated = TextGeneratorEx::PopulatedResultCount();
    // The stop empties the wrap results, the preferred sizes and the temporary generators.
    // Populated results stay, since a wrapper still alive goes on reading from its generator.
    StopGameCleaner::ClearAll();
    EXPECT_EQ(TextGeneratorEx::PopulatedResultCount(), populated);
    EXPECT_EQ(TextGeneratorEx::WrapTextResultCount(), 0);
    EXPECT_EQ(TextGeneratorEx::PreferredSizeResultCount(), 0);
    EXPECT_EQ(TextGeneratorEx::TempGeneratorCount(), 0);

    TextGeneratorEx after(false, true);
    ASSERT_TRUE(after.Populate("Hello world", settings));
    // The same pointer shows that the new wrapper was served from the entry that outlived the
    // stop.
    EXPECT_EQ(after.Generator(), wrapper.Generator());
    // Runs a populate once more now that the wrap results are gone, so the string has to be
    // wrapped again and come out the same.
    ASSERT_TRUE(after.PopulateAlways("Hello world", settings, nullptr));
    EXPECT_EQ(after.LastInternalString(), "Hello \vworld");
}

// The best-fit search needs a generator to measure heights. A wrapper without one borrows from a
// shared pool and gives it back, so the pool has one member after the first search and still one
// after the second.
TEST_F(TextGeneratorExTest, BestFitWithoutOwnGeneratorMeasuresWithThePool)
{
    TextGenerationSettings settings = Settings(1000, 25);
    settings.resizeTextForBestFit = true;
    TextGeneratorEx wrapper(false, true);
    // Before its first layout the wrapper has no generator of its own.
    ASSERT_EQ(wrapper.Generator(), nullptr);
    ASSERT_EQ(TextGeneratorEx::TempGeneratorCount(), 0);
    int fit = 0;
    TextGenerationSettings copy = settings;
    wrapper.WrapAndBestFitText("x", copy, fit);
    // The box is 25 high and a single line is as high as its size, so 25 is the largest size that
    // fits.
    EXPECT_EQ(fit, 25);
    EXPECT_EQ(TextGeneratorEx::TempGeneratorCount(), 1);

    ASSERT_TRUE(wrapper.Populate("x", settings));
    EXPECT_EQ(wrapper.fontSizeUsedForBestFit(), 25);
    // Invalidate takes the wrapper back to the state before its first layout: no generator and no
    // characters.
    wrapper.Invalidate();
    EXPECT_EQ(wrapper.Generator(), nullptr);
    EXPECT_EQ(wrapper.characterCount(), 0);
    // The first search switched best fit off in the copy, so it has to be restored before another
    // search.
    copy = settings;
    // A text not yet measured, so the answer cannot come from the results for "x".
    wrapper.WrapAndBestFitText("x x", copy, fit);
    EXPECT_EQ(fit, 25);
    EXPECT_EQ(TextGeneratorEx::TempGeneratorCount(), 1);
}

TEST_F(TextGeneratorExTest, DummyLookupAndPositionMapping)
{
    struct DummyCase
    {
        std::string text;
        int index, offset, expected;
    };
    // Positions count UTF-16 units, not bytes: the Chinese character takes one and the emoji two.
    // The index picks the dummy character \x0C, counted from 0, and -1 reports that there is none.
    // An offset steps over soft breaks: in the first row the dummy is at 1, and one step on lands
    // behind the break, at 3. Outside the text the offset is simply added, 1 + 5 = 6, and the sum
    // stops at the largest int. The literals are split because a b after \x0C would be read as a
    // further hex digit.
    const std::vector<DummyCase> cases = {
        {"a\x0C\x0B"
         "b",
         0, 1, 3},
        {"a\x0B\x0C"
         "b",
         0, -1, 0},
        {"a\x0C"
         "b",
         1, 0, -1},
        {"a\x0C"
         "b",
         -1, 0, -1},
        {"a\x0C"
         "b",
         0, 0, 1},
        {"a\x0C"
         "b",
         0, 5, 6},
        {"a\x0C"
         "b",
         0, -5, -4},
        {"a\x0C"
         "b",
         0, 2147483647, 2147483647},
        {"a\x0C"
         "b",
         0, -2147483647 - 1, -2147483647},
        {"你\x0C\x0C", 1, 0, 2},
        {"\xF0\x9F\x98\x80\x0C", 0, 0, 2},
    };
    for (const DummyCase& c : cases)
    {
        // An offset of 0 marks the rows for the plain lookup; the others go through the lookup
        // with an offset.
        if (c.offset == 0)
            EXPECT_EQ(TextGeneratorEx::GetDummyCharPos(c.text, c.index), c.expected) << c.index;
        else
            EXPECT_EQ(TextGeneratorEx::GetDummyCharPosWithOffset(c.text, c.index, c.offset), c.expected)
                << c.index << " " << c.offset;
    }

    TextGeneratorEx wrapper(true, false);
    // The legacy mode keeps the text as it is, so a soft break can be put at a known place: the
    // internal string is a, b, break, c.
    wrapper.Populate("ab\x0B"
                     "c",
                     Settings(100));
    struct MapCase
    {
        int pos, toInternal, fromInternal;
    };
    // Plain position 2 is the c, which stands at 3 in the internal string. Back from internal, the
    // break at 2 and the c at 3 both give 2. Positions past the end are cut to the length, 4
    // internal and 3 plain, while a negative one is returned unchanged.
    for (const MapCase& c :
         std::vector<MapCase>{{-2, -2, -2}, {0, 0, 0}, {1, 1, 1}, {2, 3, 2}, {3, 4, 2}, {9, 4, 3}})
    {
        EXPECT_EQ(wrapper.PlainCharPosToInternal(c.pos), c.toInternal) << c.pos;
        EXPECT_EQ(wrapper.PlainCharPosFromInternal(c.pos), c.fromInternal) << c.pos;
    }
    EXPECT_EQ(wrapper.GetDummyCharPos(0), -1);
}

TEST_F(TextGeneratorExTest, LegacyModePassesTheTextThrough)
{
    TextGeneratorEx wrapper(true, true);
    // Here the generator does the wrapping by its own rules: the string has no soft break, yet the
    // layout has two lines in a box of 70.
    ASSERT_TRUE(wrapper.Populate("Hello world", Settings(70)));
    EXPECT_EQ(wrapper.LastInternalString(), "Hello world");
    EXPECT_EQ(wrapper.lineCount(), 2);
    EXPECT_EQ(wrapper.fontSizeUsedForBestFit(), wrapper.Generator()->FontSizeUsedForBestFit());
}

TEST_F(TextGeneratorExTest, FontRegistryCountsTextsBelow)
{
    SceneObject* root = SceneObject::Create("root");
    SceneObject* child = SceneObject::Create("child");
    child->GetTransform()->SetParent(root->GetTransform());
    child->AddComponent<UI::Text>()->SetFont(m_font);
    // The text sits on an inactive child, so the count of 1 below shows that the search for fonts
    // does not skip inactive objects.
    child->SetActive(false);

    auto* first = root->AddComponent<DisableTextGeneratorExFontCache>();
    EXPECT_EQ(DisableTextGeneratorExFontCache::RefCount(m_font), 1);
    // A second component on the same object adds its own reference, so the font stays disabled
    // until both are gone.
    root->AddComponent<DisableTextGeneratorExFontCache>();
    EXPECT_EQ(DisableTextGeneratorExFontCache::RefCount(m_font), 2);
    EXPECT_TRUE(DisableTextGeneratorExFontCache::IsDisabled(m_font));
    EXPECT_FALSE(DisableTextGeneratorExFontCache::IsDisabled(nullptr));
    // Destroying one component gives back one reference. Destroying the root below takes the other
    // component with it and brings the count to zero.
    Object::DestroyImmediate(first);
    EXPECT_EQ(DisableTextGeneratorExFontCache::RefCount(m_font), 1);
    Object::DestroyImmediate(root);
    EXPECT_FALSE(DisableTextGeneratorExFontCache::IsDisabled(m_font));

    // Clears earlier messages, so that the single entry expected below is the one from RemoveFont.
    // Removing a font without references logs an error with the font's name and does not throw.
    m_logs.clear();
    DisableTextGeneratorExFontCache::RemoveFont(m_font);
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Error);
    EXPECT_EQ(m_logs[0].condition, "try to remove font when font has no ref: synthetic");
}

} // namespace
