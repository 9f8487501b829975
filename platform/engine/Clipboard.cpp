// The recorded clipboard.
#include "platform/engine/Clipboard.h"

namespace Ostrel
{

// Holds the text in a function-local static, created on first use, that reading, setting and
// clearing all share.
std::string& Clipboard::Stored()
{
    static std::string s_text;
    return s_text;
}

const std::string& Clipboard::Text()
{
    return Stored();
}

void Clipboard::SetText(std::string text)
{
    Stored() = std::move(text);
}

void Clipboard::Reset()
{
    Stored().clear();
}

} // namespace Ostrel
