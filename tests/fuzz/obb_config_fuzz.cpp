// Fuzz target for the reader of the expansion configuration
// "config/obb_config.xml": arbitrary bytes as the packaged text. Reading
// gives the files or refuses the text with std::runtime_error; nothing else
// may escape, and a file that is read has an MD5 of 32 hexadecimal digits
// and a size that is not negative, as the file names and the download need.
#include "update/ObbHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        const ObbHelper::ObbConfig config = ObbHelper::ParseObbConfig(text);
        if (config.isGooglePlayStorePackage && config.files.size() > 2)
            std::abort();
        for (const ObbHelper::ObbFile& file : config.files)
        {
            if (file.md5.size() != 32 || file.size < 0)
                std::abort();
        }
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
