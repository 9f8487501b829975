// Component-wise comparison of the resolved root and path.
#include "platform/base/PathWithin.h"

#include <system_error>

bool IsPathStrictlyWithin(const std::filesystem::path& root, const std::filesystem::path& path)
{
    if (root.empty() || path.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
    if (ec)
        return false;
    const std::filesystem::path full =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        return false;
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f)
    {
        // A trailing separator of the root shows as an empty last component.
        if (b->empty() && std::next(b) == base.end())
            break;
        if (f == full.end() || *b != *f)
            return false;
    }
    for (; f != full.end(); ++f)
    {
        if (!f->empty())
            return true;
    }
    return false;
}
