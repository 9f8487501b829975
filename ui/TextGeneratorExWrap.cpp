// TextGeneratorEx's wrapping methods: rich text cut into items, the line
// breaker with its CJK punctuation tables, the size-tag scaling and the
// best-fit search. Widths are integer pixel advances of the font; every
// float-to-integer conversion saturates (NaN gives 0), so no text or
// settings overflow, divide by zero or search without end.
#include "platform/base/SaturatingCast.h"
#include "platform/base/Utf8Codec.h"
#include "platform/engine/Font.h"
#include "ui/RichTextHelper.h"
#include "ui/TextGeneratorEx.h"
#include "ui/TextGeneratorExState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

using Ostrel::Font;
using Ostrel::FontStyle;
using Ostrel::HorizontalWrapMode;
using Ostrel::TextGenerationSettings;
using Ostrel::TextGenerator;

namespace
{

// Never ends a line.
constexpr std::array<char32_t, 5> kLeadingPunctuation = {0x2018, 0x201C, 0x300C, 0x300A, 0xFF08};
// Never starts a line.
constexpr std::array<char32_t, 12> kTrailingPunctuation = {0x2019, 0x201D, 0x300D, 0x300B, 0xFF09, 0xFF0C,
                                                           0x3002, 0xFF1A, 0xFF1B, 0x3001, 0xFF1F, 0xFF01};

// These are std::string objects with static storage because items only view their text: a
// substring refers back to a whole string, which has to live as long as the item does.
const std::string s_materialOpen = "<material>";
const std::string s_lessThan = "<";
const std::string s_materialClose = "</material>";
// Matched against the start of an invisible item; WrapTextItems then writes the tag anew with the
// scaled size.
constexpr std::string_view kSizeTagStart = "<size=";
// Best-fit tries guided by the height ratio before the range is halved.
constexpr int kGuessedTries = 16;

// Truncates toward zero, so callers that want rounding down apply floor first: -0.5 gives 0 here,
// but -1 after floor.
int ToInt(double value)
{
    return TruncateSaturating<int>(value);
}

} // namespace

RichTextItem RichTextItem::MakeTextItem(RichText::Substring text, bool visible, FontStyle style, int size)
{
    RichTextItem item;
    item.charType = RichTextCharType::Text;
    item.text = text;
    item.visible = visible;
    item.style = style;
    item.size = size;
    return item;
}

// Leaves visible false and size 0. The line breaker tests charType before either of them, so a
// quad is never taken for markup.
RichTextItem RichTextItem::MakeQuadItem(RichText::Substring text, int quadSize, float quadWidth)
{
    RichTextItem item;
    item.charType = RichTextCharType::Quad;
    item.text = text;
    item.quadSize = quadSize;
    item.quadWidth = quadWidth;
    return item;
}

// Moving a pooled list out keeps its grown capacity. Lists are cleared when they are given back,
// so the caller always starts with an empty one.
std::vector<RichTextItem> TextGeneratorEx::StaticState::GetCachedRichTextItemList()
{
    std::vector<RichTextItem> list;
    if (!s_richTextList_cache.empty())
    {
        list = std::move(s_richTextList_cache.back());
        s_richTextList_cache.pop_back();
    }
    return list;
}

// Clearing here keeps the capacity and also drops the views into the caller's text, which may be
// gone before the list is used again.
void TextGeneratorEx::StaticState::ReturnCachedRichTextItemList(std::vector<RichTextItem>&& list)
{
    list.clear();
    s_richTextList_cache.push_back(std::move(list));
}

std::string TextGeneratorEx::StaticState::GetCachedStringBuilder()
{
    std::string sb;
    if (!s_WrapPlainText_sb_Cache.empty())
    {
        sb = std::move(s_WrapPlainText_sb_Cache.back());
        s_WrapPlainText_sb_Cache.pop_back();
        // Builders go back to the pool with their old text still in them, so they are emptied on
        // the way out.
        sb.clear();
    }
    return sb;
}

std::string TextGeneratorEx::StaticState::ReturnCachedStringBuilder(std::string&& sb)
{
    // The copy is made before the move: the caller gets a string of its own while the pool keeps
    // the builder's larger buffer.
    std::string text = sb;
    s_WrapPlainText_sb_Cache.push_back(std::move(sb));
    return text;
}

