// Strict decimal parsing: the whole text must be the number.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// The number the whole text spells (std::from_chars syntax: no blanks, no
// "+"); nothing for an empty text, other characters or a value out of range.
template <class Number> std::optional<Number> ParseWholeNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
