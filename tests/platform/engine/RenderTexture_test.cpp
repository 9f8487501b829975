// Render textures (creation limits, loss of contents, the active target),
// reading pixels back from the active target, the global shader floats and
// keywords, fog and the recorded clipboard.
#include "EngineFixture.h"

#include "platform/engine/Clipboard.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderTexture.h"

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using RenderTextureTest = EngineFixture;

// Width and height are checked separately against the range 1 to 8192: both ends are accepted,
// while 0 and 8193 are refused on either side and -1 on the width.
TEST_F(RenderTextureTest, CreatesOnlyWithinTheDeviceLimits)
{
    struct Case
    {
        int width;
        int height;
        bool created;
    };
    const Case cases[] = {
        {1, 1, true},    {200, 100, true}, {8192, 8192, true}, {0, 100, false},
        {100, 0, false}, {-1, 10, false},  {8193, 10, false},  {10, 8193, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RenderTexture* texture = RenderTexture::New(c.width, c.height, 16, RenderTextureFormat::ARGB32,
                                                    RenderTextureReadWrite::Linear);
        // New records just the request; nothing exists on the device until Create. A refused
        // Create returns false and leaves the request readable, so the -1 x 10 case still reports
        // a width of -1 and a depth of 16.
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(texture->Create(), c.created);
        EXPECT_EQ(texture->IsCreated(), c.created);
        EXPECT_EQ(texture->Width(), c.width);
        EXPECT_EQ(texture->Height(), c.height);
        EXPECT_EQ(texture->Depth(), 16);
        EXPECT_EQ(texture->ColorFormat(), RenderTextureFormat::ARGB32);
        EXPECT_EQ(texture->ReadWrite(), RenderTextureReadWrite::Linear);
        EXPECT_EQ(texture->Format(), TextureFormat::ARGB32);
    }
}

TEST_F(RenderTextureTest, LostContentsReadAsNotCreatedUntilCreatedAgain)
{
    RenderTexture* texture = RenderTexture::New(4, 2, 16);
    texture->SetName("target");
    ASSERT_TRUE(texture->Create());
    // Eight colours fill the 4 x 2 texture, and the non-zero value makes the later loss visible.
    texture->SetPixels32(std::vector<Color32>(8, Color32(9, 8, 7, 6)));
    texture->LoseContents();
    EXPECT_FALSE(texture->IsCreated());
    // After the loss the read gives transparent black instead of the old (9, 8, 7, 6), and it does
    // not fail although the texture is not created.
    EXPECT_EQ(texture->GetPixels32()[0], Color32(0, 0, 0, 0));
    EXPECT_TRUE(texture->Create());
    EXPECT_TRUE(texture->IsCreated());
    // Release ends the created state but not the object, which is why its name can still be read
    // afterwards.
    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->Name(), "target");
}

TEST_F(RenderTextureTest, DestroyedByPlainDestroyAndActiveReadsNull)
{
    RenderTexture* texture = RenderTexture::New(4, 4, 0);
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::Active(), texture);
    // The texture is destroyed while it is still the active target, so Active has to turn null by
    // itself instead of handing out a dead pointer. The empty log shows that this counts as normal
    // use.
    Object::DestroyImmediate(texture);
    EXPECT_EQ(RenderTexture::Active(), nullptr);
    EXPECT_TRUE(m_logs.empty());
}

TEST_F(RenderTextureTest, ReadPixelsCopiesFromTheActiveTarget)
{
    RenderTexture* target = RenderTexture::New(3, 2, 16, RenderTextureFormat::ARGB32);
    ASSERT_TRUE(target->Create());
    std::vector<Color32> pixels;
    // The red channel numbers the pixels from the bottom row up: 0 1 2 below, 3 4 5 above. Alpha
    // 10 tells a copied pixel from an untouched one, whose alpha is 0.
    for (std::uint8_t i = 0; i < 6; ++i)
        pixels.emplace_back(i, 0, 0, 10);
    target->SetPixels32(pixels);

    struct Case
    {
        Rect source;
        int destX;
        int destY;
        std::vector<Color32> expected; // a 2 x 2 texture, bottom row first
    };
    const Color32 b(0, 0, 0, 0);
    // The second case takes x 1 to 2 of the upper row, pixels 4 and 5, into the bottom row and
    // leaves the top row blank. The third overhangs the target: column 2 (pixels 2 and 5) lands in
    // the right column, and column 3, which does not exist, is dropped without an error.
    const Case cases[] = {
        {Rect(0, 0, 2, 2), 0, 0, {{0, 0, 0, 10}, {1, 0, 0, 10}, {3, 0, 0, 10}, {4, 0, 0, 10}}},
        {Rect(1, 1, 2, 1), 0, 0, {{4, 0, 0, 10}, {5, 0, 0, 10}, b, b}},
        {Rect(2, 0, 2, 2), 1, 0, {b, {2, 0, 0, 10}, b, {5, 0, 0, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y << " to " << c.destX);
        RenderTexture::SetActive(target);
        Texture2D* copy = Texture2D::Create(2, 2, TextureFormat::ARGB32, false);
        copy->ReadPixels(c.source, c.destX, c.destY);
        EXPECT_EQ(copy->GetPixels32(), c.expected);
    }

    // With no active target the read gives opaque black; alpha 255 sets it apart from a copy that
    // wrote nothing.
    RenderTexture::SetActive(nullptr);
    Texture2D* fromScreen = Texture2D::Create(1, 1, TextureFormat::ARGB32, false);
    fromScreen->ReadPixels(Rect(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(fromScreen->GetPixels32()[0], Color32(0, 0, 0, 255));
}

TEST_F(RenderTextureTest, GlobalsFogAndClipboardAreKeptAndReset)
{
    EXPECT_EQ(Shader::GetGlobalFloat("qoxLightMapMultiply"), 0.0f);
    Shader::SetGlobalFloat("qoxLightMapMultiply", 2.5f);
    Shader::SetGlobalFloat("qoxLightMapMultiply", 3.0f);
    EXPECT_EQ(Shader::GetGlobalFloat("qoxLightMapMultiply"), 3.0f);
    EXPECT_FALSE(Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_ON"));
    Shader::EnableKeyword("QOX_ALTITUDE_FOG_ON");
    // Enabled twice on purpose: the single disable below must be enough, so keywords are on or off
    // and are not counted.
    Shader::EnableKeyword("QOX_ALTITUDE_FOG_ON");
    EXPECT_TRUE(Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_ON"));
    Shader::DisableKeyword("QOX_ALTITUDE_FOG_ON");
    EXPECT_FALSE(Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_ON"));
    // Left enabled so that Reset has a keyword to clear; the fog one is already off by now.
    Shader::EnableKeyword("KEPT");
    RenderSettings::SetFog(true);
    EXPECT_TRUE(RenderSettings::Fog());
    Clipboard::SetText("copied");
    EXPECT_EQ(Clipboard::Text(), "copied");

    // Reset has to return the float, keyword, fog and clipboard to their starting values, or state
    // set by one test would leak into the next.
    Engine::Instance().Reset();
    EXPECT_EQ(Shader::GetGlobalFloat("qoxLightMapMultiply"), 0.0f);
    EXPECT_FALSE(Shader::IsKeywordEnabled("KEPT"));
    EXPECT_FALSE(RenderSettings::Fog());
    EXPECT_EQ(Clipboard::Text(), "");
}

} // namespace