// The upper range is open, so characters beyond the basic plane count too. The block 0x2000 to
// 0x206F is included because the curly quotes of both punctuation tables lie in it (0x2018 to
// 0x201D); without it the tables would not be consulted between a quote and a Latin letter.
bool TextGeneratorEx::IsCJKChar(char32_t ch)
{
    return ch >= 0x2E80 || (ch >= 0x2000 && ch <= 0x206F);
}

bool TextGeneratorEx::IsCJKLeadingPunctuation(char32_t ch)
{
    return std::find(kLeadingPunctuation.begin(), kLeadingPunctuation.end(), ch) != kLeadingPunctuation.end();
}

bool TextGeneratorEx::IsCJKTrailingPunctuation(char32_t ch)
{
    return std::find(kTrailingPunctuation.begin(), kTrailingPunctuation.end(), ch) !=
           kTrailingPunctuation.end();
}

// Decides whether a search is needed. Without one, fitFontSize becomes -1 and the text is wrapped
// at the settings' own size; with one, the settings come back as those of a plain layout at the
// size found. A box height from 0 to just under 1 floors to 0 and skips the search, as does any
// horizontal overflow other than Wrap.
std::string TextGeneratorEx::WrapAndBestFitText(const std::string& str, TextGenerationSettings& settings,
                                                int& fitFontSize)
{
    if (!settings.resizeTextForBestFit || ToInt(std::floor(settings.generationExtents.y)) == 0 ||
        settings.horizontalOverflow != HorizontalWrapMode::Wrap)
    {
        fitFontSize = -1;
        return WrapText(str, false, -1, settings);
    }
    std::string text = WrapAndBestFitTextInternal(str, settings, fitFontSize);
    settings.resizeTextForBestFit = false;
    settings.fontSize = fitFontSize;
    return text;
}

// Turns the source text into the internal string and updates settings to match it. fitFontSize
// counts only when bestFit is true; otherwise the settings' font size is used.
std::string TextGeneratorEx::WrapText(const std::string& str, bool bestFit, int fitFontSize,
                                      TextGenerationSettings& settings)
{
    StaticState& state = Statics();
    // The key holds the text and settings but not the size being tried. Storing a best-fit try
    // would hand the line breaks of one size to another, so tries bypass the cache.
    const bool cached = m_usePopulatedResultCache && !bestFit;
    PopulatedResultKey key;
    const Ostrel::VerticalWrapMode verticalOverflow = settings.verticalOverflow;
    if (cached)
    {
        key = state.TakeKey(str, settings);
        // Wrapping does not read the vertical overflow. Fixing it in the key lets calls that
        // differ only there share one wrap result.
        key.settings.verticalOverflow = Ostrel::VerticalWrapMode::Truncate;
        WrapTextResult found;
        if (state.s_wrapTextResultMap.TryGetValue(key, found))
        {
            state.ReturnKey(std::move(key));
            // The entry serves every vertical overflow: the caller's stays.
            settings = found.settings;
            settings.verticalOverflow = verticalOverflow;
            return std::move(found.str);
        }
    }

    std::string text;
    if (settings.horizontalOverflow == HorizontalWrapMode::Wrap)
    {
        const int size = bestFit ? fitFontSize : settings.fontSize;
        text = settings.richText ? WrapAndEscapeRichText(str, size, settings)
                                 : WrapPlainText(str, size, settings);
        // The breaks are now in the text as soft marks, so nothing may wrap it a second time. This
        // also means that wrapping again at another size has to start from the original settings,
        // not from these.
        settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    }
    else if (settings.richText)
    {
        // Text that is not wrapped still needs its literal '<' characters escaped.
        text = EscapeRichText(str, settings);
    }
    else
    {
        text = str;
    }
    if (!cached)
        return text;

    // The key was taken before the horizontal overflow changed, while the value stores the
    // settings after the change. A later hit therefore gives its caller the same settings as this
    // miss does.
    WrapTextResult stored =
        state.s_wrapTextResultMap.Add(key, WrapTextResult{std::move(text), settings}, true, false);
    state.ReturnKey(std::move(key));
    return std::move(stored.str);
}

