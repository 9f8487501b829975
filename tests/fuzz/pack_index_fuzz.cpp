// Fuzz target for the pack index reader: arbitrary bytes taken as a whole
// pack file. A header and index that parse must describe entries inside the
// data before the index whose compressed bytes can inflate to their recorded
// size; anything else must be refused with a reason.
#include "platform/native/PackFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    std::string error;
    const std::optional<PackHeader> header = PackFormat::ParseHeader(file, size, error);
    if (!header)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (header->indexOffset + header->indexSize > size)
        std::abort();
    const std::optional<std::vector<PackEntry>> entries =
        PackFormat::ParseIndex(file.subspan(header->indexOffset, header->indexSize), *header, error);
    if (!entries)
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (entries->size() != header->entryCount)
        std::abort();
    for (const PackEntry& entry : *entries)
    {
        if (entry.offset < PackFormat::HeaderSize || entry.offset + entry.storedSize > header->indexOffset ||
            entry.path.empty())
            std::abort();
        if (entry.compressed && entry.originalSize > entry.storedSize * PackFormat::MaxInflateRatio)
            std::abort();
    }
    return 0;
}
