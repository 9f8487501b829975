// RichText::Substring: a view of part of a text that the rich-text parser
// hands out instead of copies, so that cutting a text into spans allocates
// nothing. The view does not own its text: the viewed string must outlive it.
// Positions count UTF-8 bytes. It lives in a namespace of its own because the
// pattern library has a view type of the same name.
#pragma once

#include "util/NullableString.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace RichText
{

class Substring
{
public:
    // No text at all (HasValue is false), as a default record holds.
    Substring() = default;
    // Throws std::out_of_range "invalid range" when begin < 0, length < 0 or
    // begin + length runs past the end of the string.
    Substring(const std::string& wholeString, std::ptrdiff_t begin, std::ptrdiff_t length)
        : m_wholeString(&wholeString), m_begin(begin), m_length(length)
    {
        // A std::string never holds more than PTRDIFF_MAX bytes, so the
        // subtraction cannot overflow.
        const auto size = static_cast<std::ptrdiff_t>(wholeString.size());
        if (begin < 0 || length < 0 || begin > size || length > size - begin)
            ThrowInvalidRange();
    }
    // The whole string.
    explicit Substring(const std::string& wholeString)
        : m_wholeString(&wholeString), m_begin(0), m_length(static_cast<std::ptrdiff_t>(wholeString.size()))
    {
    }
    // A view must not outlive its text: temporaries are refused.
    Substring(const std::string&&, std::ptrdiff_t, std::ptrdiff_t) = delete;
    explicit Substring(const std::string&&) = delete;

    // A view of length 0 on the empty string.
    static const Substring& Empty()
    {
        static const std::string s_emptyString;
        static const Substring s_empty(s_emptyString);
        return s_empty;
    }

    const std::string* WholeString() const { return m_wholeString; }
    std::ptrdiff_t Begin() const { return m_begin; }
    std::ptrdiff_t Length() const { return m_length; }
    std::ptrdiff_t End() const { return m_begin + m_length; }

    // The viewed characters as a new string (empty without a text).
    std::string Value() const { return std::string(View()); }
    std::string ToString() const { return Value(); }
    // The viewed characters in place.
    std::string_view View() const
    {
        if (m_wholeString == nullptr)
            return {};
        return std::string_view(m_wholeString->data() + m_begin, static_cast<std::size_t>(m_length));
    }

    bool HasValue() const { return m_wholeString != nullptr; }
    // Null without a text, else the viewed characters.
    KTString NullableValue() const;

    // The byte at begin + index; throws std::out_of_range "invalid range"
    // outside the view.
    char At(std::ptrdiff_t index) const;

    // Same length and the same characters.
    bool Equals(std::string_view other) const { return View() == other; }
    bool Equals(const Substring& other) const { return View() == other.View(); }

    void AppendToStringBuilder(std::string& sb) const { sb.append(View()); }

private:
    [[noreturn]] static void ThrowInvalidRange();

    const std::string* m_wholeString = nullptr;
    std::ptrdiff_t m_begin = 0;
    std::ptrdiff_t m_length = 0;
};

} // namespace RichText
