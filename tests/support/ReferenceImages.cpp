// PNG and JPEG reads through the libraries themselves.
#include "tests/support/ReferenceImages.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

// Decodes and encodes in-memory pictures as tightly packed RGBA, four bytes a pixel. PNG goes
// through libpng's simplified png_image calls in two steps, one for the size and one for the data;
// JPEG is read row by row through libjpeg. A refused PNG returns the untouched result, with width
// and height 0 and no bytes.
ReferenceImage ReferenceDecodePng(const void* data, std::size_t size)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ReferenceImage result;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return result;
    // Set between the two read steps: libpng converts to this format, and PNG_IMAGE_SIZE depends
    // on it. A 2 x 3 picture needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return result;
    }
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgba = std::move(rgba);
    return result;
}

ReferenceImage ReferenceDecodeJpeg(const void* data, std::size_t size)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Must follow jpeg_read_header, which sets the default output colour space, and precede
    // jpeg_start_decompress, which fixes it.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    ReferenceImage result;
    result.width = static_cast<int>(info.output_width);
    result.height = static_cast<int>(info.output_height);
    result.rgba.resize(static_cast<std::size_t>(result.width) * result.height * 4);
    // jpeg_read_scanlines advances output_scanline itself. At width 10, row 2 starts at byte 80.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = result.rgba.data() + static_cast<std::size_t>(info.output_scanline) * result.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return result;
}

std::vector<std::uint8_t> ReferenceEncodePng(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This first call only measures the encoded size; the second call writes into a buffer of that
    // size. A row stride of 0 means rows without padding.
    if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    // The write call sets size to the bytes really written.
    bytes.resize(size);
    return bytes;
}
