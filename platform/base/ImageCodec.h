// ImageCodec: the one PNG and JPEG codec of the stand-ins and the client.
// Pictures are 8-bit RGBA, the top row first. Decoding checks the size in a
// picture's header before allocating any pixel memory: a side of 0 or over
// kMaxSide, damaged or truncated data, or anything that is not a PNG or a
// JPEG is a failure, never a crash. PNG goes over libpng's simplified
// interface, JPEG over libjpeg (JpegCodec.c, where its error exits stay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A picture: width * height RGBA quadruples, the top row first, each row left
// to right.
struct ImagePixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class ImageCodec
{
public:
    static constexpr int kMaxSide = 8192;

    enum class Kind
    {
        Unknown,
        Png,
        Jpeg,
    };

    // What the first bytes say the data is.
    static Kind KindOf(const std::uint8_t* data, std::size_t size);

    // Decodes a PNG or a JPEG, told apart by their first bytes. A JPEG reads
    // back with alpha 255; a PNG of any colour type becomes RGBA.
    static std::optional<ImagePixels> Decode(const std::uint8_t* data, std::size_t size);
    static std::optional<ImagePixels> DecodePng(const std::uint8_t* data, std::size_t size);
    static std::optional<ImagePixels> DecodeJpeg(const std::uint8_t* data, std::size_t size);

    // The bytes of an RGBA PNG of the picture; empty when the picture's size
    // is out of range (a side of 0 or over kMaxSide) or does not match its
    // pixels.
    static std::vector<std::uint8_t> EncodePng(const ImagePixels& image);
    // The bytes of a JPEG of the picture at a quality of 1 to 100 (clamped),
    // alpha dropped; empty as for EncodePng.
    static std::vector<std::uint8_t> EncodeJpeg(const ImagePixels& image, int quality);

private:
    static bool SizeInRange(std::int64_t width, std::int64_t height);
};
