// Joining of path parts.
#include "util/PathCombine.h"

namespace
{

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsAbsolute(const std::string& path)
{
    // The size test comes before path[1] is read. Since the drive colon alone decides, "C:data"
    // counts as absolute too, and PathCombine then drops the first part.
    return (!path.empty() && IsSeparator(path.front())) || (path.size() >= 2 && path[1] == ':');
}

} // namespace

std::string PathCombine(const std::string& first, const std::string& second)
{
    if (second.empty())
        return first;
    if (first.empty() || IsAbsolute(second))
        return second;
    if (IsSeparator(first.back()))
        return first + second;
    return first + "/" + second;
}
