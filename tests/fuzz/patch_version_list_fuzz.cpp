// Fuzz target for the patcher's version-list reader: arbitrary bytes as a
// version list. A list that reads must hold only safe paths, ascending
// versions and well-formed digests, and the files of an update must come
// from it.
#include "platform/native/PatchVersionList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PatchVersionList list;
    std::string error;
    if (!list.Parse(text, error))
    {
        if (error.empty() || !list.Versions().empty())
            std::abort();
        return 0;
    }
    int previous = -1;
    for (const PatchVersion& version : list.Versions())
    {
        if (version.version <= previous)
            std::abort();
        previous = version.version;
        for (const PatchFile& file : version.files)
        {
            if (!PatchVersionList::IsSafeRelativePath(file.path) || file.size < 0 ||
                file.size > PatchVersionList::kMaxFileSize || file.md5.size() != 32 ||
                file.md5.find_first_not_of("0123456789abcdef") != std::string::npos)
                std::abort();
        }
    }
    for (const PatchFileOfVersion& file : list.FilesAfter(-1))
    {
        if (file.version > list.NewestVersion())
            std::abort();
    }
    return 0;
}
