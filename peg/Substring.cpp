// Substring: range checks and the copied forms.
#include "peg/Substring.h"

#include "peg/PatternException.h"

namespace peg
{

// Ties a range to its subject text by offsets, checked once here so that View and At can index
// without checking the subject again.
Substring::Substring(std::u16string_view whole, int begin, int length)
    : m_wholeString(whole), m_begin(begin), m_length(length)
{
    // The start is compared first, so the subtraction cannot wrap; begin + length is never formed,
    // so it cannot overflow.
    if (begin < 0 || length < 0 || static_cast<std::size_t>(begin) > whole.size() ||
        static_cast<std::size_t>(length) > whole.size() - static_cast<std::size_t>(begin))
        throw PatternImplementException("invalid range");
    // HasValue tests the data pointer, so an empty subject with a null pointer gets a non-null one
    // to count as a value.
    if (whole.data() == nullptr)
        m_wholeString = std::u16string_view(u"", 0);
}

std::optional<std::u16string> Substring::NullableValue() const
{
    if (!HasValue())
        return std::nullopt;
    return Value();
}

char16_t Substring::At(int index) const
{
    if (index < 0 || index >= m_length)
        throw PatternException("index out of range of the substring");
    return m_wholeString[static_cast<std::size_t>(m_begin + index)];
}

} // namespace peg
