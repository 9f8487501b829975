// GIF to PNG conversion: a GIF written here (with a transparent colour, an
// offset and an interlaced image) converted and its PNG read back pixel by
// pixel, and the result codes of missing, foreign, damaged and oversized
// files.
#include "platform/native/GifToPng.h"
#include "tests/support/PackTree.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

namespace
{

// WriteGif encodes a GifImage with giflib, gifConvertPng puts a PNG beside the file, and ReadPng
// decodes that to RGBA for comparison with literal pixels. The pixel list stays in display order
// even for an interlaced image, because WriteGif does the reordering. It must hold at least width
// times height indexes, since rows are copied out without a check. The defaults describe a plain 4
// by 4 image that fills its screen.
struct GifImage
{
    int screenWidth = 4;
    int screenHeight = 4;
    int left = 0;
    int top = 0;
    int width = 4;
    int height = 4;
    bool interlace = false;
    // A negative index means no transparent colour, and WriteGif then leaves out the control
    // extension.
    int transparent = -1;
    std::vector<GifPixelType> pixels; // width * height indexes, row by row
};

// Palette: 0 red, 1 green, 2 blue, 3 white.
void WriteGif(const std::string& file, const GifImage& image)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    // A fatal failure returns from this helper alone; the calling test goes on and then fails on
    // the missing file.
    ASSERT_NE(gif, nullptr);
    const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // giflib wants a power of two as the palette size; four colours take two bits. Background
    // index 0 is red, so a converter that painted uncovered screen with it would show up.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EXPECT_EQ(EGifPutScreenDesc(gif, image.screenWidth, image.screenHeight, 2, 0, map), GIF_OK);
    if (image.transparent >= 0)
    {
        // The control extension applies to the image that follows, so it has to be written before
        // the image descriptor.
        GraphicsControlBlock control{};
        control.TransparentColor = image.transparent;
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block), GIF_OK);
    }
    EXPECT_EQ(
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlace, nullptr),
        GIF_OK);
    // giflib writes rows in the order given; for an interlaced image that
    // is the order of the four passes.
    std::vector<int> rows;
    if (image.interlace)
    {
        // For a height of 9 the passes give rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5 and
        // 7.
        for (auto [offset, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int r = offset; r < image.height; r += step)
                rows.push_back(r);
    }
    else
        for (int r = 0; r < image.height; ++r)
            rows.push_back(r);
    std::vector<GifPixelType> line(image.width);
    for (int r : rows)
    {
        std::copy_n(image.pixels.begin() + r * image.width, image.width, line.begin());
        EXPECT_EQ(EGifPutLine(gif, line.data(), image.width), GIF_OK);
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    // giflib made its own copy of the palette for the screen, so this one still has to be freed
    // here.
    GifFreeMapObject(map);
}

using Rgba = std::array<std::uint8_t, 4>;

// On failure the result is empty and width and height keep the caller's values, which is why
// callers start them at 0.
std::vector<Rgba> ReadPng(const std::string& file, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return {};
    // The format is set after the header is read and before the pixels are, so libpng converts
    // whatever the file holds to four bytes a pixel, the size of one Rgba.
    image.format = PNG_FORMAT_RGBA;
    std::vector<Rgba> pixels(static_cast<std::size_t>(image.width) * image.height);
    // A row stride of 0 means rows packed without gaps, matching the vector.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// Clear has zero colour bytes as well as zero alpha, so a transparent pixel that kept its palette
// colour would not compare equal.
constexpr Rgba Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, White{255, 255, 255, 255},
    Clear{0, 0, 0, 0};

TEST(GifToPng, ConvertsTheFirstImageWithTransparencyAndOffset)
{
    PackTree tree;
    GifImage image;
    image.screenWidth = 3;
    image.screenHeight = 3;
    image.left = 1;
    image.top = 1;
    image.width = 2;
    image.height = 2;
    image.transparent = 3;
    // Placed at (1, 1) on a 3 by 3 screen, the four indexes land at flat positions 4, 5, 7 and 8.
    // Index 3 is the transparent one, so position 8 comes out clear like the uncovered border.
    image.pixels = {0, 1, 2, 3};
    WriteGif(tree.Path("face.gif"), image);
    ASSERT_EQ(gifConvertPng(tree.Path("face.gif").c_str()), GifToPng::Converted);
    int width = 0, height = 0;
    const std::vector<Rgba> pixels = ReadPng(tree.Path("face.png"), width, height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 3);
    const std::vector<Rgba> expected = {Clear, Clear, Clear, Clear, Red, Green, Clear, Blue, Clear};
    EXPECT_EQ(pixels, expected);
    // A successful conversion leaves no temporary file beside the PNG.
    EXPECT_FALSE(std::filesystem::exists(tree.Path("face.png.tmp")));
}

TEST(GifToPng, InterlacedRowsLandInPlace)
{
    PackTree tree;
    GifImage image;
    image.screenWidth = 1;
    // Nine rows put at least one row in each of the four passes and two in the first. A reader
    // that ignored interlacing would begin red, red, red, blue instead of red, green, blue, white.
    image.screenHeight = 9;
    image.width = 1;
    image.height = 9;
    image.interlace = true;
    image.pixels = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    WriteGif(tree.Path("tall.gif"), image);
    ASSERT_EQ(gifConvertPng(tree.Path("tall.gif").c_str()), GifToPng::Converted);
    int width = 0, height = 0;
    const std::vector<Rgba> expected = {Red, Green, Blue, White, Red, Green, Blue, White, Red};
    EXPECT_EQ(ReadPng(tree.Path("tall.png"), width, height), expected);
}

TEST(GifToPng, ResultCodesOfBadInput)
{
    PackTree tree;
    tree.Write("text.gif", "plain text, not an image");
    GifImage big;
    // The screen is one past the limit while the image is a single pixel, so the screen size alone
    // must be enough for the refusal.
    big.screenWidth = GifToPng::MaxSide + 1;
    big.width = 1;
    big.height = 1;
    big.pixels = {0};
    WriteGif(tree.Path("big.gif"), big);
    GifImage good;
    good.pixels.assign(16, 1);
    WriteGif(tree.Path("good.gif"), good);
    const std::string whole = PackTree::ReadReal(tree.Path("good.gif"));
    // Cutting eight bytes removes the trailer and cuts into the image data; the header and palette
    // stay readable.
    tree.Write("cut.gif", whole.substr(0, whole.size() - 8));
    // 13 bytes are the signature and screen descriptor, 12 are four palette colours of three
    // bytes, and ";" is the GIF trailer. The result is complete in form but has no image.
    tree.Write("noimage.gif", whole.substr(0, 13 + 12) + ";");

    struct Case
    {
        const char* name;
        std::int32_t code;
    } const cases[] = {
        {"none.gif", GifToPng::NotReadable}, {"text.gif", GifToPng::NotReadable},
        {"cut.gif", GifToPng::Malformed},    {"noimage.gif", GifToPng::Malformed},
        {"big.gif", GifToPng::TooLarge},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(gifConvertPng(tree.Path(c.name).c_str()), c.code) << c.name;
        // A refused file must leave no PNG, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(GifToPng::PngPathOf(tree.Path(c.name)))) << c.name;
    }
    EXPECT_EQ(gifConvertPng(nullptr), GifToPng::NotReadable);
}

} // namespace
