// Fuzz target for the asset FILE-wrapper archive layers: arbitrary bytes
// taken as a zip archive, mounted and read. A mount either succeeds or is
// refused; any entry that claims to exist is read or refused, never past
// its size.
#include "platform/native/AssetFileLayers.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string zip =
        (std::filesystem::temp_directory_path() / ("kt_fuzz_zip_" + std::to_string(getpid()) + ".zip"))
            .string();
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    AssetFileLayers& layers = AssetFileLayers::Instance();
    if (layers.SetupPackageLayer(zip, 0))
    {
        for (const char* name : {"a.txt", "config/start.txt", "config/large.bin", "stored/large.bin"})
            if (layers.IsFileExist(name))
                layers.ReadFileAllBytes(name);
        layers.RemoveLayer(0);
    }
    return 0;
}
