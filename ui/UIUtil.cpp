// The UI string helpers.
#include "ui/UIUtil.h"

#include <charconv>
#include <cstdint>

namespace UIUtil
{

// Both functions keep no state: one copies text while turning written-out line breaks into real
// ones, the other reads a whole string as a number or gives 0.
std::string ConverString(std::string_view src)
{
    std::string out;
    out.reserve(src.size());
    for (std::size_t i = 0; i < src.size(); ++i)
    {
        // The pair is consumed together; a backslash at the very end, or before another character,
        // is copied as it stands.
        if (src[i] == '\\' && i + 1 < src.size() && src[i + 1] == 'n')
        {
            out.push_back('\n');
            ++i;
        }
        else
        {
            out.push_back(src[i]);
        }
    }
    return out;
}

int StringToInt(std::string_view str)
{
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!str.empty() && isSpace(str.front()))
        str.remove_prefix(1);
    while (!str.empty() && isSpace(str.back()))
        str.remove_suffix(1);
    bool negative = false;
    if (!str.empty() && (str.front() == '+' || str.front() == '-'))
    {
        negative = str.front() == '-';
        str.remove_prefix(1);
    }
    // from_chars takes a minus sign itself, so without this check "--5" would read as 5.
    if (str.empty() || str.front() < '0' || str.front() > '9')
        return 0;
    std::int64_t magnitude = 0;
    const char* end = str.data() + str.size();
    const auto [ptr, ec] = std::from_chars(str.data(), end, magnitude);
    // Trailing text such as in "12a" leaves ptr short of end.
    if (ec != std::errc() || ptr != end)
        return 0;
    // 64 bits hold 2147483648, so "-2147483648" passes the range check.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<int>(value);
}

} // namespace UIUtil