std::string TextGeneratorEx::WrapAndEscapeRichText(const std::string& richText, int fitFontSize,
                                                   const TextGenerationSettings& settings)
{
    // Text without control characters is wrapped as one plain item. The escaped string is a
    // temporary that the item views; it lives until WrapPlainText has returned its own copy of the
    // result.
    if (!RichTextHelper::IsRichTextHasControlChar(richText))
        return WrapPlainText(RichTextHelper::EscapeRichTextWithoutControlChar(richText), fitFontSize,
                             settings);
    StaticState& state = Statics();
    std::string sb = state.GetCachedStringBuilder();
    std::vector<RichTextItem> items = state.GetCachedRichTextItemList();
    EscapeAndExtractRichText(richText, true, settings, items);
    WrapTextItems(items, fitFontSize, settings, sb);
    state.ReturnCachedRichTextItemList(std::move(items));
    return state.ReturnCachedStringBuilder(std::move(sb));
}

std::string TextGeneratorEx::WrapPlainText(const std::string& str, int fitFontSize,
                                           const TextGenerationSettings& settings)
{
    StaticState& state = Statics();
    std::string sb = state.GetCachedStringBuilder();
    std::vector<RichTextItem> items = state.GetCachedRichTextItemList();
    // The whole text is one visible item in the settings' style, so a '<' in it is measured and
    // copied like any other character.
    items.push_back(
        RichTextItem::MakeTextItem(RichText::Substring(str), true, settings.fontStyle, settings.fontSize));
    WrapTextItems(items, fitFontSize, settings, sb);
    state.ReturnCachedRichTextItemList(std::move(items));
    return state.ReturnCachedStringBuilder(std::move(sb));
}

// Joins the items without measuring them. Size tags are copied as written, since only
// WrapTextItems scales them.
std::string TextGeneratorEx::EscapeRichText(const std::string& richText,
                                            const TextGenerationSettings& settings)
{
    if (!RichTextHelper::IsRichTextHasControlChar(richText))
        return RichTextHelper::EscapeRichTextWithoutControlChar(richText);
    StaticState& state = Statics();
    std::string sb = state.GetCachedStringBuilder();
    std::vector<RichTextItem> items = state.GetCachedRichTextItemList();
    EscapeAndExtractRichText(richText, false, settings, items);
    for (const RichTextItem& item : items)
        item.text.AppendToStringBuilder(sb);
    state.ReturnCachedRichTextItemList(std::move(items));
    return state.ReturnCachedStringBuilder(std::move(sb));
}

// Turns parsed spans into items for the breaker. Quads and markup pass through as single items;
// visible spans are cut at each literal '<', which gets wrapped in a material tag pair. Visible
// "a<b" becomes five items: "a", the opening tag, "<", the closing tag and "b".
void TextGeneratorEx::EscapeAndExtractRichText(const std::string& richText, bool /*doWrap*/,
                                               const TextGenerationSettings& settings,
                                               std::vector<RichTextItem>& outlist)
{
    StaticState& state = Statics();
    std::vector<RichTextSpanInfo> spans;
    if (!state.s_richTextSpansListPool.empty())
    {
        spans = std::move(state.s_richTextSpansListPool.back());
        state.s_richTextSpansListPool.pop_back();
    }
    // This is the only point where the settings' bold and italic reach rich text; from here on,
    // glyphs are measured by the flags of their span.
    RichTextHelper::ParseRichText(richText, Ostrel::IsBold(settings.fontStyle),
                                  Ostrel::IsItalic(settings.fontStyle), spans);
    for (const RichTextSpanInfo& span : spans)
    {
        if (span.charType == RichTextCharType::Quad)
        {
            outlist.push_back(RichTextItem::MakeQuadItem(span.text, span.quadSize, span.quadWidth));
            continue;
        }
        if (!span.isVisible)
        {
            // The span's size goes along with markup because the breaker rebuilds a size tag from
            // this number, not from the tag's own characters.
            outlist.push_back(RichTextItem::MakeTextItem(span.text, false, FontStyle::Normal, span.size));
            continue;
        }
        const FontStyle style = Ostrel::MakeFontStyle(span.isBold, span.isItalic);
        const std::string& whole = *span.text.WholeString();
        // Offsets count bytes of the whole string, not of the span, because the pieces below are
        // cut from that whole string.
        std::ptrdiff_t start = span.text.Begin();
        const std::ptrdiff_t end = span.text.End();
        for (std::ptrdiff_t i = start; i < end; ++i)
        {
            // A byte search is enough: in UTF-8 the byte of '<' never occurs inside a longer
            // character.
            if (whole[static_cast<std::size_t>(i)] != '<')
                continue;
            // Empty when the span starts with '<' or has two in a row. An empty item adds nothing
            // to the output.
            outlist.push_back(RichTextItem::MakeTextItem(RichText::Substring(whole, start, i - start), true,
                                                         style, span.size));
            outlist.push_back(RichTextItem::MakeTextItem(RichText::Substring(s_materialOpen), false,
                                                         FontStyle::Normal, span.size));
            outlist.push_back(
                RichTextItem::MakeTextItem(RichText::Substring(s_lessThan), true, style, span.size));
            outlist.push_back(RichTextItem::MakeTextItem(RichText::Substring(s_materialClose), false,
                                                         FontStyle::Normal, span.size));
            start = i + 1;
        }
        if (start < end)
            outlist.push_back(RichTextItem::MakeTextItem(RichText::Substring(whole, start, end - start), true,
                                                         style, span.size));
    }
    // Drops the views of richText before the list is pooled, as the string may not outlive this
    // call by much.
    spans.clear();
    state.s_richTextSpansListPool.push_back(std::move(spans));
}

