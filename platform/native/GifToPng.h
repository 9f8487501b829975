// Conversion of a GIF image file into a PNG file (the gifConvertPng entry of
// the native library). The first image of the GIF is drawn onto a canvas of
// the GIF's screen size, transparent outside the image and where the image
// uses its transparent colour, and written as an 8-bit RGBA PNG next to the
// source: the path with its extension replaced by ".png" (".png" appended
// when there is none). The PNG is written to a temporary file beside it and
// renamed into place, so a failure leaves no partial PNG.
#pragma once

#include "platform/base/ImageCodec.h"

#include <cstdint>
#include <string>

class GifToPng
{
public:
    // The result codes of Convert and of gifConvertPng.
    enum Result : std::int32_t
    {
        Converted = 0,
        NotReadable = 1, // no such file, or not a GIF
        Malformed = 2,   // a GIF that cannot be decoded: no image, no colours, bad indexes or bounds
        TooLarge = 3,    // a canvas above MaxSide pixels a side or MaxPixels in all
        NotWritten = 4,  // the PNG could not be written
    };

    static constexpr std::int32_t MaxSide = ImageCodec::kMaxSide;
    static constexpr std::int64_t MaxPixels = 32 * 1024 * 1024;

    // The path of the PNG made from the GIF at gifPath.
    static std::string PngPathOf(const std::string& gifPath);

    // gifPath is a real file path, used as given.
    static Result Convert(const std::string& gifPath);
};

extern "C"
{
    // GifToPng::Convert of the zero-terminated UTF-8 path; NotReadable for
    // null. Never throws.
    std::int32_t gifConvertPng(const char* path);
}
