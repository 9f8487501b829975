// Textures: creation limits, pixels bottom row first, the alpha of RGB24,
// JPEG loading of baseline, progressive, subsampled, truncated, bogus and
// oversized images, 0..1 colours, mipmap levels, PNG and JPEG encoding
// checked by libpng and libjpeg, and destruction now or at the frame's end.
#include "EngineFixture.h"
#include "JpegSamples.h"

#include "platform/engine/Assets.h"
#include "tests/support/ReferenceImages.h"

#include <stdexcept>
#include <tuple>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using TextureTest = EngineFixture;

// Near enough for a lossy codec on flat colour.
void ExpectNear(const Color32& actual, const Color32& expected)
{
    // JPEG rounds its coefficients and converts between colour spaces, so even a flat colour may
    // come back a few steps off.
    EXPECT_NEAR(actual.r, expected.r, 8) << actual;
    EXPECT_NEAR(actual.g, expected.g, 8) << actual;
    EXPECT_NEAR(actual.b, expected.b, 8) << actual;
    // JPEG stores no alpha, so the value is filled in on loading and has to match exactly.
    EXPECT_EQ(actual.a, expected.a) << actual;
}

// The sizes matter as JPEG works in blocks of 8 x 8: 33 x 17 leaves one column and one row over,
// so the last blocks are only partly used.
TEST_F(TextureTest, SoundJpegsLoadBottomRowFirst)
{
    const JpegOptions cases[] = {
        {16, 8, false, true},
        {16, 8, true, true},
        {16, 8, false, false},
        {33, 17, true, false},
    };
    for (const JpegOptions& options : cases)
    {
        SCOPED_TRACE(testing::Message() << options.width << "x" << options.height << " progressive "
                                        << options.progressive << " subsampled " << options.subsampled);
        // Starts with no pixels at all, so the size checked below can only come from the file.
        Texture2D* texture = Texture2D::Create(0, 0, TextureFormat::RGB24, false);
        const std::vector<std::uint8_t> jpeg = MakeJpeg(options);
        ASSERT_TRUE(texture->LoadImage(jpeg.data(), jpeg.size()));
        EXPECT_EQ(texture->Width(), options.width);
        EXPECT_EQ(texture->Height(), options.height);
        const std::vector<Color32> pixels = texture->GetPixels32();
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(options.width * options.height));
        // Away from the red-blue border, where chroma sampling blurs.
        ExpectNear(pixels.front(), Color32(0, 0, 255, 255));
        // The first pixel is the bottom-left one and the last the top-right one, so an image
        // loaded upside down would swap blue and red.
        ExpectNear(pixels.back(), Color32(255, 0, 0, 255));
    }
}

TEST_F(TextureTest, DamagedOrOversizedJpegsLeaveTheTextureAlone)
{
    const std::vector<std::uint8_t> sound = MakeJpeg({});
    // Cutting a sound file leaves its beginning valid, so the damage shows only part of the way
    // through the data.
    const std::vector<std::uint8_t> truncated(sound.begin(),
                                              sound.begin() + static_cast<long>(sound.size() * 2 / 3));
    const std::vector<std::uint8_t> bogus = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    // A well-formed image one pixel over the side limit, refused for its size alone.
    const std::vector<std::uint8_t> wide = MakeJpeg({Texture2D::kMaxSide + 1, 1, false, false});
    const std::vector<std::uint8_t> empty;
    for (const std::vector<std::uint8_t>* data : {&truncated, &bogus, &wide, &empty})
    {
        // A fresh texture for each input, with unequal sides, shows that a failed load neither
        // resizes it nor swaps its sides.
        Texture2D* texture = Texture2D::Create(2, 3, TextureFormat::RGB24, false);
        EXPECT_FALSE(texture->LoadImage(data->data(), data->size())) << data->size();
        EXPECT_EQ(texture->Width(), 2);
        EXPECT_EQ(texture->Height(), 3);
    }
}

