// The PNG and JPEG codec: round trips checked against libpng and libjpeg
// reading the same bytes, the size limit on both sides, and damaged,
// truncated and foreign data refused.
#include "platform/base/ImageCodec.h"
#include "tests/support/ReferenceImages.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Encodes synthetic pictures, reads them back through the codec and checks the outcome against
// reference codecs where agreement matters. Picture and Flat supply the pixels, while PngClaiming
// and JpegClaiming patch another size into a finished encoding so that only the size limit is at
// stake. PNG results must match byte for byte; JPEG is lossy, so its results are held to a
// tolerance. Pixels are four bytes each, and a refusal shows as an empty vector when encoding and
// an empty optional when decoding.
ImagePixels Picture(int width, int height)
{
    ImagePixels image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // The values wrap at 256, and the i / 4 term shifts the pattern by one per pixel: bytes 0 to 4
    // are 0, 37, 74, 111, 149. Without it the pattern would repeat every 256 bytes; with it byte
    // 256 is 64, not 0. Alpha varies too, so a codec that dropped it would be noticed.
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = static_cast<std::uint8_t>(i * 37 + i / 4);
    return image;
}

// One opaque colour has no detail for JPEG to lose, which keeps the expected error per byte small.
// Alpha is 255 because JPEG stores none.
ImagePixels Flat(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    ImagePixels image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

// PNG integers are big-endian, so the highest byte goes first: 0x0102 becomes 0, 0, 1, 2. The
// bytes are overwritten in place, so offset + 3 must lie inside the vector.
void Write32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A PNG whose header claims another size, with its checksum mended.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> png = ImageCodec::EncodePng(Picture(2, 2));
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 bytes, CRC.
    Write32(png, 16, width);
    Write32(png, 20, height);
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and
    // sits right behind them at 29. If it were left stale, the file would be refused as damaged
    // and the size limit would go untested.
    Write32(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// A JPEG whose frame header claims another size.
std::vector<std::uint8_t> JpegClaiming(int width, int height)
{
    std::vector<std::uint8_t> jpeg = ImageCodec::EncodeJpeg(Flat(8, 8, 10, 20, 30), 90);
    // The search starts behind the two-byte start marker, and its bound keeps i + 8 inside the
    // data. FF C0 marks a baseline frame header.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
        {
            // Behind the marker come two length bytes and one precision byte, then height before
            // width, each as 16 bits with the high byte first. 65000 is written as FD E8.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    // This marks the test as failed but does not stop it; the caller gets the unpatched bytes.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(ImageCodec, PngRoundTripsExactlyAndLibpngReadsTheSame)
{
    // The strips one pixel thick reach the limit on each axis, showing that kMaxSide itself is
    // allowed, without needing a huge picture.
    for (const auto& [width, height] :
         {std::pair{1, 1}, {3, 2}, {2, 5}, {ImageCodec::kMaxSide, 1}, {1, ImageCodec::kMaxSide}})
    {
        const ImagePixels image = Picture(width, height);
        const std::vector<std::uint8_t> png = ImageCodec::EncodePng(image);
        ASSERT_FALSE(png.empty()) << width << "x" << height;
        const std::optional<ImagePixels> back = ImageCodec::Decode(png.data(), png.size());
        ASSERT_TRUE(back.has_value()) << width << "x" << height;
        EXPECT_EQ(back->width, width);
        EXPECT_EQ(back->height, height);
        EXPECT_EQ(back->rgba, image.rgba) << width << "x" << height;
        // A second, independent reader catches a mistake that the encoder and decoder share and
        // that a round trip alone would hide.
        const ReferenceImage reference = ReferenceDecodePng(png);
        EXPECT_EQ(reference.width, width);
        EXPECT_EQ(reference.height, height);
        EXPECT_EQ(reference.rgba, image.rgba) << width << "x" << height;
    }
}

// The opposite direction: the bytes come from the reference encoder, so the decoder cannot rely on
// habits of its own encoder.
TEST(ImageCodec, PngOfLibpngDecodes)
{
    const ImagePixels image = Picture(4, 3);
    const std::vector<std::uint8_t> png = ReferenceEncodePng(4, 3, image.rgba);
    const std::optional<ImagePixels> back = ImageCodec::DecodePng(png.data(), png.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->rgba, image.rgba);
}

TEST(ImageCodec, JpegRoundTripsCloseAndLibjpegReadsTheSame)
{
    struct Case
    {
        int width;
        int height;
        int quality;
        int tolerance;
    };
    // 17x5 and 3x9 are not multiples of JPEG's 8-pixel blocks, so they exercise partly filled
    // blocks at the edges. Quality 1 gets the widest tolerance, 24 steps per byte.
    for (const Case& c : {Case{8, 8, 95, 2}, Case{17, 5, 80, 4}, Case{1, 1, 1, 24}, Case{3, 9, 100, 2}})
    {
        const ImagePixels image = Flat(c.width, c.height, 200, 100, 50);
        const std::vector<std::uint8_t> jpeg = ImageCodec::EncodeJpeg(image, c.quality);
        ASSERT_FALSE(jpeg.empty()) << c.quality;
        const std::optional<ImagePixels> back = ImageCodec::Decode(jpeg.data(), jpeg.size());
        ASSERT_TRUE(back.has_value()) << c.quality;
        ASSERT_EQ(back->width, c.width);
        ASSERT_EQ(back->height, c.height);
        for (std::size_t i = 0; i < image.rgba.size(); ++i)
            ASSERT_LE(std::abs(int{back->rgba[i]} - int{image.rgba[i]}), c.tolerance)
                << "byte " << i << " at quality " << c.quality;
        const ReferenceImage reference = ReferenceDecodeJpeg(jpeg);
        EXPECT_EQ(reference.width, c.width);
        // No tolerance here: both decoders start from the same compressed bytes and must arrive at
        // the same pixels.
        EXPECT_EQ(reference.rgba, back->rgba) << c.quality;
    }
}

TEST(ImageCodec, JpegQualityIsClampedAndChangesTheSize)
{
    // The varied pattern matters, because a flat picture would leave quality little to change in
    // the size.
    const ImagePixels image = Picture(32, 32);
    const std::vector<std::uint8_t> low = ImageCodec::EncodeJpeg(image, 5);
    const std::vector<std::uint8_t> high = ImageCodec::EncodeJpeg(image, 95);
    EXPECT_LT(low.size(), high.size());
    // Equal bytes prove the clamping: 0 acts as 1, and 500 as 100.
    EXPECT_EQ(ImageCodec::EncodeJpeg(image, 0), ImageCodec::EncodeJpeg(image, 1));
    EXPECT_EQ(ImageCodec::EncodeJpeg(image, 500), ImageCodec::EncodeJpeg(image, 100));
}

TEST(ImageCodec, EncodingRefusesSizesOutOfRange)
{
    // Leaves 15 bytes where 2x2 pixels need 16.
    ImagePixels mismatched = Picture(2, 2);
    mismatched.rgba.pop_back();
    struct Case
    {
        const char* name;
        ImagePixels image;
    };
    // The zero-height picture has no pixels, which agrees with its size, so only a check of the
    // sides can refuse it. The two oversized ones carry all their pixels and are one past the
    // limit.
    const Case cases[] = {
        {"empty", ImagePixels{}},
        {"zero height", Picture(3, 0)},
        {"too wide", Picture(ImageCodec::kMaxSide + 1, 1)},
        {"too tall", Picture(1, ImageCodec::kMaxSide + 1)},
        {"pixels short", mismatched},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(ImageCodec::EncodePng(c.image).empty()) << c.name;
        EXPECT_TRUE(ImageCodec::EncodeJpeg(c.image, 75).empty()) << c.name;
    }
}

TEST(ImageCodec, DecodingRefusesOversizedPictures)
{
    // Accepted at the limit, so the patching itself is sound.
    const std::vector<std::uint8_t> pngAtLimit =
        ReferenceEncodePng(ImageCodec::kMaxSide, 1,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(ImageCodec::kMaxSide) * 4));
    EXPECT_TRUE(ImageCodec::Decode(pngAtLimit.data(), pngAtLimit.size()).has_value());
    const std::vector<std::uint8_t> pngOver =
        ReferenceEncodePng(ImageCodec::kMaxSide + 1, 1,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(ImageCodec::kMaxSide + 1) * 4));
    // Makes sure the later refusal is not merely that of an empty input.
    ASSERT_FALSE(pngOver.empty());
    // Patches in the size the picture already has, so a successful decode shows that JpegClaiming
    // writes to the right place.
    const std::vector<std::uint8_t> jpegAtLimit = JpegClaiming(8, 8);
    EXPECT_TRUE(ImageCodec::Decode(jpegAtLimit.data(), jpegAtLimit.size()).has_value());

    // The huge claims also probe the size arithmetic, since their byte counts do not fit in 32
    // bits. JpegClaiming keeps only 16 bits of a side, so its cases need kMaxSide + 1 to stay
    // below 65536.
    const std::vector<std::vector<std::uint8_t>> cases = {
        pngOver,
        PngClaiming(ImageCodec::kMaxSide + 1, 2),
        PngClaiming(2, ImageCodec::kMaxSide + 1),
        PngClaiming(0x7FFFFFFF, 0x7FFFFFFF),
        JpegClaiming(ImageCodec::kMaxSide + 1, 8),
        JpegClaiming(8, ImageCodec::kMaxSide + 1),
        JpegClaiming(65000, 65000),
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(ImageCodec::Decode(cases[i].data(), cases[i].size()).has_value()) << "case " << i;
}

TEST(ImageCodec, DecodingRefusesDamagedAndForeignData)
{
    const std::vector<std::uint8_t> png = ImageCodec::EncodePng(Picture(6, 6));
    const std::vector<std::uint8_t> jpeg = ImageCodec::EncodeJpeg(Picture(16, 16), 80);
    std::vector<std::uint8_t> pngFlipped = png;
    pngFlipped[png.size() / 2] ^= 0x5A; // inside the pixel data: its checksum fails
    std::vector<std::uint8_t> jpegNoData(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3));
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The cuts fall at different depths: after the signature, within the data, and 40 bytes before
    // the JPEG's end, where most of the picture is present but must still not be returned.
    const Case cases[] = {
        {"nothing", {}},
        {"a GIF", gif},
        {"PNG signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"PNG cut in half",
         std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"PNG with a flipped byte", pngFlipped},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}},
        {"JPEG cut to a third", jpegNoData},
        {"JPEG without its end", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 40)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ImageCodec::Decode(c.bytes.data(), c.bytes.size()).has_value()) << c.name;
    // A null pointer with a non-zero length must be refused before any byte is read.
    EXPECT_FALSE(ImageCodec::Decode(nullptr, 10).has_value());
    // Each decoder refuses the other's bytes.
    EXPECT_FALSE(ImageCodec::DecodePng(jpeg.data(), jpeg.size()).has_value());
    EXPECT_FALSE(ImageCodec::DecodeJpeg(png.data(), png.size()).has_value());
}

TEST(ImageCodec, KindOfReadsTheSignature)
{
    const std::vector<std::uint8_t> png = ImageCodec::EncodePng(Picture(1, 1));
    const std::vector<std::uint8_t> jpeg = ImageCodec::EncodeJpeg(Picture(1, 1), 50);
    EXPECT_EQ(ImageCodec::KindOf(png.data(), png.size()), ImageCodec::Kind::Png);
    EXPECT_EQ(ImageCodec::KindOf(jpeg.data(), jpeg.size()), ImageCodec::Kind::Jpeg);
    // The PNG signature is eight bytes long, so seven matching bytes are not enough; nor are the
    // first two of a JPEG.
    EXPECT_EQ(ImageCodec::KindOf(png.data(), 7), ImageCodec::Kind::Unknown);
    EXPECT_EQ(ImageCodec::KindOf(jpeg.data(), 2), ImageCodec::Kind::Unknown);
    EXPECT_EQ(ImageCodec::KindOf(nullptr, 0), ImageCodec::Kind::Unknown);
}

} // namespace