// Copies the items to sb and breaks greedily: it adds up advances, remembers the last place where
// a break is allowed, and on overflow inserts a soft mark there or, failing that, right before the
// current character. The width and break state run on across items, so a tag in the middle of a
// word neither ends the line nor opens a break.
void TextGeneratorEx::WrapTextItems(const std::vector<RichTextItem>& items, int fitFontSize,
                                    const TextGenerationSettings& settings, std::string& sb)
{
    if (items.empty())
        return;
    StaticState& state = Statics();
    Font* font = settings.font.Get();
    const float scale = settings.scaleFactor;
    // Widths in 64 bits: a run of glyphs at the largest pixel size cannot
    // overflow them.
    std::int64_t lineWidth = 0;
    // Byte offset in sb where a mark may still be inserted, or -1 for none. widthAtBreak is the
    // line's width up to that offset and means nothing while this is -1.
    std::int64_t breakPos = -1;
    std::int64_t widthAtBreak = 0;
    // Tells that a break chance was just recorded, with at most spaces since the last character. A
    // space that follows then joins the end of the line instead of starting the next.
    bool lastIsBreak = false;
    // While set, spaces are copied but add no width; the first other character clears it.
    bool skipSpaces = false;
    char32_t prev = U'\n';
    // The small addend makes up for float error: a product meant to be 120 that comes out as
    // 119.9999 would otherwise floor to 119 and lose a pixel.
    const std::int64_t maxWidth = ToInt(std::floor(settings.generationExtents.x * scale + 0.01f));

    for (const RichTextItem& item : items)
    {
        const std::string_view text = item.text.View();
        if (item.charType == RichTextCharType::Quad)
        {
            // Floored twice, first the height in pixels and then the width. With scale 1.5,
            // quadSize 21 and quadWidth 0.5, the height is 31 and the width 15. The fit size plays
            // no part.
            const std::int64_t q =
                ToInt(std::floor(ToInt(std::floor(scale * static_cast<float>(item.quadSize))) *
                                 static_cast<double>(item.quadWidth)));
            // A quad that does not fit gets its mark directly before it, without going back to an
            // earlier chance. One without width never breaks the line.
            if (q >= 1 && lineWidth + q > maxWidth)
            {
                sb.push_back(SoftLineBreakChar);
                sb.append(text);
                lineWidth = q;
            }
            else
            {
                sb.append(text);
                lineWidth += q;
            }
            // The place after a quad is a break chance, so text that follows directly can move to
            // the next line.
            breakPos = static_cast<std::int64_t>(sb.size());
            widthAtBreak = lineWidth;
            lastIsBreak = true;
            continue;
        }
        const int size =
            CalculateResizedFontSize(item.size, fitFontSize, settings.fontSize, settings.resizeTextMaxSize);
        if (!item.visible)
        {
            // Engine text carries sizes already scaled to the fit: a tag of 30 with font size 20,
            // fit size 10 and maximum 40 is written as "<size=15>".
            if (text.starts_with(kSizeTagStart))
            {
                sb.append(kSizeTagStart);
                sb.append(std::to_string(size));
                sb.push_back('>');
            }
            else
            {
                sb.append(text);
            }
            continue;
        }
        // Pixel size for measuring only; the tags written above stay in unscaled font units.
        const int px = ToInt(std::floor(scale * static_cast<float>(size)));
        if (font != nullptr)
        {
            // Gathers the glyphs of the whole item and requests them in one call, before the loop
            // below reads their advances.
            state.s_glyphRequests.clear();
            for (std::size_t pos = 0; pos < text.size();)
            {
                const char32_t cp = Utf8Codec::DecodeCodePoint(text, pos);
                if (cp >= 0x20 && cp != U' ')
                    state.s_glyphRequests.push_back(
                        Font::GlyphRequest{cp, Font::ClampPixelSize(px), item.style});
            }
            font->RequestGlyphs(state.s_glyphRequests);
        }
        for (std::size_t pos = 0; pos < text.size();)
        {
            const std::size_t begin = pos;
            // A character beyond the basic plane is one unit here: its low
            // half would take no width and no break chance.
            const char32_t ch = Utf8Codec::DecodeCodePoint(text, pos);
            const std::string_view bytes = text.substr(begin, pos - begin);
            // Position marks and carriage returns are copied without touching prev, the width or
            // the break state, so the characters on both sides are judged as neighbours.
            if (ch == 0x0C || ch == 0x0D)
            {
                sb.append(bytes);
                continue;
            }
            const bool isSpace = ch == U' ';
            lastIsBreak = lastIsBreak && isSpace;
            skipSpaces = skipSpaces && isSpace;
            if (ch == U'\n')
            {
                // A hard break starts a new line, so the old chance is dropped: a mark inserted
                // there would split a line that is already finished.
                sb.append(bytes);
                lineWidth = 0;
                breakPos = -1;
                prev = U'\n';
                continue;
            }
            if (skipSpaces)
            {
                // The space stays in the string even without width, so later characters keep their
                // positions relative to the source.
                sb.push_back(' ');
                prev = U' ';
                continue;
            }
            const std::int64_t adv =
                font != nullptr ? font->GetGlyph(ch, Font::ClampPixelSize(px), item.style).advance : 0;
            // Nothing on the line has width yet, so a break here would only leave an empty line
            // behind.
            if (lineWidth != 0)
            {
                bool chance = false;
                if (IsCJKChar(ch) || IsCJKChar(prev))
                {
                    // Opening punctuation holds on to an ordinary character after it, and closing
                    // punctuation to one before it. A chance remains between two openers, between
                    // two closers, and between an opener and a closer directly after it.
                    const bool leading = IsCJKLeadingPunctuation(prev);
                    const bool trailing = IsCJKTrailingPunctuation(ch);
                    if (leading && !trailing)
                        chance = IsCJKLeadingPunctuation(ch);
                    else if (trailing && !leading)
                        chance = IsCJKTrailingPunctuation(prev);
                    else
                        chance = true;
                }
                else
                {
                    chance = prev == U' ' || isSpace;
                }
                if (chance)
                {
                    // Taken before the character is appended, so the chance lies in front of it
                    // and widthAtBreak leaves out its advance.
                    breakPos = static_cast<std::int64_t>(sb.size());
                    widthAtBreak = lineWidth;
                    lastIsBreak = true;
                }
            }
            std::int64_t newWidth = lineWidth + adv;
            // A space at a break chance never starts a new line, even past the limit; it hangs at
            // the end and the next character with width does the breaking. As widthAtBreak
            // includes the space, nothing of it is carried over to the next line.
            if (isSpace && lastIsBreak)
            {
                sb.push_back(' ');
                // The break moves past one character: the space, or the
                // character the chance came before (whole, however many
                // bytes it takes).
                if (breakPos >= 0)
                    breakPos += static_cast<std::int64_t>(
                        Utf8Codec::Scan(sb, static_cast<std::size_t>(breakPos)).length);
                lineWidth = widthAtBreak = newWidth;
                lastIsBreak = true;
                skipSpaces = false;
                prev = U' ';
                continue;
            }
            std::int64_t rest = lineWidth;
            bool carry = false;
            // Goes back to the last chance and carries the rest over. With a limit of 50 and
            // advances of 10, "ab cdef" reaches 50 at "d". At "e" the mark goes in at offset 3,
            // after the space; rest is 50 - 30 = 20 and the new line is 30 wide with "e".
            if (adv >= 1 && newWidth > maxWidth && breakPos >= 0)
            {
                sb.insert(static_cast<std::size_t>(breakPos), 1, SoftLineBreakChar);
                rest = std::max<std::int64_t>(lineWidth - widthAtBreak, 0);
                newWidth = rest + adv;
                breakPos = -1;
                carry = lastIsBreak;
            }
            // Reached when no chance was left or the carried part is still too wide: the line
            // breaks inside the word. The test of rest keeps a glyph wider than the box on its
            // line, instead of putting a mark before it at every line start.
            if (newWidth > maxWidth && rest != 0)
            {
                sb.push_back(SoftLineBreakChar);
                sb.append(bytes);
                lineWidth = isSpace ? rest : adv;
                skipSpaces = isSpace;
            }
            else
            {
                sb.append(bytes);
                lineWidth = newWidth;
                skipSpaces = carry;
            }
            prev = ch;
        }
    }
}

