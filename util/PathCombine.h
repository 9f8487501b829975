// PathCombine: joins two parts of a file path the way the client's folder
// rules expect.
#pragma once

#include <string>

// first + "/" + second, without a second "/" when first already ends with a
// separator. An empty second part gives first; an empty first part or an
// absolute second part ("/...", "\...", "X:...") gives second.
std::string PathCombine(const std::string& first, const std::string& second);
