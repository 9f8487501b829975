// RichTextHelper: cuts a rich text into styled spans for the line breaker:
// runs of visible text with the bold, italic and size state that applies to
// them, markup that is copied through unchanged, and inline quads. It knows
// the tags b, i, size, color and quad (lower case only) as open, close and
// solo tags, and backslash escapes; tags that do not pair up stay visible
// text. Spans are views into the parsed string, which must outlive them, and
// the working lists are pooled, so a warm parse allocates nothing beyond the
// growth of the caller's list. Main thread only: the pools are unlocked.
#pragma once

#include "ui/RichTextRecords.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class RichTextHelper
{
public:
    // Appends the spans of richText in text order. The text before any tag
    // has the default style and no size (-1).
    static void ParseRichText(const std::string& richText, bool defaultBold, bool defaultItalic,
                              std::vector<RichTextSpanInfo>& outlist);
    // Appends the text pieces and tags of richText in text order: a tag that
    // never closes, an unknown name and a size that is not all digits stay
    // text; "\n" and "\t" give a new line and a tab, a backslash before any
    // other character gives that character, one at the very end stays.
    static void ExtractRichTextSpans(const std::string& richText, std::vector<RichTextTagInfo>& outlist);
    // Spans view the text: temporaries are refused.
    static void ParseRichText(const std::string&&, bool, bool, std::vector<RichTextSpanInfo>&) = delete;
    static void ExtractRichTextSpans(const std::string&&, std::vector<RichTextTagInfo>&) = delete;

    static TagType TagNameToTagType(std::string_view tagName);

    // The style that the tags of tagList named by affectiveTags, in order,
    // give: bold and italic set their flag; a size tag sets its parameter
    // (0 without one, -1 when it does not parse as a 32-bit integer).
    static void CalculateTextStyle(const std::vector<TagStackItem>& tagList,
                                   const std::vector<std::size_t>& affectiveTags, bool defaultBold,
                                   bool defaultItalic, bool& isBold, bool& isItalic, int& size);

    // Whether "<" or ">" occurs.
    static bool IsRichTextHasControlChar(std::string_view richText);
    // The text with its backslash escapes resolved ("\n" new line, "\t" tab,
    // a backslash before any other character gives that character, one at
    // the end stays).
    static std::string EscapeRichTextWithoutControlChar(const std::string& richText);

private:
    static inline const std::array<char, 2> s_richTextControlChars = {'<', '>'};
    static inline std::string s_ParseRichTextWithoutControlChar_StringBuilder_Buffer;
    static inline std::vector<std::vector<TagStackItem>> s_tagListPool;
    static inline std::vector<std::vector<std::size_t>> s_tagStackPool;
    static inline std::vector<std::vector<std::size_t>> s_affectiveTagsPool;
};