// Scales a tag's size by the ratio of fit size to font size, in integer division. Tag 30 at font
// size 20 gives 60 for a fit size of 40, and stays 30 when both sizes are equal. Text without a
// size tag simply takes the fit size.
int TextGeneratorEx::CalculateResizedFontSize(int tagSize, int fitFontSize, int fontSize, int fitMaxFontSize)
{
    // A size of 0 or less has nothing to scale by.
    if (fontSize <= 0)
        return 0;
    if (tagSize < 0)
        return fitFontSize;
    const auto saturate = [](std::int64_t value)
    {
        return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::lowest(),
                                                         std::numeric_limits<int>::max()));
    };
    const std::int64_t product = static_cast<std::int64_t>(tagSize) * fitFontSize;
    if (fitFontSize >= fontSize)
        return saturate(product / fontSize);
    // When shrinking, a maximum below the font size becomes the base: with font size 40, maximum
    // 20 and fit size 20, a tag of 30 stays 30. The min below keeps a tag from growing while the
    // text shrinks.
    const int divisor = fitMaxFontSize > 0 ? std::min(fontSize, fitMaxFontSize) : fontSize;
    return std::min(tagSize, saturate(product / divisor));
}

// Wraps and measures the text at one size after another, narrowing the range from low to high
// after each try, and returns the text of the largest tried size that fits. If none fits, the
// search ends at the minimum size and returns that layout.
std::string TextGeneratorEx::WrapAndBestFitTextInternal(const std::string& str,
                                                        TextGenerationSettings& settings, int& fitFontSize)
{
    const int minSize = settings.resizeTextMinSize;
    const int maxSize = settings.resizeTextMaxSize;
    // An inverted range has nothing to search, and std::clamp below requires its lower bound not
    // to exceed the upper one.
    if (maxSize < minSize)
    {
        fitFontSize = minSize;
        return WrapText(str, true, minSize, settings);
    }
    // The limit is in pixels and loses its fraction: a height of 50.5 at scale 1.5 gives 75.
    const int heightLimit = ToInt(settings.generationExtents.y * settings.scaleFactor);

    int size = std::clamp(settings.fontSize, minSize, maxSize);
    TextGenerationSettings lastSettings = settings;
    std::string lastText = WrapText(str, true, size, lastSettings);
    float height = TestHeight(lastText, size, lastSettings);
    bool fits = height <= static_cast<float>(heightLimit);

    bool anyFit = fits;
    TextGenerationSettings bestSettings;
    std::string bestText;
    int bestSize = size;
    if (fits)
    {
        bestSettings = lastSettings;
        bestText = lastText;
    }
    int low = minSize;
    int high = maxSize;
    int next = size;
    // The return value is not needed: next equal to size is the sign that the search is over.
    GuessNextFitFontSize(size, height, fits, heightLimit, low, high, next);
    for (int tries = 1; next != size; ++tries)
    {
        // On sane ranges the guess ends within a few tries. Where it would
        // walk one size at a time (sizes that all lay out alike, a height
        // limit of 0 guessing 0), the rest of the range is halved instead,
        // so the search ends within 32 more tries.
        if (tries > kGuessedTries)
            next = static_cast<int>(low + (static_cast<std::int64_t>(high) - low) / 2);
        size = next;
        // Each try starts from the untouched settings, because WrapText switches its copy to
        // Overflow and a second pass over that copy would not wrap.
        lastSettings = settings;
        lastText = WrapText(str, true, size, lastSettings);
        height = TestHeight(lastText, size, lastSettings);
        fits = height <= static_cast<float>(heightLimit);
        // Each fit raises low above its size, so a later fit is always larger and may replace the
        // stored one without a comparison.
        if (fits)
        {
            anyFit = true;
            bestSettings = lastSettings;
            bestText = lastText;
            bestSize = size;
        }
        GuessNextFitFontSize(size, height, fits, heightLimit, low, high, next);
    }
    if (anyFit)
    {
        settings = bestSettings;
        fitFontSize = bestSize;
        return bestText;
    }
    settings = lastSettings;
    fitFontSize = size;
    return lastText;
}

