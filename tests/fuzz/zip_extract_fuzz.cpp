// Fuzz target for zip extraction: arbitrary bytes taken as a zip archive and
// extracted into a scratch folder under small bounds. Extraction either
// succeeds or is refused, and nothing is ever written beside the scratch
// folder's archive and target.
#include "platform/native/ZipExtractExports.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static const fs::path scratch =
        fs::temp_directory_path() / ("kt_fuzz_extract_" + std::to_string(getpid()));
    const fs::path zip = scratch / "in.zip";
    const fs::path target = scratch / "out";
    fs::create_directories(scratch);
    fs::remove_all(target);
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    ExtractZipArchive(zip.string(), target.string(), {.maxEntries = 64, .maxTotalBytes = 1 << 20});
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch))
        if (entry.path() != zip && entry.path() != target)
            std::abort();
    fs::remove_all(target);
    return 0;
}
