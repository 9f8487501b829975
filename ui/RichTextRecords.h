// The records and enumerations of the rich-text parser (RichTextHelper): the
// tags it knows, the text pieces and tags it cuts a text into, the pairing
// stack's entries and the styled spans it hands to the line breaker. Every
// text in them is a view into the parsed string.
#pragma once

#include "ui/RichTextSubstring.h"

enum class TagType
{
    None = 0,
    Bold = 1,
    Italic = 2,
    Size = 3,
    Color = 4,
    Quad = 5,
};

enum class TagStyle
{
    None = 0,
    Open = 1,
    Close = 2,
    Solo = 3,
};

enum class ExtractRichTextTagState
{
    Normal = 0,
    Escape = 1,
    TagOpen = 2,
    TagName = 3,
    TagParam = 4,
};

enum class RichTextCharType
{
    Text = 0,
    Quad = 1,
};

// A piece of text (type and style None) or a whole tag with its brackets.
struct RichTextTagInfo
{
    RichTextTagInfo() = default;
    // Without a parameter: tagParam is the empty view.
    RichTextTagInfo(RichText::Substring content, TagType tagType, TagStyle tagStyle)
        : content(content), tagType(tagType), tagStyle(tagStyle)
    {
    }
    RichTextTagInfo(RichText::Substring content, TagType tagType, TagStyle tagStyle,
                    RichText::Substring tagParam)
        : content(content), tagType(tagType), tagStyle(tagStyle), tagParam(tagParam)
    {
    }

    RichText::Substring content;
    TagType tagType = TagType::None;
    TagStyle tagStyle = TagStyle::None;
    // What follows the tag name up to the closing bracket.
    RichText::Substring tagParam = RichText::Substring::Empty();
};

// An entry of the tag list that pairing works on; a tag that pairs with
// nothing is marked invalid and shows as text.
struct TagStackItem
{
    TagStackItem() = default;
    explicit TagStackItem(const RichTextTagInfo& tagInfo) : isValid(true), tagInfo(tagInfo) {}

    TagStackItem setAsInvalid() const
    {
        TagStackItem copy = *this;
        copy.isValid = false;
        return copy;
    }

    bool isValid = false;
    RichTextTagInfo tagInfo;
};

// One span of a parsed rich text: visible text with its style, markup that
// is copied through unchanged (invisible), or an inline quad.
struct RichTextSpanInfo
{
    static RichTextSpanInfo MakeTextSpan(RichText::Substring text, bool isVisible, bool isBold, bool isItalic,
                                         int size)
    {
        RichTextSpanInfo span;
        span.charType = RichTextCharType::Text;
        span.text = text;
        span.isVisible = isVisible;
        span.isBold = isBold;
        span.isItalic = isItalic;
        span.size = size;
        return span;
    }

    static RichTextSpanInfo MakeQuadSpan(RichText::Substring text, int quadSize, float quadWidth)
    {
        RichTextSpanInfo span;
        span.charType = RichTextCharType::Quad;
        span.text = text;
        span.quadSize = quadSize;
        span.quadWidth = quadWidth;
        return span;
    }

    RichTextCharType charType = RichTextCharType::Text;
    RichText::Substring text;
    bool isVisible = false;
    bool isBold = false;
    bool isItalic = false;
    // The size tag's value; -1 when no size tag applies.
    int size = 0;
    // Quads: the height in font units and the width as a multiple of it.
    int quadSize = 0;
    float quadWidth = 0.0f;
};
