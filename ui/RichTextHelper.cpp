// RichTextHelper: the tag state machine, the pairing of open and close tags,
// the styles in effect and the quads' values.
#include "ui/RichTextHelper.h"

#include "platform/base/Utf8Codec.h"
#include "util/WholeNumber.h"

#include <cmath>
#include <cstring>
#include <utility>

using RichText::Substring;

namespace
{

// A list from a pool, or a new one.
template <class T> std::vector<T> TakeList(std::vector<std::vector<T>>& pool)
{
    if (pool.empty())
        return {};
    std::vector<T> list = std::move(pool.back());
    pool.pop_back();
    return list;
}

template <class T> void ReturnList(std::vector<std::vector<T>>& pool, std::vector<T>& list)
{
    list.clear();
    pool.push_back(std::move(list));
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The views that escapes give.
const std::string& NewLineText()
{
    static const std::string s_text = "\n";
    return s_text;
}

const std::string& TabText()
{
    static const std::string s_text = "\t";
    return s_text;
}

// Finds one key forward in a text for searches whose start never moves back,
// remembering the last answer: the quads of a text all search the text
// beyond their own tag, and this keeps that linear in the text's length.
class ForwardFind
{
public:
    ForwardFind(std::string_view text, std::string_view key) : m_text(text), m_key(key) {}

    std::size_t Find(std::size_t from)
    {
        if (m_searched && from >= m_from && (m_found == std::string_view::npos || m_found >= from))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = m_text.find(m_key, from);
        return m_found;
    }

private:
    std::string_view m_text;
    std::string_view m_key;
    bool m_searched = false;
    std::size_t m_from = 0;
    std::size_t m_found = std::string_view::npos;
};

// One quad value: after the key, up to the next space.
class QuadValueFind
{
public:
    QuadValueFind(std::string_view text, std::string_view key)
        : m_text(text), m_keyLength(key.size()), m_key(text, key), m_space(text, " ")
    {
    }

    // The value at or after `from`; empty when the key is missing or no
    // space follows the value.
    std::string_view Find(std::size_t from)
    {
        const std::size_t key = m_key.Find(from);
        if (key == std::string_view::npos)
            return {};
        const std::size_t start = key + m_keyLength;
        const std::size_t space = m_space.Find(start);
        if (space == std::string_view::npos)
            return {};
        return m_text.substr(start, space - start);
    }

private:
    std::string_view m_text;
    std::size_t m_keyLength;
    ForwardFind m_key;
    ForwardFind m_space;
};

// The next "<" or backslash at or after `from`, or the end, for starts that
// never move back; each of the two is searched once per occurrence.
class SpecialCharFind
{
public:
    explicit SpecialCharFind(std::string_view text)
        : m_text(text), m_lt(Search(0, '<')), m_backslash(Search(0, '\\'))
    {
    }

    std::size_t Next(std::size_t from)
    {
        if (m_lt < from)
            m_lt = Search(from, '<');
        if (m_backslash < from)
            m_backslash = Search(from, '\\');
        return m_lt < m_backslash ? m_lt : m_backslash;
    }

private:
    std::size_t Search(std::size_t from, char c) const
    {
        const void* hit = std::memchr(m_text.data() + from, c, m_text.size() - from);
        if (hit == nullptr)
            return m_text.size();
        return static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data());
    }

    std::string_view m_text;
    // Positions found so far; each is valid while it lies at or after the
    // start (the end when there is none).
    std::size_t m_lt;
    std::size_t m_backslash;
};

// What one tag adds to a style: bold and italic set their flag; a size sets
// its parameter, 0 without one.
[[gnu::always_inline]] inline void ApplyTag(const RichTextTagInfo& info, bool& isBold, bool& isItalic,
                                            int& size)
{
    switch (info.tagType)
    {
    case TagType::Bold:
        isBold = true;
        break;
    case TagType::Italic:
        isItalic = true;
        break;
    case TagType::Size:
        // A value beyond 32 bits does not parse.
        size = 0;
        if (info.tagParam.Length() != 0)
            size = ParseWholeNumber<int>(info.tagParam.View()).value_or(-1);
        break;
    default:
        break;
    }
}

// The style that the tags named by affectiveTags give, in order.
void StyleOfTags(const std::vector<TagStackItem>& tagList, const std::vector<std::size_t>& affectiveTags,
                 bool defaultBold, bool defaultItalic, bool& isBold, bool& isItalic, int& size)
{
    isBold = defaultBold;
    isItalic = defaultItalic;
    size = -1;
    for (std::size_t index : affectiveTags)
        ApplyTag(tagList[index].tagInfo, isBold, isItalic, size);
}

// The tag type of a name; inline here for the state machine. The names
// are told apart by length and then compared whole, without a jump table:
// tags come in no order a branch predictor could learn.
[[gnu::always_inline]] inline TagType TypeOfTagName(std::string_view tagName)
{
    switch (tagName.size())
    {
    case 1:
    {
        const char c = tagName[0];
        const TagType italic = c == 'i' ? TagType::Italic : TagType::None;
        return c == 'b' ? TagType::Bold : italic;
    }
    case 4:
    {
        const TagType quad = tagName == "quad" ? TagType::Quad : TagType::None;
        return tagName == "size" ? TagType::Size : quad;
    }
    case 5:
        return tagName == "color" ? TagType::Color : TagType::None;
    default:
        return TagType::None;
    }
}

// The tag state machine: hands each text piece to sink.Text(content) and
// each tag to sink.Tag(content, type, style, parameter), in text order, so
// that parsing can pair the tags while it cuts the text. The states of
// ExtractRichTextTagState are written out as straight code from each "<"
// on, which keeps the branches predictable: Normal skips to the next "<"
// or backslash, Escape takes the character after a backslash, and a tag
// attempt runs through TagOpen, TagName and TagParam in turn. Everything it
// calls is inlined (the list appends stay out of line otherwise).
template <class Sink> [[gnu::flatten]] void ExtractPieces(const std::string& richText, Sink& sink)
{
    const std::string_view text(richText);
    const std::size_t end = text.size();
    SpecialCharFind special(text);
    std::size_t begin = 0; // start of the text not yet emitted
    const Substring& emptyParam = Substring::Empty();

    // Inlined by force: the compiler keeps these out of line otherwise, and
    // they run for every piece.
    auto view = [&](std::size_t from, std::size_t to) __attribute__((always_inline))
    {
        return Substring(richText, static_cast<std::ptrdiff_t>(from), static_cast<std::ptrdiff_t>(to - from));
    };
    auto emitText = [&](std::size_t from, std::size_t to) __attribute__((always_inline))
    {
        if (from != to)
            sink.Text(view(from, to));
    };
    // The tag from tagStart up to tagEnd (past its ">").
    auto emitTag = [&](std::size_t tagStart, std::size_t tagEnd, TagType type, TagStyle style,
                       const Substring& param) __attribute__((always_inline))
    {
        emitText(begin, tagStart);
        sink.Tag(view(tagStart, tagEnd), type, style, param);
        begin = tagEnd;
    };

    // Normal: pos is where reading goes on.
    std::size_t pos = 0;
    while (pos < end)
    {
        pos = special.Next(pos);
        if (pos == end)
            break;
        if (text[pos] == '\\')
        {
            // Escape: the character after the backslash; one at the very end
            // stays text.
            emitText(begin, pos);
            begin = pos;
            if (++pos == end)
                break;
            const char c = text[pos];
            if (c == 'n' || c == 't')
            {
                sink.Text(Substring(c == 'n' ? NewLineText() : TabText()));
                ++pos;
            }
            else
            {
                // The whole character, not just its first byte.
                const std::size_t length = Utf8Codec::Scan(text, pos).length;
                emitText(pos, pos + length);
                pos += length;
            }
            begin = pos;
            continue;
        }

        // TagOpen: a "/" or a lower-case letter starts a name; any other
        // character is read again as text.
        const std::size_t tagStart = pos;
        if (++pos == end)
            break;
        const bool isClose = text[pos] == '/';
        if (!isClose && !IsLower(text[pos]))
            continue;
        const std::size_t nameStart = isClose ? pos + 1 : pos;
        ++pos;

        // TagName: lower-case letters up to a space, "=" or ">"; any other
        // character is read again as text.
        while (pos < end && IsLower(text[pos]))
            ++pos;
        if (pos == end)
            break;
        const char afterName = text[pos];
        if (afterName == '>')
        {
            const TagType type = TypeOfTagName(text.substr(nameStart, pos - nameStart));
            ++pos;
            if (type != TagType::None)
                emitTag(tagStart, pos, type, isClose ? TagStyle::Close : TagStyle::Open, emptyParam);
            continue;
        }
        if (afterName != ' ' && afterName != '=')
            continue;
        // A close tag takes no parameter.
        const TagType type = isClose ? TagType::None : TypeOfTagName(text.substr(nameStart, pos - nameStart));
        ++pos;
        if (type == TagType::None)
            continue;

        // TagParam: up to "/>" or ">"; a size takes digits only, and
        // anything else leaves the tag as text.
        const std::size_t paramStart = pos;
        while (true)
        {
            while (pos < end && text[pos] != '<' && text[pos] != '>' && text[pos] != '/' &&
                   (type != TagType::Size || IsDigit(text[pos])))
                ++pos;
            if (pos == end || text[pos] == '<')
                break; // a "<" is read again: a new tag may start
            if (text[pos] == '/' && pos + 1 < end && text[pos + 1] == '>')
            {
                emitTag(tagStart, pos + 2, type, TagStyle::Solo, view(paramStart, pos));
                pos += 2;
                break;
            }
            if (text[pos] == '>')
            {
                emitTag(tagStart, pos + 1, type, TagStyle::Open, view(paramStart, pos));
                ++pos;
                break;
            }
            // A "/" without ">": part of the parameter, but no digit; the
            // character that ends a size attempt is not read again.
            ++pos;
            if (type == TagType::Size)
                break;
        }
    }
    emitText(begin, end);
}

// Collects the pieces as they are.
struct TagInfoSink
{
    std::vector<RichTextTagInfo>& outlist;

