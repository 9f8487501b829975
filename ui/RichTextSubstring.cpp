// RichText::Substring: range checks and the views' characters.
#include "ui/RichTextSubstring.h"

#include <stdexcept>

namespace RichText
{

const Substring& Substring::Empty()
{
    static const std::string s_emptyString;
    static const Substring s_empty(s_emptyString);
    return s_empty;
}

Substring::Substring(const std::string& wholeString, std::ptrdiff_t begin, std::ptrdiff_t length)
    : m_wholeString(&wholeString), m_begin(begin), m_length(length)
{
    // A std::string never holds more than PTRDIFF_MAX bytes, so the
    // subtraction cannot overflow.
    const auto size = static_cast<std::ptrdiff_t>(wholeString.size());
    if (begin < 0 || length < 0 || begin > size || length > size - begin)
        throw std::out_of_range("invalid range");
}

Substring::Substring(const std::string& wholeString)
    : m_wholeString(&wholeString), m_begin(0), m_length(static_cast<std::ptrdiff_t>(wholeString.size()))
{
}

std::string_view Substring::View() const
{
    if (m_wholeString == nullptr)
        return {};
    return std::string_view(*m_wholeString)
        .substr(static_cast<std::size_t>(m_begin), static_cast<std::size_t>(m_length));
}

KTString Substring::NullableValue() const
{
    if (m_wholeString == nullptr)
        return nullptr;
    return MakeKTString(View());
}

char Substring::At(std::ptrdiff_t index) const
{
    if (index < 0 || index >= m_length)
        throw std::out_of_range("invalid range");
    return (*m_wholeString)[static_cast<std::size_t>(m_begin + index)];
}

} // namespace RichText
