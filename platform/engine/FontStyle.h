// The text enumerations of the engine, with the values of the Lua enum
// tables: font style, text anchor and the two wrap modes.
#pragma once

namespace Ostrel
{

enum class FontStyle : int
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

constexpr bool IsBold(FontStyle style)
{
    return style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
}

constexpr bool IsItalic(FontStyle style)
{
    return style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
}

constexpr FontStyle MakeFontStyle(bool bold, bool italic)
{
    return static_cast<FontStyle>((bold ? 1 : 0) | (italic ? 2 : 0));
}

enum class TextAnchor : int
{
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    Middle = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

enum class HorizontalWrapMode : int
{
    Wrap = 0,
    Overflow = 1,
};

enum class VerticalWrapMode : int
{
    Truncate = 0,
    Overflow = 1,
};

} // namespace Ostrel
