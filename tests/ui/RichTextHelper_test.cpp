// The rich-text parser: texts cut into spans (visible text with its style,
// markup, quads) as one table, the tag pieces before pairing, tag names,
// style state, escapes, and warm parses that allocate nothing.
#include "ui/RichTextHelper.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Spans view the parsed text: temporaries are refused.
template <class S>
concept CanParse = requires(S&& text, std::vector<RichTextSpanInfo>& spans)
{
    // The forward keeps the value category: S as const std::string& passes an lvalue, S as plain
    // std::string passes an rvalue. The two asserts below therefore pin that a named string
    // compiles and a temporary does not.
    RichTextHelper::ParseRichText(std::forward<S>(text), false, false, spans);
};
static_assert(CanParse<const std::string&>);
static_assert(!CanParse<std::string>);

// A comparable copy of RichTextSpanInfo that owns its text, so expected spans can be written as
// literals and results outlive the parsed string.
struct Span
{
    RichTextCharType charType;
    std::string text;
    bool isVisible;
    bool isBold;
    bool isItalic;
    // -1 stands for no size in effect, which differs from 0, the size of a tag with an empty
    // value. Quads carry 0 here.
    int size;
    int quadSize;
    float quadWidth;

    // Compares quadWidth exactly, which works because the widths in the tables, such as 1.5, have
    // an exact float form.
    bool operator==(const Span&) const = default;
};

// Lets a failed comparison print readable spans. Quad is tested before isVisible because quads are
// not visible text and would otherwise be printed as markup.
std::ostream& operator<<(std::ostream& out, const Span& s)
{
    return out << (s.charType == RichTextCharType::Quad ? "quad "
                   : s.isVisible                        ? "text "
                                                        : "markup ")
               << '"' << s.text << "\" b=" << s.isBold << " i=" << s.isItalic << " size=" << s.size
               << " quad=" << s.quadSize << "," << s.quadWidth;
}

// Visible text: plain, bold, italic, both; with a size.
Span T(std::string text, int size = -1)
{
    return {RichTextCharType::Text, std::move(text), true, false, false, size, 0, 0.0f};
}
Span B(std::string text, int size = -1)
{
    return {RichTextCharType::Text, std::move(text), true, true, false, size, 0, 0.0f};
}
Span I(std::string text, int size = -1)
{
    return {RichTextCharType::Text, std::move(text), true, false, true, size, 0, 0.0f};
}
Span BI(std::string text, int size = -1)
{
    return {RichTextCharType::Text, std::move(text), true, true, true, size, 0, 0.0f};
}
// Markup with the size in effect after it.
Span M(std::string text, int size = -1)
{
    // Markup is never bold or italic itself, even inside such a tag or under a bold default: in
    // "<b><i>x</i></b>" the "<i>" span has both flags off. Only the size follows the tags.
    return {RichTextCharType::Text, std::move(text), false, false, false, size, 0, 0.0f};
}
Span Q(std::string text, int quadSize, float quadWidth)
{
    // A quad ignores the style around it: under a bold default its neighbours are bold, but the
    // quad's flags stay off.
    return {RichTextCharType::Quad, std::move(text), false, false, false, 0, quadSize, quadWidth};
}

// The spans point into the text, so their values are copied out while the caller's string is still
// alive.
std::vector<Span> Parse(const std::string& text, bool defaultBold, bool defaultItalic)
{
    std::vector<RichTextSpanInfo> spans;
    RichTextHelper::ParseRichText(text, defaultBold, defaultItalic, spans);
    std::vector<Span> out;
    for (const RichTextSpanInfo& s : spans)
        out.push_back(
            {s.charType, s.text.Value(), s.isVisible, s.isBold, s.isItalic, s.size, s.quadSize, s.quadWidth});
    return out;
}

struct ParseCase
{
    // Backslashes are doubled for C++, so "a\\nb" reaches the parser as a backslash followed by
    // the letter n.
    std::string input;
    bool defaultBold;
    bool defaultItalic;
    std::vector<Span> spans;
};