    void Text(const Substring& content) { outlist.emplace_back(content, TagType::None, TagStyle::None); }
    void Tag(const Substring& content, TagType type, TagStyle style, const Substring& param)
    {
        outlist.emplace_back(content, type, style, param);
    }
};

// Writes the spans of the items of a tag list as they come, keeping the
// style of the affective tags as it grows: an open tag adds its own to the
// style before it, and a close tag goes back to the style saved when its
// open tag came. Deeper nesting than the saved styles reach is worked out
// from the affective tags again.
class SpanWriter
{
public:
    SpanWriter(const std::string& richText, bool defaultBold, bool defaultItalic,
               std::vector<RichTextSpanInfo>& outlist)
        : m_defaultBold(defaultBold), m_defaultItalic(defaultItalic), m_style{defaultBold, defaultItalic, -1},
          m_quadSizeFind(richText, "size="), m_quadWidthFind(richText, "width="), m_outlist(outlist)
    {
    }

    // Plain text and tags that pair with nothing.
    void Visible(const Substring& content)
    {
        m_outlist.push_back(
            RichTextSpanInfo::MakeTextSpan(content, true, m_style.isBold, m_style.isItalic, m_style.size));
    }

    // A valid open tag, whose index the affective list has just gained at
    // depth (its new length).
    void Open(const RichTextTagInfo& info, std::size_t depth)
    {
        if (depth <= SavedStyles)
            m_saved[depth - 1] = m_style;
        ApplyTag(info, m_style.isBold, m_style.isItalic, m_style.size);
        Markup(info.content);
    }

