// PNG over libpng's simplified interface, JPEG over the C wrapper of libjpeg.
#include "platform/base/ImageCodec.h"

#include "platform/base/JpegCodec.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
// Converts between PNG or JPEG bytes and RGBA pixels. Decode picks the format from the leading
// bytes, and each decoder reads the header, checks the size, allocates and only then decodes. The
// encoders check size and pixel count before a library reads the buffer. A failure, including a
// failed allocation of the pixel or output vector, comes back as nullopt or an empty vector. This
// holder frees libpng's read state on every return path.
struct PngImage
{
    png_image image{};

    // libpng refuses an image whose version field is not set, so this comes before any call on it.
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    // A copy would share libpng's internal state, and both destructors would free it.
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

// Call this only after SizeInRange: a negative side would convert to a huge size. The largest
// picture, 8192 by 8192, gives 268435456 bytes.
std::size_t RgbaSize(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
}
} // namespace

// Takes 64-bit sides so that libpng's unsigned 32-bit values keep their sign: 3000000000 stays
// positive here and is rejected as too large.
bool ImageCodec::SizeInRange(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

ImageCodec::Kind ImageCodec::KindOf(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr)
        return Kind::Unknown;
    // The size test comes first, so a buffer shorter than the signature is not read past its end.
    if (size >= sizeof(PngSignature) && std::equal(PngSignature, PngSignature + sizeof(PngSignature), data))
        return Kind::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Kind::Jpeg;
    return Kind::Unknown;
}

std::optional<ImagePixels> ImageCodec::Decode(const std::uint8_t* data, std::size_t size)
{
    switch (KindOf(data, size))
    {
    case Kind::Png:
        return DecodePng(data, size);
    case Kind::Jpeg:
        return DecodeJpeg(data, size);
    case Kind::Unknown:
        break;
    }
    return std::nullopt;
}

std::optional<ImagePixels> ImageCodec::DecodePng(const std::uint8_t* data, std::size_t size)
{
    if (KindOf(data, size) != Kind::Png)
        return std::nullopt;
    PngImage png;
    if (png_image_begin_read_from_memory(&png.image, data, size) == 0)
        return std::nullopt;
    if (!SizeInRange(png.image.width, png.image.height))
        return std::nullopt;
    // Set after the header read, which fills in the file's own format; the changed value makes the
    // final read convert to RGBA.
    png.image.format = PNG_FORMAT_RGBA;
    ImagePixels image;
    image.width = static_cast<int>(png.image.width);
    image.height = static_cast<int>(png.image.height);
    try
    {
        image.rgba.resize(RgbaSize(image.width, image.height));
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
    // A row stride of 0 means tightly packed rows, top row first, which matches the size allocated
    // above.
    if (png_image_finish_read(&png.image, nullptr, image.rgba.data(), 0, nullptr) == 0)
        return std::nullopt;
    return image;
}

std::optional<ImagePixels> ImageCodec::DecodeJpeg(const std::uint8_t* data, std::size_t size)
{
    if (KindOf(data, size) != Kind::Jpeg)
        return std::nullopt;
    ImagePixels image;
    // The size is tested only after a successful header read, and before the pixels are allocated.
    if (KtJpegReadSize(data, size, &image.width, &image.height) == 0 ||
        !SizeInRange(image.width, image.height))
        return std::nullopt;
    try
    {
        image.rgba.resize(RgbaSize(image.width, image.height));
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
    // The decoder reads the header again and fails if its size differs from the one the buffer was
    // made for.
    if (KtJpegDecodeRgba(data, size, image.width, image.height, image.rgba.data()) == 0)
        return std::nullopt;
    return image;
}

std::vector<std::uint8_t> ImageCodec::EncodePng(const ImagePixels& image)
{
    // The pixel count must match exactly, because the encoder derives what it reads from width and
    // height alone.
    if (!SizeInRange(image.width, image.height) || image.rgba.size() != RgbaSize(image.width, image.height))
        return {};
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> bytes;
    try
    {
        // An upper bound for the PNG, computed from the width, height and format set above, so one
        // write is enough.
        bytes.resize(PNG_IMAGE_PNG_SIZE_MAX(png.image));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    // Holds the capacity going in and the number of bytes used coming out.
    png_alloc_size_t written = bytes.size();
    if (png_image_write_to_memory(&png.image, bytes.data(), &written, 0, image.rgba.data(), 0, nullptr) ==
            0 ||
        written > bytes.size())
        return {};
    bytes.resize(written);
    bytes.shrink_to_fit();
    return bytes;
}

std::vector<std::uint8_t> ImageCodec::EncodeJpeg(const ImagePixels& image, int quality)
{
    if (!SizeInRange(image.width, image.height) || image.rgba.size() != RgbaSize(image.width, image.height))
        return {};
    unsigned char* out = nullptr;
    std::size_t outSize = 0;
    // The encoder refuses a quality outside 1 to 100, so it is clamped first: 0 becomes 1 and 250
    // becomes 100.
    if (KtJpegEncodeRgba(image.rgba.data(), image.width, image.height, std::clamp(quality, 1, 100), &out,
                         &outSize) == 0)
        return {};
    // Frees the malloc'ed block on every return, also when the copy into the vector runs out of
    // memory.
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
    try
    {
        return std::vector<std::uint8_t>(out, out + outSize);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
