// The locale-independent lower-casing and the path normal form.
#include "platform/base/PathRule.h"

#include "platform/base/UnicodeCaseTable.h"
#include "platform/base/Utf8Codec.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace
{

// Tells whether a text holds an upper-case letter, which lets BetterToLower hand back unchanged
// text without a rebuild. UnifyPath lower-cases first and then swaps separators.
bool HoldsUpperLetter(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();)
    {
        auto b = static_cast<std::uint8_t>(text[pos]);
        if (b < 0x80)
        {
            if (b >= 'A' && b <= 'Z')
                return true;
            ++pos;
            continue;
        }
        std::size_t length = Utf8Codec::WellFormedLength(text, pos);
        if (length == 0)
        {
            ++pos;
            continue;
        }
        // DecodeCodePoint moves pos past the character; nothing else advances the loop here.
        if (UnicodeCaseTable::IsUpperLetter(Utf8Codec::DecodeCodePoint(text, pos)))
            return true;
    }
    return false;
}

} // namespace

std::string PathRule::BetterToLower(std::string str)
{
    // Decides for the whole text: a character that has a lower-case mapping but is no upper-case
    // letter stays as it is when no upper-case letter is present.
    if (!HoldsUpperLetter(str))
        return str;
    std::string lowered;
    // Only an estimate, as a mapping can lengthen the text: U+023A takes two bytes and its lower
    // case U+2C65 three.
    lowered.reserve(str.size());
    for (std::size_t pos = 0; pos < str.size();)
    {
        std::size_t length = Utf8Codec::WellFormedLength(str, pos);
        if (length == 0)
        {
            lowered.push_back(str[pos++]);
            continue;
        }
        Utf8Codec::AppendCodePoint(UnicodeCaseTable::ToLower(Utf8Codec::DecodeCodePoint(str, pos)), lowered);
    }
    return lowered;
}

std::string PathRule::UnifyPath(std::string path)
{
    std::string unified = BetterToLower(std::move(path));
    // Replacing single bytes is enough, since bytes of multi-byte UTF-8 characters are 0x80 or
    // above. "Data\Map.PNG" ends up as "data/map.png".
    std::replace(unified.begin(), unified.end(), '\\', '/');
    return unified;
}
