// Splitting of object paths.
#include "platform/engine/ObjectPath.h"

namespace Ostrel
{

// Cuts the path at each slash; "a/" gives "a" and an empty name, and an empty path gives one empty
// name. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitObjectPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
        {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

} // namespace Ostrel
