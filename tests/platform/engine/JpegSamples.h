// JPEG files made by libjpeg's encoder for the decoding tests: an image whose
// top half is red and bottom half blue, baseline or progressive, with 4:2:0
// or 4:4:4 chroma sampling.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// After cstdio, which it needs.
#include <jpeglib.h>

namespace EngineTesting
{

// Encodes a two-colour RGB image in memory with libjpeg, one scanline at a time, and returns the
// finished file as bytes. The defaults give a baseline image of 16 by 8 with subsampled chroma.
struct JpegOptions
{
    int width = 16;
    int height = 8;
    bool progressive = false;
    bool subsampled = true;
};

inline std::vector<std::uint8_t> MakeJpeg(const JpegOptions& options)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before the compressor is created, because creation can
    // already report through it. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(options.width);
    info.image_height = static_cast<JDIMENSION>(options.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on the input colour space set above and overwrite the sampling factors, so
    // those are changed afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Component 0 is luma and the chroma components stay at 1x1. Luma at 2x2 gives 4:2:0, at 1x1
    // it gives 4:4:4.
    const int sampling = options.subsampled ? 2 : 1;
    info.comp_info[0].h_samp_factor = sampling;
    info.comp_info[0].v_samp_factor = sampling;
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(options.width) * 3);
    while (info.next_scanline < info.image_height)
    {
        // Integer division: with a height of 8, rows 0 to 3 are red and 4 to 7 blue.
        const bool top = info.next_scanline < info.image_height / 2;
        for (int x = 0; x < options.width; ++x)
        {
            row[static_cast<std::size_t>(x) * 3] = top ? 255 : 0;
            row[static_cast<std::size_t>(x) * 3 + 1] = 0;
            row[static_cast<std::size_t>(x) * 3 + 2] = top ? 0 : 255;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress. libjpeg allocated the buffer with
    // malloc and leaves it to the caller, hence the copy and the free.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

} // namespace EngineTesting