// A new ARGB32 texture starts out transparent black. SetPixels32 takes exactly width times height
// colours and throws otherwise, and the texture can still be filled afterwards.
TEST_F(TextureTest, PixelsAreSetWholeAndRgbKeepsNoAlpha)
{
    Texture2D* argb = Texture2D::Create(2, 1, TextureFormat::ARGB32, false);
    EXPECT_EQ(argb->GetPixels32(), std::vector<Color32>(2, Color32(0, 0, 0, 0)));
    EXPECT_THROW(argb->SetPixels32(std::vector<Color32>(3)), std::invalid_argument);
    argb->SetPixels32({{1, 2, 3, 4}, {5, 6, 7, 8}});
    EXPECT_EQ(argb->GetPixels32(), (std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    argb->Apply();
    EXPECT_EQ(argb->ApplyCount(), 1);

    Texture2D* rgb = Texture2D::Create(1, 1, TextureFormat::RGB24, false);
    rgb->SetPixels32({{1, 2, 3, 4}});
    // The alpha of 4 is dropped: RGB24 reads back as opaque.
    EXPECT_EQ(rgb->GetPixels32(), std::vector<Color32>{Color32(1, 2, 3, 255)});
    EXPECT_THROW(Texture2D::Create(Texture2D::kMaxSide + 1, 1, TextureFormat::RGB24, false),
                 std::invalid_argument);
    EXPECT_THROW(Texture2D::Create(-1, 1, TextureFormat::RGB24, false), std::invalid_argument);
}

// The chain halves the longer side down to 1: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes nine levels,
// as many as 256 gives. Without a chain, or with no pixels, there is one level.
TEST_F(TextureTest, MipmapCountFollowsTheLongerSide)
{
    const std::tuple<int, int, bool, int> cases[] = {
        {1, 1, true, 1},   {2, 1, true, 2},      {256, 128, true, 9},
        {300, 2, true, 9}, {256, 256, false, 1}, {0, 0, true, 1},
    };
    for (const auto& [width, height, chain, levels] : cases)
        EXPECT_EQ(Texture2D::Create(width, height, TextureFormat::ARGB32, chain)->MipmapCount(), levels)
            << width << "x" << height << " chain " << chain;
}

TEST_F(TextureTest, FloatColoursRoundToBytesAndClampCoordinates)
{
    Texture2D* texture = Texture2D::Create(3, 2, TextureFormat::ARGB32, false);
    EXPECT_EQ(texture->GetPixel(1, 1), Color::Clear());
    texture->SetPixel(2, 1, Color(1.0f, 0.5f, 0.0f, 0.25f));
    texture->SetPixel(3, 0, Color::White()); // outside: ignored
    texture->SetPixel(-1, 0, Color::White());
    // 0.5 x 255 = 127.5 rounds up to 128 and 0.25 x 255 = 63.75 to 64.
    const Color32 expected(255, 128, 0, 64);
    // Pixel (2, 1) in a texture 3 wide is at 1 x 3 + 2 = 5.
    EXPECT_EQ(texture->GetPixels32()[5], expected);
    // Compared through the bytes, because 128 / 255 is no longer exactly 0.5.
    EXPECT_EQ(texture->GetPixel(2, 1), expected.ToColor());
    // Clamped to the edge.
    EXPECT_EQ(texture->GetPixel(7, 9), expected.ToColor());
    // Reads clamp to (0, 0), which is still clear. Had the write at (-1, 0) been clamped in the
    // same way, this pixel would be white.
    EXPECT_EQ(texture->GetPixel(-4, -4), Color::Clear());
    const std::vector<Color> colors = texture->GetPixels();
    ASSERT_EQ(colors.size(), 6u);
    EXPECT_EQ(colors[5], expected.ToColor());

    Texture2D* rgb = Texture2D::Create(2, 1, TextureFormat::RGB24, false);
    EXPECT_EQ(rgb->GetPixel(0, 0), Color::Black());
    rgb->SetPixels({Color(0.0f, 0.0f, 1.0f, 0.0f), Color(2.0f, -1.0f, 0.5f, 0.5f)});
    // 2.0 and -1.0 are held to 255 and 0, and the given alphas of 0 and 0.5 both become 255.
    EXPECT_EQ(rgb->GetPixels32(), (std::vector<Color32>{{0, 0, 255, 255}, {255, 0, 128, 255}}));
    rgb->SetPixel(0, 0, Color::Clear());
    EXPECT_EQ(rgb->GetPixels32()[0], Color32(0, 0, 0, 255));
    EXPECT_THROW(rgb->SetPixels({Color::White()}), std::invalid_argument);
    // With no pixels there is no edge to clamp to, so the result is clear even for RGB24, where a
    // new pixel reads as black.
    EXPECT_EQ(Texture2D::Create(0, 0, TextureFormat::RGB24, false)->GetPixel(0, 0), Color::Clear());
}

TEST_F(TextureTest, PngEncodingKeepsEveryPixelTopRowFirst)
{
    Texture2D* texture = Texture2D::Create(3, 2, TextureFormat::ARGB32, false);
    // Every channel differs, so swapped channels or rows would show. The pixel with alpha 0 keeps
    // its colour, which multiplying by alpha on the way would lose.
    const std::vector<Color32> pixels = {{1, 2, 3, 4},      {5, 6, 7, 8},    {9, 10, 11, 12},
                                         {13, 14, 15, 255}, {17, 18, 19, 0}, {21, 22, 23, 128}};
    texture->SetPixels32(pixels);
    const std::vector<std::uint8_t> png = texture->EncodeToPNG();
    const ReferenceImage reference = ReferenceDecodePng(png);
    ASSERT_EQ(reference.width, 3);
    ASSERT_EQ(reference.height, 2);
    // The file's first row is the texture's top row.
    const std::vector<std::uint8_t> expected = {13, 14, 15, 255, 17, 18, 19, 0, 21, 22, 23, 128,
                                                1,  2,  3,  4,   5,  6,  7,  8, 9,  10, 11, 12};
    EXPECT_EQ(reference.rgba, expected);

    Texture2D* loaded = Texture2D::Create(0, 0, TextureFormat::RGB24, false);
    ASSERT_TRUE(loaded->LoadImage(png.data(), png.size()));
    // The format follows the file, which has alpha, and not the RGB24 the texture was made with.
    EXPECT_EQ(loaded->Format(), TextureFormat::ARGB32);
    // Loading turns the rows back to bottom first, and PNG is lossless, so the pixels match
    // exactly.
    EXPECT_EQ(loaded->GetPixels32(), pixels);

    EXPECT_TRUE(Texture2D::Create(0, 4, TextureFormat::ARGB32, false)->EncodeToPNG().empty());
    // A texture this wide can be created but not encoded; like one without pixels, it gives empty
    // data instead of an error.
    EXPECT_TRUE(Texture2D::Create(8193, 1, TextureFormat::ARGB32, false)->EncodeToPNG().empty());
}

TEST_F(TextureTest, JpegEncodingAtAQualityDecodesClose)
{
    Texture2D* texture = Texture2D::Create(16, 8, TextureFormat::RGB24, false);
    std::vector<Color32> pixels(16 * 8, Color32(30, 160, 220, 255));
    texture->SetPixels32(pixels);
    for (const int quality : {50, 75, 100})
    {
        const std::vector<std::uint8_t> jpeg = texture->EncodeToJPG(quality);
        const ReferenceImage reference = ReferenceDecodeJpeg(jpeg);
        ASSERT_EQ(reference.width, 16);
        ASSERT_EQ(reference.height, 8);
        // Made with another size and format, so that both must be replaced by the load.
        Texture2D* loaded = Texture2D::Create(2, 2, TextureFormat::ARGB32, false);
        ASSERT_TRUE(loaded->LoadImage(jpeg.data(), jpeg.size()));
        EXPECT_EQ(loaded->Format(), TextureFormat::RGB24);
        ExpectNear(loaded->GetPixels32()[37], pixels[37]);
        EXPECT_NEAR(reference.rgba[1], 160, 8) << quality;
    }
    // Lower quality rounds more coarsely and so needs fewer bytes.
    EXPECT_LT(texture->EncodeToJPG(1).size(), texture->EncodeToJPG(100).size());
    // Leaving the argument out means quality 75.
    EXPECT_EQ(texture->EncodeToJPG(), texture->EncodeToJPG(75));
}

TEST_F(TextureTest, DestroyedNowOrAtTheFramesEnd)
{
    Texture2D* later = Texture2D::Create(2, 2, TextureFormat::RGB24, false);
    Texture2D* now = Texture2D::Create(2, 2, TextureFormat::RGB24, false);
    // The handles are taken while both textures live; after destruction only they may be asked,
    // since the raw pointers dangle.
    const Handle<Texture2D> laterHandle(later);
    const Handle<Texture2D> nowHandle(now);
    Object::Destroy(later);
    Object::DestroyImmediate(now);
    EXPECT_EQ(nowHandle.Get(), nullptr);
    // A texture destroyed the deferred way stays usable, marked, until the frame has run. The test
    // stops here if it is already gone, because the next check reads through the raw pointer.
    ASSERT_NE(laterHandle.Get(), nullptr);
    EXPECT_TRUE(later->IsMarkedForDestroy());
    Ostrel::Engine::Instance().RunFrame();
    EXPECT_EQ(laterHandle.Get(), nullptr);
}

} // namespace
