// RichText::Substring: range checks and the views' characters.
#include "ui/RichTextSubstring.h"

#include <stdexcept>

namespace RichText
{

void Substring::ThrowInvalidRange()
{
    throw std::out_of_range("invalid range");
}

KTString Substring::NullableValue() const
{
    if (m_wholeString == nullptr)
        return nullptr;
    return MakeKTString(View());
}

char Substring::At(std::ptrdiff_t index) const
{
    // The check uses the view's own length, not the string's. A view without text has length 0, so
    // it throws here before m_wholeString is dereferenced.
    if (index < 0 || index >= m_length)
        ThrowInvalidRange();
    return (*m_wholeString)[static_cast<std::size_t>(m_begin + index)];
}

} // namespace RichText