    // A valid close tag, whose open tag affectiveTags has just lost.
    void Close(const RichTextTagInfo& info, const std::vector<TagStackItem>& tagList,
               const std::vector<std::size_t>& affectiveTags)
    {
        if (affectiveTags.size() < SavedStyles)
            m_style = m_saved[affectiveTags.size()];
        else
            StyleOfTags(tagList, affectiveTags, m_defaultBold, m_defaultItalic, m_style.isBold,
                        m_style.isItalic, m_style.size);
        Markup(info.content);
    }

    // A valid solo tag: quads give a span, the others nothing.
    void Solo(const RichTextTagInfo& info)
    {
        if (info.tagType != TagType::Quad)
            return;
        // The values are searched from the parameter on, beyond the tag
        // itself: each must be followed by a space.
        const auto from = static_cast<std::size_t>(info.tagParam.Begin());
        const int quadSize = ParseWholeNumber<int>(m_quadSizeFind.Find(from)).value_or(0);
        float quadWidth = ParseWholeNumber<float>(m_quadWidthFind.Find(from)).value_or(0.0f);
        if (!std::isfinite(quadWidth))
            quadWidth = 0.0f;
        m_outlist.push_back(RichTextSpanInfo::MakeQuadSpan(info.content, quadSize, quadWidth));
    }

private:
    struct Style
    {
        bool isBold;
        bool isItalic;
        int size;
    };
    static constexpr std::size_t SavedStyles = 32;

    void Markup(const Substring& content)
    {
        m_outlist.push_back(RichTextSpanInfo::MakeTextSpan(content, false, false, false, m_style.size));
    }

    bool m_defaultBold;
    bool m_defaultItalic;
    Style m_style;
    // The style before the affective tag at each depth.
    std::array<Style, SavedStyles> m_saved;
    QuadValueFind m_quadSizeFind;
    QuadValueFind m_quadWidthFind;
    std::vector<RichTextSpanInfo>& m_outlist;
};

// Collects the pieces into the tag list and pairs the tags on the way: a
// close tag closes the innermost open tag when that has its type; a close
// tag that pairs with nothing is marked invalid at once. It writes the
// spans at the same time as though every open tag will be closed: the
// pairing stack then is the affective list, and the spans stand when the
// stack ends empty.
class PairingSink
{
public:
    PairingSink(std::vector<TagStackItem>& tagList, std::vector<std::size_t>& stack, SpanWriter& spans)
        : m_tagList(tagList), m_stack(stack), m_spans(spans)
    {
    }

