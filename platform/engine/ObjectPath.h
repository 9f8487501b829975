// Splitting of object paths ("A/B/C") into their names.
#pragma once

#include <string_view>
#include <vector>

namespace Ostrel
{

// The names between the slashes, empty ones included ("a//b" has three).
std::vector<std::string_view> SplitObjectPath(std::string_view path);

} // namespace Ostrel
