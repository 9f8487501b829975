// UIUtil: the string helpers that UI scripts call.
#pragma once

#include <string>
#include <string_view>

namespace UIUtil
{

// Every backslash followed by "n" becomes a line break.
std::string ConverString(std::string_view src);
// The decimal integer in str (surrounding white space and one sign
// allowed); 0 when it does not read as one or lies outside 32 bits.
int StringToInt(std::string_view str);

} // namespace UIUtil