// Narrows the range by the last try and picks the next size. Returns false, with nextFontSize
// equal to lastFontSize, when a fitting size is at the upper limit or a failing one at the lower.
bool TextGeneratorEx::GuessNextFitFontSize(int lastFontSize, float lastHeight, bool lastFit, int heightLimit,
                                           int& lowLimit, int& highLimit, int& nextFontSize)
{
    if (lastFit)
    {
        if (lastFontSize >= highLimit)
        {
            nextFontSize = lastFontSize;
            return false;
        }
        lowLimit = std::max(lowLimit, lastFontSize) + 1;
    }
    else
    {
        if (lastFontSize <= lowLimit)
        {
            nextFontSize = lastFontSize;
            return false;
        }
        highLimit = std::min(highLimit, lastFontSize) - 1;
    }
    // Height is taken to grow with the square of the size, since larger glyphs make lines both
    // taller and more numerous. Size 20 with height 400 against a limit of 100 has ratio 0.25, so
    // the guess is 10.
    const float ratio = static_cast<float>(heightLimit) / lastHeight;
    const double guess = std::trunc(std::sqrt(static_cast<double>(ratio)) * lastFontSize);
    // A guess that is no finite integer (a text of height 0, a negative box)
    // leaves the choice to the bounds.
    const bool hasGuess = std::isfinite(guess) && guess >= std::numeric_limits<int>::lowest() &&
                          guess <= std::numeric_limits<int>::max();
    // The guess is held at least one size away from the last try, in the direction still open, and
    // inside the range. The search therefore moves on even when the guess repeats the last size.
    if (lastFit)
        nextFontSize =
            hasGuess ? std::min(std::max(static_cast<int>(guess), lastFontSize + 1), highLimit) : highLimit;
    else
        nextFontSize =
            hasGuess ? std::max(std::min(static_cast<int>(guess), lastFontSize - 1), lowLimit) : lowLimit;
    return nextFontSize != lastFontSize;
}

// Expects text that is already wrapped, so its copy of the settings turns off wrapping and best
// fit, and the engine measures exactly the given lines at the given size.
float TextGeneratorEx::TestHeight(const std::string& str, int fontSize, TextGenerationSettings settings)
{
    settings.fontSize = fontSize;
    settings.resizeTextForBestFit = false;
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    StaticState& state = Statics();
    // Refers to the one shared buffer, so the text holds only until the next conversion and has to
    // be measured before that.
    const std::string& text = ToEngineText(str, state.s_engineText);
    if (m_generator)
        return m_generator->GetPreferredHeight(text, settings);
    // No generator of its own yet (cached mode before its first layout or
    // after Invalidate): one of the measuring pool.
    std::shared_ptr<TextGenerator> generator = state.TakeTempGenerator();
    const float height = generator->GetPreferredHeight(text, settings);
    state.ReturnTempGenerator(std::move(generator));
    return height;
}
