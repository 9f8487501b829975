// Fuzz target for the image codec: arbitrary bytes decoded as a PNG or a
// JPEG. A decoded picture must be within the size limit with exactly its
// pixels, and a small one must survive a PNG round trip unchanged.
#include "platform/base/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ImagePixels> image = ImageCodec::Decode(data, size);
    if (!image)
        return 0;
    if (image->width <= 0 || image->height <= 0 || image->width > ImageCodec::kMaxSide ||
        image->height > ImageCodec::kMaxSide ||
        image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4)
        std::abort();
    if (image->rgba.size() <= 64 * 1024)
    {
        const std::vector<std::uint8_t> png = ImageCodec::EncodePng(*image);
        const std::optional<ImagePixels> back = ImageCodec::DecodePng(png.data(), png.size());
        if (!back || back->width != image->width || back->height != image->height ||
            back->rgba != image->rgba)
            std::abort();
    }
    return 0;
}
