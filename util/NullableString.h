// The host's nullable text: null, or a shared immutable UTF-8 string.
//
// Used wherever a null text must be told from an empty one and wherever a
// text is interned: an interned text is one shared string object, so "the
// same text" is pointer equality (`a == b` on two KTString values), while
// equal contents are `*a == *b`. Plain std::string is used everywhere else.
#pragma once

#include <memory>
#include <string>
#include <string_view>

using KTString = std::shared_ptr<const std::string>;

// A new text object holding a copy of `text`.
inline KTString MakeKTString(std::string_view text)
{
    return std::make_shared<const std::string>(text);
}

// The text's characters; empty for a null text.
inline std::string TextOrEmpty(const KTString& text)
{
    return text ? *text : std::string();
}

// The one shared empty text, for readers that return "the empty text".
inline const KTString& EmptyKTString()
{
    static const KTString s_Empty = std::make_shared<const std::string>();
    return s_Empty;
}
