// Textures: creation limits, pixels bottom row first, the alpha of RGB24,
// and JPEG loading of baseline, progressive, subsampled, truncated, bogus
// and oversized images.
#include "EngineFixture.h"
#include "JpegSamples.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Resources.h"

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using TextureTest = EngineFixture;

// Near enough for a lossy codec on flat colour.
void ExpectNear(const Color32& actual, const Color32& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 8) << actual;
    EXPECT_NEAR(actual.g, expected.g, 8) << actual;
    EXPECT_NEAR(actual.b, expected.b, 8) << actual;
    EXPECT_EQ(actual.a, expected.a) << actual;
}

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
        Texture2D* texture = Texture2D::Create(0, 0, TextureFormat::RGB24, false);
        const std::vector<std::uint8_t> jpeg = MakeJpeg(options);
        ASSERT_TRUE(texture->LoadImage(jpeg.data(), jpeg.size()));
        EXPECT_EQ(texture->Width(), options.width);
        EXPECT_EQ(texture->Height(), options.height);
        const std::vector<Color32> pixels = texture->GetPixels32();
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(options.width * options.height));
        // Away from the red-blue border, where chroma sampling blurs.
        ExpectNear(pixels.front(), Color32(0, 0, 255, 255));
        ExpectNear(pixels.back(), Color32(255, 0, 0, 255));
    }
}

TEST_F(TextureTest, DamagedOrOversizedJpegsLeaveTheTextureAlone)
{
    const std::vector<std::uint8_t> sound = MakeJpeg({});
    const std::vector<std::uint8_t> truncated(sound.begin(),
                                              sound.begin() + static_cast<long>(sound.size() * 2 / 3));
    const std::vector<std::uint8_t> bogus = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    const std::vector<std::uint8_t> wide = MakeJpeg({Texture2D::kMaxSide + 1, 1, false, false});
    const std::vector<std::uint8_t> empty;
    for (const std::vector<std::uint8_t>* data : {&truncated, &bogus, &wide, &empty})
    {
        Texture2D* texture = Texture2D::Create(2, 3, TextureFormat::RGB24, false);
        EXPECT_FALSE(texture->LoadImage(data->data(), data->size())) << data->size();
        EXPECT_EQ(texture->Width(), 2);
        EXPECT_EQ(texture->Height(), 3);
    }
}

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
    EXPECT_EQ(rgb->GetPixels32(), std::vector<Color32>{Color32(1, 2, 3, 255)});
    EXPECT_THROW(Texture2D::Create(Texture2D::kMaxSide + 1, 1, TextureFormat::RGB24, false),
                 std::invalid_argument);
    EXPECT_THROW(Texture2D::Create(-1, 1, TextureFormat::RGB24, false), std::invalid_argument);
}

} // namespace

namespace
{

TEST_F(TextureTest, BuiltinTexturesAreFoundByNameHandedOverFirst)
{
    BundleAssetRecord record;
    record.kind = AssetKind::Texture2D;
    record.name = "distortionTexture";
    record.width = 8;
    record.height = 8;
    BundleBody body;
    body.name = "builtin";
    body.assets.push_back(record);
    record.kind = AssetKind::Generic;
    record.name = "LUT_Standard_1024x32";
    body.assets.push_back(record);
    Resources::AddBundle(AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body)));

    Texture2D* fromBundle = Resources::GetBuiltinTexture("distortionTexture");
    ASSERT_NE(fromBundle, nullptr);
    EXPECT_EQ(fromBundle->Width(), 8);
    // A bundle asset of another kind is no texture.
    EXPECT_EQ(Resources::GetBuiltinTexture("LUT_Standard_1024x32"), nullptr);

    Texture2D* lut = Texture2D::Create(1024, 32, TextureFormat::ARGB32, false);
    lut->SetName("LUT_Standard_1024x32");
    Texture2D* noise = Texture2D::Create(4, 4, TextureFormat::RGB24, false);
    noise->SetName("distortionTexture");
    Resources::AddBuiltinTexture(lut);
    Resources::AddBuiltinTexture(noise);
    Resources::AddBuiltinTexture(nullptr);
    EXPECT_EQ(Resources::GetBuiltinTexture("LUT_Standard_1024x32"), lut);
    EXPECT_EQ(Resources::GetBuiltinTexture("distortionTexture"), noise);
    EXPECT_EQ(Resources::GetBuiltinTexture("nothing"), nullptr);

    // A destroyed one is not found; the bundle's is again.
    Ostrel::DestroyImmediate(noise, true);
    EXPECT_EQ(Resources::GetBuiltinTexture("distortionTexture"), fromBundle);
    Engine::Instance().Reset();
    EXPECT_EQ(Resources::GetBuiltinTexture("LUT_Standard_1024x32"), nullptr);
}

} // namespace
