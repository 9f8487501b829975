// Fuzz target for the GIF to PNG conversion: arbitrary bytes taken as a GIF
// file. The result must be one of the known codes, and a PNG must exist
// exactly when the conversion reports success.
#include "platform/native/GifToPng.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string gif =
        (std::filesystem::temp_directory_path() / ("kt_fuzz_gif_" + std::to_string(getpid()) + ".gif"))
            .string();
    static const std::string png = GifToPng::PngPathOf(gif);
    std::filesystem::remove(png);
    std::ofstream(gif, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::int32_t code = gifConvertPng(gif.c_str());
    if (code < GifToPng::Converted || code > GifToPng::NotWritten)
        std::abort();
    if ((code == GifToPng::Converted) != std::filesystem::exists(png))
        std::abort();
    return 0;
}
