// Fuzz target for the reader of the version description "version.xml":
// arbitrary bytes as the server's text, read with and without a region.
// Reading either gives the parameters or refuses the text with the format
// error; nothing else may escape.
#include "update/ProgramUpdate.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* region : {"", "eu"})
    {
        try
        {
            const ProgramUpdate::VersionDescription description =
                ProgramUpdate::ReadVersionDescription(text, region, 100);
            (void)description;
        }
        catch (const ProgramUpdate::VersionFormatError&)
        {
        }
    }
    return 0;
}