TEST(RichTextHelperTest, CutsTextsIntoSpans)
{
    // In "<b><i>x</b></i>" the innermost open tag at "</b>" is "<i>", so "</b>" does not match and
    // becomes text, itself in italics. "</i>" then closes "<i>", and "<b>", left without a
    // partner, turns into text that affects nothing after it. With nested sizes, the first
    // "</size>" goes back to 10 and the second to -1. An escape takes the character after it out
    // of tag detection, so in "\\<b>" the "<" is literal and "b>" is ordinary text.
    const ParseCase cases[] = {
        {"", false, false, {}},
        {"plain", false, false, {T("plain")}},
        {"a<b>b</b>c", false, false, {T("a"), M("<b>"), B("b"), M("</b>"), T("c")}},
        // A close tag that does not match the innermost open one, and an
        // open tag that never closes, show as text.
        {"<b><i>x</b></i>", false, false, {T("<b>"), M("<i>"), I("x"), I("</b>"), M("</i>")}},
        {"<b>x", false, false, {T("<b>"), T("x")}},
        {"x</i>", false, false, {T("x"), T("</i>")}},
        {"<b><i>x</i></b>", false, false, {M("<b>"), M("<i>"), BI("x"), M("</i>"), M("</b>")}},
        {"<size=12>x</size>", false, false, {M("<size=12>", 12), T("x", 12), M("</size>")}},
        {"<size 12>x</size>", false, false, {M("<size 12>", 12), T("x", 12), M("</size>")}},
        {"<size=+2>x", false, false, {T("<size=+2>x")}},
        {"<size=10><size=20>a</size>b</size>",
         false,
         false,
         {M("<size=10>", 10), M("<size=20>", 20), T("a", 20), M("</size>", 10), T("b", 10), M("</size>")}},
        // No value: size 0.
        {"<size=>x</size>", false, false, {M("<size=>", 0), T("x", 0), M("</size>")}},
        // A value beyond 32 bits does not parse: no size.
        {"<size=2147483647>x", false, false, {T("<size=2147483647>"), T("x")}},
        {"<size=2147483647>x</size>",
         false,
         false,
         {M("<size=2147483647>", 2147483647), T("x", 2147483647), M("</size>")}},
        {"<size=2147483648>x</size>", false, false, {M("<size=2147483648>"), T("x"), M("</size>")}},
        {"<size=99999999999999999999999>x</size>",
         false,
         false,
         {M("<size=99999999999999999999999>"), T("x"), M("</size>")}},
        {"<color=#ff0000>r</color>", false, false, {M("<color=#ff0000>"), T("r"), M("</color>")}},
        {"<quad size=30 width=1.5 />", false, false, {Q("<quad size=30 width=1.5 />", 30, 1.5f)}},
        {"a<quad size=30 width=1.5 />b",
         true,
         false,
         {B("a"), Q("<quad size=30 width=1.5 />", 30, 1.5f), B("b")}},
        // A value needs a space after it; one that does not parse gives 0.
        {"<quad size=30 width=1.5/>", false, false, {Q("<quad size=30 width=1.5/>", 30, 0.0f)}},
        {"<quad size=99999999999 width=x />",
         false,
         false,
         {Q("<quad size=99999999999 width=x />", 0, 0.0f)}},
        {"<quad size=3 width=nan />", false, false, {Q("<quad size=3 width=nan />", 3, 0.0f)}},
        {"<quad size=3 width=1e999 />", false, false, {Q("<quad size=3 width=1e999 />", 3, 0.0f)}},
        // The values are searched beyond the tag's own parameter.
        {"<quad x />y size=7 width=2 ", false, false, {Q("<quad x />", 7, 2.0f), T("y size=7 width=2 ")}},
        {"<quad size=1 width=1 /><quad x />",
         false,
         false,
         {Q("<quad size=1 width=1 />", 1, 1.0f), Q("<quad x />", 0, 0.0f)}},
        {"<quad size=1 width=2 /><quad size=3 width=4 />",
         false,
         false,
         {Q("<quad size=1 width=2 />", 1, 2.0f), Q("<quad size=3 width=4 />", 3, 4.0f)}},
        {"<quad>x</quad>", false, false, {M("<quad>"), T("x"), M("</quad>")}},
        // Other solo tags give nothing.
        {"a<b />c", false, false, {T("a"), T("c")}},
        {"<B>x</B>", false, false, {T("<B>x</B>")}},
        {"<material>x</material>", false, false, {T("<material>x</material>")}},
        {"a < b", false, false, {T("a < b")}},
        {"a<", false, false, {T("a<")}},
        {"<<b>x</b>", false, false, {T("<"), M("<b>"), B("x"), M("</b>")}},
        {"<color=<b>x</b>", false, false, {T("<color="), M("<b>"), B("x"), M("</b>")}},
        {"</b >x", false, false, {T("</b >x")}},
        {"</>", false, false, {T("</>")}},
        {"a\\nb", false, false, {T("a"), T("\n"), T("b")}},
        {"a\\tb", false, false, {T("a"), T("\t"), T("b")}},
        {"a\\xb", false, false, {T("a"), T("x"), T("b")}},
        {"ab\\", false, false, {T("ab"), T("\\")}},
        {"\\\\", false, false, {T("\\")}},
        {"\\<b>", false, false, {T("<"), T("b>")}},
        // An escaped character is a whole character, not its first byte.
        {"\\\xC3\xA9x", false, false, {T("\xC3\xA9"), T("x")}},
        {"<b>\\n</b>", false, false, {M("<b>"), B("\n"), M("</b>")}},
        // The default style holds before the first tag and under every tag.
        {"a<i>b</i>", true, false, {B("a"), M("<i>"), BI("b"), M("</i>")}},
        {"a<b>b</b>", false, true, {I("a"), M("<b>"), BI("b"), M("</b>")}},
    };
    // The input is added to the message because the printed spans alone do not tell which case
    // failed.
    for (const ParseCase& c : cases)
        EXPECT_EQ(Parse(c.input, c.defaultBold, c.defaultItalic), c.spans) << "input: " << c.input;
}