    [[gnu::always_inline]] void Text(const Substring& content)
    {
        m_tagList.emplace_back(RichTextTagInfo(content, TagType::None, TagStyle::None));
        m_spans.Visible(content);
    }

    [[gnu::always_inline]] void Tag(const Substring& content, TagType type, TagStyle style,
                                    const Substring& param)
    {
        const std::size_t index = m_tagList.size();
        TagStackItem& item = m_tagList.emplace_back(RichTextTagInfo(content, type, style, param));
        switch (style)
        {
        case TagStyle::Open:
            m_stack.push_back(index);
            m_spans.Open(item.tagInfo, m_stack.size());
            break;
        case TagStyle::Close:
            if (!m_stack.empty() && m_tagList[m_stack.back()].tagInfo.tagType == type)
            {
                m_stack.pop_back();
                m_spans.Close(item.tagInfo, m_tagList, m_stack);
            }
            else
            {
                item = item.setAsInvalid();
                m_spans.Visible(content);
            }
            break;
        case TagStyle::Solo:
            m_spans.Solo(item.tagInfo);
            break;
        case TagStyle::None:
            break;
        }
    }

private:
    std::vector<TagStackItem>& m_tagList;
    std::vector<std::size_t>& m_stack;
    SpanWriter& m_spans;
};

} // namespace

void RichTextHelper::ExtractRichTextSpans(const std::string& richText, std::vector<RichTextTagInfo>& outlist)
{
    TagInfoSink sink{outlist};
    ExtractPieces(richText, sink);
}

void RichTextHelper::ParseRichText(const std::string& richText, bool defaultBold, bool defaultItalic,
                                   std::vector<RichTextSpanInfo>& outlist)
{
    std::vector<TagStackItem> tagList = TakeList(s_tagListPool);
    std::vector<std::size_t> stack = TakeList(s_tagStackPool);
    std::vector<std::size_t> affectiveTags = TakeList(s_affectiveTagsPool);
    tagList.clear();

    const std::size_t firstSpan = outlist.size();
    {
        SpanWriter spans(richText, defaultBold, defaultItalic, outlist);
        PairingSink sink(tagList, stack, spans);
        ExtractPieces(richText, sink);
    }
    if (!stack.empty())
    {
        // Open tags that never closed are text after all: the spans are
        // written again from the tag list, with only the tags that pair
        // affecting the style.
        for (std::size_t index : stack)
            tagList[index] = tagList[index].setAsInvalid();
        outlist.resize(firstSpan);
        SpanWriter spans(richText, defaultBold, defaultItalic, outlist);
        for (std::size_t index = 0; index < tagList.size(); ++index)
        {
            const TagStackItem& item = tagList[index];
            const RichTextTagInfo& info = item.tagInfo;
            if (!item.isValid || info.tagType == TagType::None)
            {
                spans.Visible(info.content);
                continue;
            }
            switch (info.tagStyle)
            {
            case TagStyle::Open:
                affectiveTags.push_back(index);
                spans.Open(info, affectiveTags.size());
                break;
            case TagStyle::Close:
                // A valid close tag always has its open tag here.
                if (!affectiveTags.empty())
                    affectiveTags.pop_back();
                spans.Close(info, tagList, affectiveTags);
                break;
            case TagStyle::Solo:
                spans.Solo(info);
                break;
            case TagStyle::None:
                break;
            }
        }
    }

    ReturnList(s_tagListPool, tagList);
    ReturnList(s_tagStackPool, stack);
    ReturnList(s_affectiveTagsPool, affectiveTags);
}

TagType RichTextHelper::TagNameToTagType(std::string_view tagName)
{
    return TypeOfTagName(tagName);
}

void RichTextHelper::CalculateTextStyle(const std::vector<TagStackItem>& tagList,
                                        const std::vector<std::size_t>& affectiveTags, bool defaultBold,
                                        bool defaultItalic, bool& isBold, bool& isItalic, int& size)
{
    StyleOfTags(tagList, affectiveTags, defaultBold, defaultItalic, isBold, isItalic, size);
}

bool RichTextHelper::IsRichTextHasControlChar(std::string_view richText)
{
    return richText.find_first_of(std::string_view(s_richTextControlChars.data(),
                                                   s_richTextControlChars.size())) != std::string_view::npos;
}

std::string RichTextHelper::EscapeRichTextWithoutControlChar(const std::string& richText)
{
    if (richText.find('\\') == std::string::npos)
        return richText;
    std::string& sb = s_ParseRichTextWithoutControlChar_StringBuilder_Buffer;
    sb.clear();
    for (std::size_t pos = 0; pos < richText.size(); ++pos)
    {
        const char c = richText[pos];
        if (c != '\\' || pos + 1 == richText.size())
        {
            sb.push_back(c);
            continue;
        }
        const char next = richText[++pos];
        sb.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
    }
    return sb;
}
