// Substring: a range of a subject text, referring to the subject without
// copying it (the subject must outlive the range).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace peg
{

class Substring
{
public:
    // A range without a whole string (HasValue is false).
    Substring() = default;
    // Fails with PatternImplementException "invalid range" unless
    // 0 <= begin, 0 <= length and begin + length <= whole.size().
    Substring(std::u16string_view whole, int begin, int length);

    std::u16string_view WholeString() const { return m_wholeString; }
    int Begin() const { return m_begin; }
    int End() const { return m_begin + m_length; }
    int Length() const { return m_length; }
    std::u16string Value() const { return std::u16string(View()); }
    std::u16string_view View() const { return m_wholeString.substr(m_begin, m_length); }
    bool HasValue() const { return m_wholeString.data() != nullptr; }
    std::optional<std::u16string> NullableValue() const;
    // The code unit at Begin() + index; PatternException when index is
    // outside the range.
    char16_t At(int index) const;
    bool Equals(const Substring& other) const { return View() == other.View(); }
    std::u16string ToString() const { return Value(); }

private:
    std::u16string_view m_wholeString;
    int m_begin = 0;
    int m_length = 0;
};

} // namespace peg