TEST(RichTextHelperTest, SpansViewTheParsedTextAndAreAppended)
{
    const std::string text = "a<b>b</b>";
    // One element is there beforehand: the text gives four spans, so a size of 5 shows that the
    // parser appends and does not clear.
    std::vector<RichTextSpanInfo> spans(1);
    RichTextHelper::ParseRichText(text, false, false, spans);
    // Has to be an ASSERT, since the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(spans.size(), 5u);
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_EQ(spans[i].text.WholeString(), &text) << i;
    // Index 0 is the old element and index 1 is "a", so index 2 is "<b>", which starts at offset 1
    // and is three characters long.
    EXPECT_EQ(spans[2].text.Begin(), 1);
    EXPECT_EQ(spans[2].text.Length(), 3);
}

TEST(RichTextHelperTest, ExtractsTextPiecesAndTags)
{
    // A piece before pairing: text has type and style None, and tagParam is whatever stands
    // between the name and the end of the tag.
    struct Piece
    {
        std::string content;
        TagType tagType;
        TagStyle tagStyle;
        std::string tagParam;
        bool operator==(const Piece&) const = default;
    };
    struct Case
    {
        std::string input;
        std::vector<Piece> pieces;
    };
    // A slash makes a tag solo only directly before the ">": "<quad a/b />" keeps the inner slash
    // and the trailing space in its parameter "a/b ". A tag with an unknown name, like "<x>",
    // comes out as ordinary text, and an escape is already resolved at this stage, so two input
    // characters become one newline.
    const Case cases[] = {
        {"a<b>c</b>",
         {{"a", TagType::None, TagStyle::None, ""},
          {"<b>", TagType::Bold, TagStyle::Open, ""},
          {"c", TagType::None, TagStyle::None, ""},
          {"</b>", TagType::Bold, TagStyle::Close, ""}}},
        {"<color=red>", {{"<color=red>", TagType::Color, TagStyle::Open, "red"}}},
        {"<size=5/>", {{"<size=5/>", TagType::Size, TagStyle::Solo, "5"}}},
        {"<quad a/b />", {{"<quad a/b />", TagType::Quad, TagStyle::Solo, "a/b "}}},
        // Pairing comes later: every well-formed tag is a tag here.
        {"</i>", {{"</i>", TagType::Italic, TagStyle::Close, ""}}},
        {"<x>", {{"<x>", TagType::None, TagStyle::None, ""}}},
        {"\\n", {{"\n", TagType::None, TagStyle::None, ""}}},
    };
    for (const Case& c : cases)
    {
        std::vector<RichTextTagInfo> infos;
        RichTextHelper::ExtractRichTextSpans(c.input, infos);
        std::vector<Piece> pieces;
        for (const RichTextTagInfo& info : infos)
            pieces.push_back({info.content.Value(), info.tagType, info.tagStyle, info.tagParam.Value()});
        // Checked apart from the contents because EXPECT_TRUE only reports false, while this one
        // prints both counts.
        EXPECT_EQ(pieces.size(), c.pieces.size()) << c.input;
        EXPECT_TRUE(pieces == c.pieces) << c.input;
    }
}

