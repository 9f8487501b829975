// Fuzz target for the rich-text parser (rich text arrives in chat): any bytes
// cut into spans that cover the text in order. Between two spans only the
// backslash of an escape and solo tags other than quads, which give no span,
// may be left out; escapes of a new line or a tab view a string of their
// own. A second, warm parse gives the same spans.
#include "platform/base/Utf8Codec.h"
#include "ui/RichTextHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The length of the solo tag of a known type other than quad at the start of
// `text`, or 0: "<", the name, a space or "=", a parameter with no "<" or ">"
// (digits only for size), "/>".
std::size_t SoloTagLength(std::string_view text)
{
    for (std::string_view name : {"b", "i", "size", "color"})
    {
        if (text.size() < name.size() + 2 || text[0] != '<' || text.substr(1, name.size()) != name)
            continue;
        std::size_t pos = 1 + name.size();
        if (text[pos] != ' ' && text[pos] != '=')
            continue;
        for (++pos; pos < text.size(); ++pos)
        {
            const char c = text[pos];
            if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '>')
                return pos + 2;
            if (c == '<' || c == '>' || (name == "size" && (c < '0' || c > '9')))
                break;
        }
    }
    return 0;
}

// The gap with its leading solo tags taken off.
std::string_view SkipSoloTags(std::string_view gap)
{
    while (std::size_t length = SoloTagLength(gap))
        gap.remove_prefix(length);
    return gap;
}

void CheckCoverage(const std::string& text, const std::vector<RichTextSpanInfo>& spans)
{
    const std::string_view whole(text);
    std::size_t cursor = 0;
    for (const RichTextSpanInfo& span : spans)
    {
        Check(span.text.Length() > 0);
        if (span.text.WholeString() != &text)
        {
            // An escaped new line or tab: a backslash and "n" or "t".
            const std::string_view gap = SkipSoloTags(whole.substr(cursor));
            cursor = text.size() - gap.size();
            Check(span.isVisible && span.charType == RichTextCharType::Text);
            Check(span.text.Equals("\n") || span.text.Equals("\t"));
            Check(gap.size() >= 2 && gap[0] == '\\' && gap[1] == (span.text.Equals("\n") ? 'n' : 't'));
            cursor += 2;
            continue;
        }
        const auto begin = static_cast<std::size_t>(span.text.Begin());
        Check(begin >= cursor);
        const std::string_view gap = SkipSoloTags(whole.substr(cursor, begin - cursor));
        if (!gap.empty())
        {
            // The backslash before an escaped character, which is the span.
            Check(gap == "\\");
            Check(static_cast<std::size_t>(span.text.Length()) == Utf8Codec::Scan(whole, begin).length);
        }
        cursor = static_cast<std::size_t>(span.text.End());
        const std::string_view content = span.text.View();
        if (span.charType == RichTextCharType::Quad)
            Check(content.substr(0, 5) == "<quad" && (content[5] == ' ' || content[5] == '=') &&
                  content.substr(content.size() - 2) == "/>");
        else if (!span.isVisible)
            Check(content.front() == '<' && content.back() == '>' && !span.isBold && !span.isItalic);
        if (span.charType == RichTextCharType::Text)
            Check(span.size >= -1);
    }
    Check(SkipSoloTags(whole.substr(cursor)).empty());
}

bool SameSpans(const std::vector<RichTextSpanInfo>& a, const std::vector<RichTextSpanInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const RichTextSpanInfo& x = a[i];
        const RichTextSpanInfo& y = b[i];
        if (x.charType != y.charType || x.text.WholeString() != y.text.WholeString() ||
            x.text.Begin() != y.text.Begin() || x.text.Length() != y.text.Length() ||
            x.isVisible != y.isVisible || x.isBold != y.isBold || x.isItalic != y.isItalic ||
            x.size != y.size || x.quadSize != y.quadSize || !(x.quadWidth == y.quadWidth))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool defaultBold = (data[0] & 1) != 0;
    const bool defaultItalic = (data[0] & 2) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<RichTextSpanInfo> spans;
    RichTextHelper::ParseRichText(text, defaultBold, defaultItalic, spans);
    CheckCoverage(text, spans);
    std::vector<RichTextSpanInfo> again;
    RichTextHelper::ParseRichText(text, defaultBold, defaultItalic, again);
    Check(SameSpans(spans, again));
    Check(RichTextHelper::IsRichTextHasControlChar(text) == (text.find_first_of("<>") != std::string::npos));
    return 0;
}
