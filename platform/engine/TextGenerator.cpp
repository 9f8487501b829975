// Text layout: units and tags, line breaking, best fit, alignment and the
// character, line and vertex records.
#include "platform/engine/TextGenerator.h"

#include "platform/base/SaturatingCast.h"
#include "platform/base/Utf16Codec.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ostrel
{

namespace
{

// A tag is at most this many UTF-16 units long; a longer one is text.
constexpr std::size_t kMaxTagLength = 128;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Compares exactly, case included, and widens each char of word to one UTF-16 unit, so word has to
// be plain ASCII.
bool Equals(std::u16string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        if (text[i] != static_cast<char16_t>(word[i]))
            return false;
    }
    return true;
}

std::size_t Find(std::u16string_view text, std::string_view word)
{
    // The sum on the left keeps the bound right when text is the shorter one; text.size() -
    // word.size() would wrap to a huge number.
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    {
        if (Equals(text.substr(i, word.size()), word))
            return i;
    }
    return std::u16string_view::npos;
}

// NaN and the infinities count as 0, which keeps them out of line breaks and vertex positions.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Truncates after scaling: 15 at a scale of 0.5 is 7.5 and so 7 pixels, before the clamp.
int ToPixels(double size, float scale)
{
    return Font::ClampPixelSize(TruncateSaturating<int>(size * static_cast<double>(Finite(scale))));
}

// ParseTag treats the failures differently: Bad leaves the tag as text, while NoValue consumes it
// and pushes the base size, so that the closing tag has an entry to pop.
enum class Parsed
{
    Value,
    // Empty or beyond 32 bits: a size that does not parse.
    NoValue,
    // Not digits: no tag.
    Bad,
};

Parsed ParseDigits(std::u16string_view digits, int& value)
{
    if (digits.empty())
        return Parsed::NoValue;
    long long number = 0;
    bool overflow = false;
    for (const char16_t c : digits)
    {
        if (c < u'0' || c > u'9')
            return Parsed::Bad;
        // After an overflow the sum stops growing but the digits are still checked: 99999999999 is
        // NoValue, 99999999999x is Bad.
        if (!overflow)
        {
            number = number * 10 + (c - u'0');
            overflow = number > std::numeric_limits<std::int32_t>::max();
        }
    }
    if (overflow)
        return Parsed::NoValue;
    value = static_cast<int>(number);
    return Parsed::Value;
}

// The digits (and one point) at the start of text, as a float; 0 for none.
double LeadingNumber(std::u16string_view text)
{
    double value = 0.0;
    double fraction = 0.0;
    for (const char16_t c : text)
    {
        // fraction doubles as the mark that a point was seen. "1.25" gives 1, then adds 2 * 0.1
        // and 5 * 0.01; a second point fails both tests and ends the number.
        if (c == u'.' && fraction == 0.0)
            fraction = 0.1;
        else if (c >= u'0' && c <= u'9')
        {
            if (fraction == 0.0)
                value = std::min(value * 10.0 + (c - u'0'), 1e12);
            else
            {
                value += (c - u'0') * fraction;
                fraction /= 10.0;
            }
        }
        else
            break;
    }
    return value;
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool ParseColor(std::u16string_view value, Color32& color)
{
    struct Named
    {
        std::string_view name;
        Color32 color;
    };
    static constexpr Named kNames[] = {
        {"black", {0, 0, 0, 255}},   {"blue", {0, 0, 255, 255}},      {"cyan", {0, 255, 255, 255}},
        {"green", {0, 128, 0, 255}}, {"grey", {128, 128, 128, 255}},  {"magenta", {255, 0, 255, 255}},
        {"red", {255, 0, 0, 255}},   {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
    };
    for (const Named& named : kNames)
    {
        if (Equals(value, named.name))
        {
            color = named.color;
            return true;
        }
    }
    // Lets through # with six or eight digits. The size is tested first, so value[0] is not read
    // from an empty text.
    if ((value.size() != 7 && value.size() != 9) || value[0] != u'#')
        return false;
    std::uint8_t channels[4] = {0, 0, 0, 255};
    // Channel c takes the digits at 1 + 2c and 2 + 2c. "#FF8000" runs three rounds and gives 255,
    // 128, 0 with alpha left at 255; nine units run a fourth round for alpha.
    for (std::size_t c = 0; c * 2 + 1 < value.size(); ++c)
    {
        const int high = HexDigit(value[1 + c * 2]);
        const int low = HexDigit(value[2 + c * 2]);
        if (high < 0 || low < 0)
            return false;
        channels[c] = static_cast<std::uint8_t>(high * 16 + low);
    }
    color = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

} // namespace

// The tags open at one point of the walk in BuildUnits, which starts a fresh one each time. Bold,
// italic and material are counts, so nested pairs close one by one; sizes and colours must restore
// an earlier value and so live in m_sizeStack and m_colorStack.
struct TextGenerator::TagState
{
    int bold = 0;
    int italic = 0;
    int material = 0;
    int basePixels = 1;
    float scale = 1.0f;
};

// Fills effective with the settings the layout will run under and returns the font, or null
// without one. The preferred-size queries pass report as false, so measuring logs nothing.
Font* TextGenerator::Prepare(const TextGenerationSettings& settings, const Object* context,
                             TextGenerationSettings& effective, bool report)
{
    effective = settings;
    Font* font = settings.font.Get();
    // Made only for a report, so a sound populate allocates nothing.
    auto where = [context] { return context != nullptr ? " (" + context->Name() + ")" : std::string(); };
    if (font == nullptr)
    {
        if (report)
            EngineLog::LogError("TextGenerator: no font to lay the text out in" + where());
        return nullptr;
    }
    // Size 0 and the font's own size are no override. A font that is not dynamic drops an override
    // and the layout goes on with its own size and normal style.
    const bool sizeOverride = settings.fontSize != 0 && settings.fontSize != font->FontSize();
    if (!font->Dynamic() && (sizeOverride || settings.fontStyle != FontStyle::Normal))
    {
        if (report)
            EngineLog::LogError("Font size and style overrides are only supported for dynamic fonts: " +
                                font->Name() + where());
        effective.fontSize = 0;
        effective.fontStyle = FontStyle::Normal;
    }
    return font;
}

// Returns the tag's length in units, or 0 when the '<' is plain text. Before a 0 neither state,
// the stacks nor first is changed; BuildUnits relies on that when it goes on to lay the '<' out as
// a glyph.
int TextGenerator::ParseTag(std::size_t at, TagState& state, Unit& first)
{
    const std::u16string_view text = m_text;
    const std::size_t limit = std::min(text.size(), at + kMaxTagLength);
    std::size_t j = at + 1;
    const bool closing = j < limit && text[j] == u'/';
    if (closing)
        ++j;
    const std::size_t nameStart = j;
    while (j < limit && text[j] >= u'a' && text[j] <= u'z')
        ++j;
    // Past this point j is inside the text, which the reads of text[j] below need.
    if (j >= limit)
        return 0;
    const std::u16string_view name = text.substr(nameStart, j - nameStart);
    enum Kind
    {
        None,
        Bold,
        Italic,
        Size,
        Colour,
        MaterialTag,
        QuadTag
    };
    const Kind kind = Equals(name, "b")          ? Bold
                      : Equals(name, "i")        ? Italic
                      : Equals(name, "size")     ? Size
                      : Equals(name, "color")    ? Colour
                      : Equals(name, "material") ? MaterialTag
                      : Equals(name, "quad")     ? QuadTag
                                                 : None;
    if (kind == None)
        return 0;
    const int length = static_cast<int>(j + 1 - at);
    if (closing)
    {
        if (text[j] != u'>')
            return 0;
        // Tags of different kinds need not nest: "<b><i></b>" ends bold and leaves italic open. A
        // closing tag with nothing of its kind open is shown as text, and so is "</quad>".
        switch (kind)
        {
        case Bold:
            return state.bold > 0 ? (--state.bold, length) : 0;
        case Italic:
            return state.italic > 0 ? (--state.italic, length) : 0;
        case MaterialTag:
            return state.material > 0 ? (--state.material, length) : 0;
        case Size:
            if (m_sizeStack.empty())
                return 0;
            m_sizeStack.pop_back();
            return length;
        case Colour:
            if (m_colorStack.empty())
                return 0;
            m_colorStack.pop_back();
            return length;
        default:
            return 0;
        }
    }
    if (kind == Bold || kind == Italic)
    {
        if (text[j] != u'>')
            return 0;
        ++(kind == Bold ? state.bold : state.italic);
        return length;
    }
    // A quad may stand without values, as "<quad>"; the other kinds left here need '=' straight
    // after the name.
    if (kind == QuadTag ? text[j] != u' ' && text[j] != u'/' && text[j] != u'>' : text[j] != u'=')
        return 0;
    std::size_t end = j;
    // Stopping at '<' keeps an unfinished tag from swallowing the next: in "<color=<b>" the first
    // '<' becomes text and "<b>" still counts.
    while (end < limit && text[end] != u'>' && text[end] != u'<')
        ++end;
    if (end >= limit || text[end] != u'>')
        return 0;
    const int tagLength = static_cast<int>(end + 1 - at);
    if (kind == QuadTag)
    {
        // The values are looked for inside the tag only.
        const std::u16string_view params = text.substr(j, end - j);
        const std::size_t sizeAt = Find(params, "size=");
        const std::size_t widthAt = Find(params, "width=");
        const double size =
            sizeAt == std::u16string_view::npos ? 0.0 : LeadingNumber(params.substr(sizeAt + 5));
        const double ratio =
            widthAt == std::u16string_view::npos ? 1.0 : LeadingNumber(params.substr(widthAt + 6));
        // width is a ratio to the height: "<quad size=20 width=1.5>" at scale 2 is 40 pixels high
        // and 60 wide. Without size the quad is empty, without width it is square.
        const int height =
            std::clamp(TruncateSaturating<int>(size * Finite(state.scale)), 0, Font::kMaxPixelSize);
        first.kind = UnitKind::Quad;
        first.quadHeight = height;
        first.advance = std::clamp(TruncateSaturating<int>(height * ratio), 0, Font::kMaxPixelSize);
        return tagLength;
    }
    const std::u16string_view value = text.substr(j + 1, end - j - 1);
    if (kind == Size)
    {
        int size = 0;
        const Parsed parsed = ParseDigits(value, size);
        if (parsed == Parsed::Bad)
            return 0;
        // The pushed size is in pixels and does not depend on the base size: "<size=20>" at scale
        // 2 is 40 pixels in each best-fit trial.
        m_sizeStack.push_back(parsed == Parsed::Value ? ToPixels(size, state.scale) : state.basePixels);
        return tagLength;
    }
    if (kind == Colour)
    {
        Color32 color;
        if (!ParseColor(value, color))
            return 0;
        m_colorStack.push_back(color);
        return tagLength;
    }
    if (value.empty())
        return 0;
    ++state.material;
    return tagLength;
}

// Makes one unit per UTF-16 unit of m_text, which must be filled first, so that an index means the
// same place in m_text, m_units and m_characters. Tag text and the low halves of surrogate pairs
// therefore keep units of their own.
void TextGenerator::BuildUnits(Font& font, const TextGenerationSettings& settings, int baseSize)
{
    m_units.clear();
    m_sizeStack.clear();
    m_colorStack.clear();
    TagState state;
    state.scale = settings.scaleFactor;
    state.basePixels = ToPixels(baseSize, settings.scaleFactor);
    m_basePixels = state.basePixels;
    const Color32 baseColor = Color32::FromColor(settings.color);
    const bool baseBold = IsBold(settings.fontStyle);
    const bool baseItalic = IsItalic(settings.fontStyle);
    const std::size_t n = m_text.size();
    for (std::size_t i = 0; i < n;)
    {
        const char16_t c = m_text[i];
        Unit unit;
        unit.codePoint = c;
        // Read before a tag at this place is parsed, so a tag's own units carry the look in force
        // in front of it.
        unit.pixelSize = m_sizeStack.empty() ? state.basePixels : m_sizeStack.back();
        unit.color = m_colorStack.empty() ? baseColor : m_colorStack.back();
        unit.style = MakeFontStyle(baseBold || state.bold > 0, baseItalic || state.italic > 0);
        if (settings.richText && c == u'<')
        {
            Unit first = unit;
            first.kind = UnitKind::Tag;
            const int length = ParseTag(i, state, first);
            if (length > 0)
            {
                for (int k = 0; k < length; ++k)
                {
                    Unit tag = k == 0 ? first : unit;
                    tag.codePoint = m_text[i + k];
                    if (k > 0)
                        tag.kind = UnitKind::Tag;
                    m_units.push_back(tag);
                }
                i += static_cast<std::size_t>(length);
                continue;
            }
        }
        std::size_t step = 1;
        char32_t codePoint = c;
        if (c == u' ' || c == u'\t')
        {
            unit.kind = UnitKind::Space;
            // A tab is four spaces wide wherever it stands; there are no tab stops.
            unit.advance = font.GetGlyph(U' ', unit.pixelSize, unit.style).advance * (c == u'\t' ? 4 : 1);
        }
        else if (c == u'\r')
            unit.kind = UnitKind::CarriageReturn;
        else if (c == u'\n')
            unit.kind = UnitKind::NewLine;
        else if (c < 0x20 || c == 0x7F)
            unit.kind = UnitKind::ZeroWidth;
        else
        {
            // A pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // half without its partner is drawn as U+FFFD.
            if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(m_text[i + 1]))
            {
                codePoint = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (m_text[i + 1] - 0xDC00);
                step = 2;
            }
            else if (IsHighSurrogate(c) || IsLowSurrogate(c))
                codePoint = 0xFFFD;
            unit.kind = UnitKind::Glyph;
            unit.codePoint = codePoint;
            unit.box = font.GetGlyph(codePoint, unit.pixelSize, unit.style);
            unit.advance = unit.box.advance;
        }
        m_units.push_back(unit);
        // The low half keeps the indices in step; its width and box are emptied because the copy
        // brought the glyph's along.
        if (step == 2)
        {
            Unit low = unit;
            low.kind = UnitKind::ZeroWidth;
            low.codePoint = m_text[i + 1];
            low.advance = 0;
            low.box = {};
            m_units.push_back(low);
        }
        i += step;
    }
}

// Sets each unit's x from the start of its line and cuts the units into records that cover 0 to n
// without gaps, then measures each record. Returns the widest. Advances are in scaled pixels,
// hence the scaled maxWidth.
float TextGenerator::BreakLines(Font& font, const TextGenerationSettings& settings, bool wrap)
{
    m_lineRecords.clear();
    const float maxWidth = Finite(settings.generationExtents.x * settings.scaleFactor);
    const int n = static_cast<int>(m_units.size());
    LineRecord line;
    float pen = 0.0f;
    int lastBreak = -1;
    float penAtBreak = 0.0f;
    // Resets the pen and the break, so what is still needed of the old line has to be copied
    // before the call.
    auto close = [&](int end)
    {
        line.end = end;
        m_lineRecords.push_back(line);
        line = LineRecord();
        line.start = end;
        pen = 0.0f;
        lastBreak = -1;
    };
    for (int k = 0; k < n; ++k)
    {
        Unit& unit = m_units[k];
        if (unit.kind == UnitKind::NewLine)
        {
            unit.x = pen;
            close(k + 1);
            continue;
        }
        if (unit.kind == UnitKind::Space)
        {
            // Spaces are placed without a width test and may hang over the edge; the break lies
            // behind them.
            unit.x = pen;
            pen += static_cast<float>(unit.advance);
            lastBreak = k + 1;
            penAtBreak = pen;
            continue;
        }
        // The test of pen lets a glyph wider than the box stay first on its line instead of
        // leaving an empty line before it. Units without width cause no break.
        if (wrap && unit.advance > 0 && pen > 0.0f && pen + static_cast<float>(unit.advance) > maxWidth)
        {
            if (lastBreak > line.start)
            {
                // The word so far moves to the next line.
                const int from = lastBreak;
                // With a width of 50 and 10 per glyph, "aaa bbb" overflows at the second word's
                // second b: pen is 50 and penAtBreak 40, so the first b moves to x 0 and the pen
                // to 10.
                const float moved = pen - penAtBreak;
                close(from);
                for (int m = from; m < k; ++m)
                    m_units[m].x -= penAtBreak;
                pen = moved;
                // The moved part may still leave too little room, as 40 pixels before a glyph of
                // 30 in a width of 50; the word is then split here.
                if (pen > 0.0f && pen + static_cast<float>(unit.advance) > maxWidth)
                    close(k);
            }
            else
                close(k);
        }
        unit.x = pen;
        pen += static_cast<float>(unit.advance);
    }
    // Runs even with nothing left, so an empty text has one line and a text ending in a line feed
    // has an empty line after it.
    close(n);

    float widest = 0.0f;
    for (LineRecord& record : m_lineRecords)
    {
        float left = std::numeric_limits<float>::max();
        float right = 0.0f;
        int pixels = 0;
        int quad = 0;
        for (int k = record.start; k < record.end; ++k)
        {
            const Unit& unit = m_units[k];
            if (unit.kind == UnitKind::Tag)
                continue;
            // Counted before line feeds are skipped below, which gives a blank line the height of
            // its own size.
            pixels = std::max(pixels, unit.pixelSize);
            if (unit.kind == UnitKind::Quad)
                quad = std::max(quad, unit.quadHeight);
            // Trailing spaces thus drop out of the width; those between words are covered by the
            // glyph after them, whose x lies beyond.
            if (unit.kind == UnitKind::Space || unit.kind == UnitKind::NewLine ||
                unit.kind == UnitKind::CarriageReturn)
                continue;
            if (settings.alignByGeometry && unit.kind == UnitKind::Glyph)
            {
                left = std::min(left, unit.x + static_cast<float>(unit.box.minX));
                right = std::max(right, unit.x + static_cast<float>(unit.box.maxX));
            }
            else
            {
                left = std::min(left, unit.x);
                right = std::max(right, unit.x + static_cast<float>(unit.advance));
            }
        }
        // The line holds only tags or nothing: the first tag's size serves, or the base size at
        // the end of the text.
        if (pixels == 0)
            pixels = record.start < n ? m_units[record.start].pixelSize : m_basePixels;
        // left > right means that no unit was measured and left still has its start value.
        if (!settings.alignByGeometry || left > right)
            left = 0.0f;
        record.left = left;
        record.width = std::max(right - left, 0.0f);
        const LineMetrics metrics = font.GetLineMetrics(pixels);
        // A quad stands on the baseline, so a tall one raises the ascent too: beside text with an
        // ascent of 16, a quad of 40 puts the baseline 40 below the line's top.
        record.height = std::max(metrics.lineHeight, quad);
        record.ascent = std::max(metrics.ascent, quad);
        widest = std::max(widest, record.width);
    }
    return widest;
}

// Three lines of 20 at a spacing of 1.5 get the offsets 0, 30 and 60 and a height of 80: the
// spacing after the last line is not counted.
float TextGenerator::StackLines(const TextGenerationSettings& settings)
{
    const float spacing = Finite(settings.lineSpacing);
    float y = 0.0f;
    for (LineRecord& record : m_lineRecords)
    {
        record.offset = y;
        y += static_cast<float>(record.height) * spacing;
    }
    return HeightOf(m_lineRecords.size());
}

// Needs the offsets set by StackLines; count may not exceed the number of lines.
float TextGenerator::HeightOf(std::size_t count) const
{
    if (count == 0)
        return 0.0f;
    const LineRecord& last = m_lineRecords[count - 1];
    return last.offset + static_cast<float>(last.height);
}

// The steps depend on each other in this order. They overwrite m_units and m_lineRecords, which
// therefore hold the latest call's layout, be it a best-fit trial or a preferred-size query.
float TextGenerator::Layout(Font& font, const TextGenerationSettings& settings, int baseSize, bool wrap,
                            float& height)
{
    BuildUnits(font, settings, baseSize);
    const float widest = BreakLines(font, settings, wrap);
    height = StackLines(settings);
    return widest;
}

// Searches by halves for the largest base size whose layout fits: between 10 and 40 it tries 25,
// then 33 if that fits or 17 if not. This presumes that nothing larger fits once a size fails.
// When no size fits, the least is returned.
int TextGenerator::BestFitSize(Font& font, const TextGenerationSettings& settings, bool wrap)
{
    const float boxWidth = Finite(settings.generationExtents.x * settings.scaleFactor);
    const float boxHeight = Finite(settings.generationExtents.y * settings.scaleFactor);
    const int least = std::clamp(settings.resizeTextMinSize, 1, Font::kMaxPixelSize);
    // With least as the lower bound, a maximum below the minimum gives a range of one size.
    const int largest = std::clamp(settings.resizeTextMaxSize, least, Font::kMaxPixelSize);
    int best = least;
    int low = least;
    int high = largest;
    while (low <= high)
    {
        const int size = low + (high - low) / 2;
        float height = 0.0f;
        const float width = Layout(font, settings, size, wrap, height);
        // Wrapped lines were already broken at the box's width, so the height alone decides for
        // them.
        if (height <= boxHeight + 0.001f && (wrap || width <= boxWidth + 0.001f))
        {
            best = size;
            low = size + 1;
        }
        else
            high = size - 1;
    }
    return best;
}

// Turns the latest layout into character, line and vertex records, with the pivot at (0, 0) and y
// pointing up. Lines and vertices are appended, so the caller clears them first.
void TextGenerator::Emit(Font& font, const TextGenerationSettings& settings)
{
    const float boxWidth = Finite(settings.generationExtents.x * settings.scaleFactor);
    const float boxHeight = Finite(settings.generationExtents.y * settings.scaleFactor);
    // A box of 100 by 40 with the pivot (0.5, 0.5) runs from x -50 to 50 and from y 20 down to
    // -20.
    const float boxLeft = -Finite(settings.pivot.x) * boxWidth;
    const float boxTop = (1.0f - Finite(settings.pivot.y)) * boxHeight;
    std::size_t kept = m_lineRecords.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate)
    {
        // Lines are kept whole, from the top: of three lines of 20 at spacing 1, a box of 50 keeps
        // two. A first line that is too tall leaves none.
        kept = 0;
        while (kept < m_lineRecords.size() && HeightOf(kept + 1) <= boxHeight + 0.001f)
            ++kept;
    }
    const float keptHeight = HeightOf(kept);
    const int anchor = std::clamp(static_cast<int>(settings.textAnchor), 0, 8);
    // Anchor 5, for example, is column 2 (right) and row 1 (middle).
    const int column = anchor % 3;
    const int row = anchor / 3;
    // Placed by the height of the kept lines alone, so lines cut off do not shift the rest. In the
    // middle row a block taller than the box sticks out equally above and below.
    const float blockTop = row == 0   ? boxTop
                           : row == 1 ? boxTop - (boxHeight - keptHeight) / 2.0f
                                      : boxTop - boxHeight + keptHeight;

    // Asks for the glyphs of the kept lines in one batch, ahead of the loop below that reads their
    // texture coordinates.
    if (font.Dynamic())
    {
        m_requests.clear();
        for (std::size_t l = 0; l < kept; ++l)
        {
            for (int k = m_lineRecords[l].start; k < m_lineRecords[l].end; ++k)
            {
                const Unit& unit = m_units[k];
                if (unit.kind == UnitKind::Glyph)
                    m_requests.push_back({unit.codePoint, unit.pixelSize, unit.style});
            }
        }
        font.RequestGlyphs(m_requests);
    }

    // Covers the units of cut-off lines too, while m_lines, m_visibleCharacters and m_verts take
    // in the kept lines only.
    m_characters.resize(m_units.size());
    m_visibleCharacters = 0;
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = maxX;
    CharacterInfo info;
    for (std::size_t l = 0; l < m_lineRecords.size(); ++l)
    {
        const LineRecord& line = m_lineRecords[l];
        // Taking off line.left brings the ink itself to the edge under alignByGeometry; otherwise
        // it is 0.
        const float lineLeft = (column == 0   ? boxLeft
                                : column == 1 ? boxLeft + (boxWidth - line.width) / 2.0f
                                              : boxLeft + boxWidth - line.width) -
                               line.left;
        const float top = blockTop - line.offset;
        const float baseline = top - static_cast<float>(line.ascent);
        const bool drawn = l < kept;
        if (drawn)
        {
            // The last value is the extra space the spacing adds: 10 for a line of 20 at 1.5,
            // negative below 1.
            m_lines.push_back({line.start, line.height, top,
                               static_cast<float>(line.height) * (Finite(settings.lineSpacing) - 1.0f)});
        }
        for (int k = line.start; k < line.end; ++k)
        {
            const Unit& unit = m_units[k];
            const float x = lineLeft + unit.x;
            m_characters[k] = {{x, top}, static_cast<float>(unit.advance)};
            if (!drawn)
                continue;
            // Counts tags and spaces as well, so it is not the number of glyphs drawn.
            ++m_visibleCharacters;
            float x0 = x;
            float x1 = x;
            float yTop = top;
            float yBottom = baseline;
            Vector2 uvLow;
            Vector2 uvHigh;
            // Line feeds and zero-width units get four vertices without width, while spaces,
            // carriage returns and tags get none. A vertex's place therefore does not follow from
            // its character's index.
            switch (unit.kind)
            {
            case UnitKind::Glyph:
                font.GetCharacterInfo(unit.codePoint, info, unit.pixelSize, unit.style);
                x0 = x + static_cast<float>(unit.box.minX);
                x1 = x + static_cast<float>(unit.box.maxX);
                yTop = baseline + static_cast<float>(unit.box.maxY);
                yBottom = baseline + static_cast<float>(unit.box.minY);
                uvLow = info.uvBottomLeft;
                uvHigh = info.uvTopRight;
                break;
            case UnitKind::Quad:
                x1 = x + static_cast<float>(unit.advance);
                yTop = baseline + static_cast<float>(unit.quadHeight);
                break;
            case UnitKind::NewLine:
            case UnitKind::ZeroWidth:
                break;
            default:
                continue;
            }
            // The corners go clockwise from the top left. uvLow is the bottom-left corner and
            // uvHigh the top-right, so the other two corners mix them.
            UIVertex vertex;
            vertex.color = unit.color;
            vertex.position = {x0, yTop, 0.0f};
            vertex.uv0 = {uvLow.x, uvHigh.y};
            m_verts.push_back(vertex);
            vertex.position = {x1, yTop, 0.0f};
            vertex.uv0 = uvHigh;
            m_verts.push_back(vertex);
            vertex.position = {x1, yBottom, 0.0f};
            vertex.uv0 = {uvHigh.x, uvLow.y};
            m_verts.push_back(vertex);
            vertex.position = {x0, yBottom, 0.0f};
            vertex.uv0 = uvLow;
            m_verts.push_back(vertex);
            minX = std::min(minX, x0);
            maxX = std::max(maxX, x1);
            minY = std::min(minY, yBottom);
            maxY = std::max(maxY, yTop);
        }
    }
    // Without vertices the bounds still hold their inverted start values, hence the empty Rect.
    m_rectExtents = m_verts.empty() ? Rect() : Rect::MinMaxRect(minX, minY, maxX, maxY);
}

// An equal text under equal settings returns the stored result, so an override error is not logged
// again, while a missing font fails the test and is reported at each call.
bool TextGenerator::PopulateWithErrors(std::string_view text, const TextGenerationSettings& settings,
                                       const Object* context)
{
    // A font destroyed since reads as none: lay out again.
    if (m_valid && settings.font.Get() != nullptr && m_lastText == text && m_lastSettings == settings)
        return m_lastResult;
    m_lastText.assign(text);
    m_lastSettings = settings;
    m_valid = true;
    ++m_populateCount;
    // Cleared before the font is looked up, so a failure leaves no records of the earlier text.
    m_characters.clear();
    m_lines.clear();
    m_verts.clear();
    m_visibleCharacters = 0;
    m_rectExtents = Rect();
    m_fontSizeUsedForBestFit = 0;

    TextGenerationSettings effective;
    Font* font = Prepare(settings, context, effective, true);
    m_lastResult = font != nullptr;
    if (font == nullptr)
        return false;
    Utf16Codec::FromUtf8(text, m_text);
    const bool wrap = effective.horizontalOverflow == HorizontalWrapMode::Wrap;
    int size = effective.fontSize == 0 ? font->FontSize() : effective.fontSize;
    if (effective.resizeTextForBestFit && font->Dynamic())
        size = BestFitSize(*font, effective, wrap);
    // Set with best fit off too; it is the base size before scaling.
    m_fontSizeUsedForBestFit = size;
    float height = 0.0f;
    // Needed after BestFitSize as well, since the last size it tried need not be the best one.
    Layout(*font, effective, size, wrap, height);
    Emit(*font, effective);
    return true;
}

// Measures without wrapping, so only line feeds break lines, and answers in pixels with the scale
// factor included. It overwrites the working text, units and lines but not the records of the last
// populate, which stay valid for reuse.
float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings)
{
    TextGenerationSettings effective;
    Font* font = Prepare(settings, nullptr, effective, false);
    if (font == nullptr)
        return 0.0f;
    Utf16Codec::FromUtf8(text, m_text);
    float height = 0.0f;
    return Layout(*font, effective, effective.fontSize == 0 ? font->FontSize() : effective.fontSize, false,
                  height);
}

// Wraps at the extents' width when the settings say so. Like the width query it uses the plain
// font size, even when best fit is on.
float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings)
{
    TextGenerationSettings effective;
    Font* font = Prepare(settings, nullptr, effective, false);
    if (font == nullptr)
        return 0.0f;
    Utf16Codec::FromUtf8(text, m_text);
    float height = 0.0f;
    Layout(*font, effective, effective.fontSize == 0 ? font->FontSize() : effective.fontSize,
           effective.horizontalOverflow == HorizontalWrapMode::Wrap, height);
    return height;
}

} // namespace Ostrel