TEST(RichTextHelperTest, KnowsLowerCaseTagNamesOnly)
{
    // The whole name has to match: a shortened "q", a lengthened "sizes" and an upper-case "B" are
    // all unknown, and so is the empty name.
    const std::pair<std::string, TagType> cases[] = {
        {"", TagType::None},       {"b", TagType::Bold},        {"i", TagType::Italic},
        {"size", TagType::Size},   {"color", TagType::Color},   {"quad", TagType::Quad},
        {"bold", TagType::None},   {"B", TagType::None},        {"sizes", TagType::None},
        {"colour", TagType::None}, {"material", TagType::None}, {"q", TagType::None},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(RichTextHelper::TagNameToTagType(name), type) << name;
}

TEST(RichTextHelperTest, LaterSizeTagsOverrideEarlierOnes)
{
    // The text holds nothing but tags, so the index of each piece is also its tag number: 0 is
    // bold, 1 is size 10, 2 is color and 3 is size 20.
    const std::string text = "<b><size=10><color=red><size=20>";
    std::vector<RichTextTagInfo> infos;
    RichTextHelper::ExtractRichTextSpans(text, infos);
    std::vector<TagStackItem> tagList;
    for (const RichTextTagInfo& info : infos)
        tagList.emplace_back(info);
    struct Case
    {
        // Indices into tagList, applied in the order given here and not in text order: {0, 1, 2,
        // 3} ends with size 20, but {3, 1} ends with 10 because tag 1 is applied last.
        std::vector<std::size_t> affective;
        bool defaultItalic;
        bool bold;
        bool italic;
        int size;
    };
    const Case cases[] = {
        {{}, false, false, false, -1},     {{}, true, false, true, -1},
        {{0}, false, true, false, -1},     {{1}, false, false, false, 10},
        {{1, 2}, false, false, false, 10}, {{0, 1, 2, 3}, true, true, true, 20},
        {{3, 1}, false, false, false, 10},
    };
    for (const Case& c : cases)
    {
        // The outputs start with values that the empty list must overwrite: an untouched 99
        // matches no expected size, and an untouched true fails wherever false is expected.
        bool bold = true;
        bool italic = true;
        int size = 99;
        RichTextHelper::CalculateTextStyle(tagList, c.affective, false, c.defaultItalic, bold, italic, size);
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(italic, c.italic);
        EXPECT_EQ(size, c.size);
    }
}

// The style after a close tag is the one before its open tag, however deep
// the nesting, and open tags that never close leave the style alone.
TEST(RichTextHelperTest, StylesHoldThroughDeepNesting)
{
    // Counts all the tags of the nesting: "<b>", 38 size tags from 1 to 38, and "<i>" make 40.
    constexpr int Depth = 40;
    for (const bool unclosed : {false, true})
    {
        // <b>, then <size=1> to <size=39>, then <i>, each followed by "x";
        // the closes in reverse, each followed by "y".
        std::string text = unclosed ? "<color=red>" : "";
        std::vector<Span> expected;
        // The tag never closes, so it is expected as plain text at the start, and the spans after
        // it must equal those of the run without it.
        if (unclosed)
            expected.push_back(T("<color=red>"));
        std::vector<std::pair<std::string, std::string>> tags = {{"<b>", "</b>"}};
        for (int size = 1; size < Depth - 1; ++size)
            tags.push_back({"<size=" + std::to_string(size) + ">", "</size>"});
        tags.push_back({"<i>", "</i>"});
        // styles[n] is the style with the first n tags open, so index 0 is the bare default and
        // the list ends up one longer than tags.
        std::vector<Span> styles = {T("")};
        for (std::size_t level = 0; level < tags.size(); ++level)
        {
            // Starts from the enclosing style and changes one property, so bold stays on through
            // all the sizes and the innermost "<i>" still has size 38.
            Span style = styles.back();
            if (level == 0)
                style.isBold = true;
            else if (level + 1 == tags.size())
                style.isItalic = true;
            else
                style.size = static_cast<int>(level);
            styles.push_back(style);
            text += tags[level].first + "x";
            // An opening tag's markup already carries the new size, so "<size=5>" is expected with
            // 5 and not with the 4 around it.
            expected.push_back(M(tags[level].first, style.size));
            expected.push_back(style);
            expected.back().text = "x";
        }
        // The decrement sits in the condition because the index is unsigned: the body sees 39 down
        // to 0 and the loop ends without using a wrapped value.
        for (std::size_t level = tags.size(); level-- > 0;)
        {
            // The style from before this tag was opened: closing "<i>" at level 39 gives
            // styles[39], still bold with size 38 but no longer italic.
            const Span& style = styles[level];
            text += tags[level].second + "y";
            expected.push_back(M(tags[level].second, style.size));
            expected.push_back(style);
            expected.back().text = "y";
        }
        EXPECT_EQ(Parse(text, false, false), expected) << text;
    }
}

TEST(RichTextHelperTest, ResolvesEscapesOfTextsWithoutTags)
{
    // A backslash before an ordinary character is dropped, so "C:\\data" loses it, while one at
    // the very end has nothing to escape and stays. Three backslashes show both rules: the first
    // two give one, and the last remains as it is. The two-byte character after a backslash must
    // come through whole.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"plain", "plain"}, {"C:\\data", "C:data"},
        {"\\\\", "\\"},   {"a\\nb", "a\nb"},  {"a\\tb", "a\tb"},
        {"ab\\", "ab\\"}, {"\\\\\\", "\\\\"}, {"\\\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(RichTextHelper::EscapeRichTextWithoutControlChar(input), output) << input;
}

TEST(RichTextHelperTest, TellsTextsWithControlCharacters)
{
    // A single "<" or ">" is enough, even if it forms no tag. A backslash does not count, so a
    // text with only escapes gives false.
    const std::pair<std::string, bool> cases[] = {
        {"", false}, {"plain \\n", false}, {"a<b", true}, {"a>b", true}, {"<b>", true},
    };
    for (const auto& [input, has] : cases)
        EXPECT_EQ(RichTextHelper::IsRichTextHasControlChar(input), has) << input;
}

TEST(RichTextHelperTest, WarmParsesAllocateNothing)
{
    std::string text;
    // Each round mixes paired tags, a size, a quad, an escape and a color, so all these paths run
    // under the counter, on a text long enough to need many spans.
    for (int i = 0; i < 20; ++i)
        text += "say <b>hello</b> <size=24>big</size> <quad size=20 width=1 /> a\\nb <color=#fff>c</color> ";
    std::vector<RichTextSpanInfo> spans;
    // The first parse may allocate: it grows the storage that the counted parses reuse.
    RichTextHelper::ParseRichText(text, false, false, spans);
    const std::size_t count = spans.size();
    // clear keeps the vector's capacity, so the same number of spans fits again without an
    // allocation.
    spans.clear();
    // Created only after the warm-up, so that the growth of the first parse is not counted.
    AllocationCounter counter;
    for (int i = 0; i < 3; ++i)
    {
        // The middle round switches the default to bold, which changes the styles but must change
        // neither the number of spans nor the need for memory.
        RichTextHelper::ParseRichText(text, i == 1, false, spans);
        ASSERT_EQ(spans.size(), count);
        // The parser appends, so without this the second round would hold twice the count and the
        // vector would have to grow.
        spans.clear();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
