// The bilinear down-scaling: the scaled sides in integers, hand-computed
// pixels of tiny pictures (alpha mixed like the colours), and a texture
// scaled in its format with the source destroyed at the end of the frame.
#include "scriptlib/ScaleTextureBilinear.h"

#include "platform/engine/Assets.h"
#include "platform/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Ostrel::Color32;

struct SideCase
{
    int side;
    int limit;
    int reference;
    int expected;
};

TEST(ScaledSide, RoundsUpInIntegersAndKeepsTheSideOutsideTheLimit)
{
    const SideCase cases[] = {
        {1920, 512, 1920, 512},
        {1080, 512, 1920, 288}, // a float factor would give 513 x 289
        {1920, 0, 1920, 1920},
        {1080, 0, 1920, 1080}, // no limit
        {1920, 1920, 1920, 1920},
        {1920, 4096, 1920, 1920},
        {1080, 4096, 1920, 1080}, // not below the side
        {1920, -5, 1920, 1920},
        {333, 100, 1000, 34},
        {1, 2, 3, 1},
        {3, 2, 3, 2},
        {8192, 8191, 8192, 8191},
    };
    for (const SideCase& c : cases)
        EXPECT_EQ(ScaledSide(c.side, c.limit, c.reference), c.expected)
            << c.side << " by " << c.limit << "/" << c.reference;
}

struct PixelCase
{
    const char* name;
    int width;
    int height;
    std::vector<Color32> from; // bottom row first
    int limit;
    int reference;
    int newWidth;
    int newHeight;
    std::vector<Color32> expected;
};

TEST(ScaleBilinearPixels, HandComputedTinyPictures)
{
    const Color32 a(10, 20, 30, 77);
    const Color32 b(200, 100, 0, 255);
    const Color32 c(40, 60, 80, 100);
    const Color32 d(0, 0, 0, 0);
    const PixelCase cases[] = {
        // r = 2: the one new pixel samples (0, 0) exactly.
        {"2x2 to 1x1", 2, 2, {a, b, c, d}, 1, 2, 1, 1, {a}},
        // r = 1.5: (1, 0) lies half-way between source pixels 1 and 2.
        {"3x1 to 2x1",
         3,
         1,
         {Color32(0, 0, 0, 0), Color32(10, 100, 250, 40), Color32(30, 200, 50, 200)},
         2,
         3,
         2,
         1,
         {Color32(0, 0, 0, 0), Color32(20, 150, 150, 120)}},
        // (1, 1) samples (1.5, 1.5): the mean of the four upper right source
        // pixels; (1, 0) and (0, 1) lie half-way along a row and a column.
        {"3x3 to 2x2",
         3,
         3,
         {Color32(1, 0, 0, 255), Color32(2, 0, 0, 255), Color32(4, 0, 0, 255), Color32(6, 0, 0, 255),
          Color32(10, 4, 0, 0), Color32(20, 8, 0, 40), Color32(8, 0, 0, 255), Color32(30, 12, 0, 80),
          Color32(40, 16, 0, 120)},
         2,
         3,
         2,
         2,
         {Color32(1, 0, 0, 255), Color32(3, 0, 0, 255), Color32(7, 0, 0, 255), Color32(25, 10, 0, 60)}},
        // Alpha is mixed like the colours: r = 4/3 puts the new pixels a
        // third and two thirds of the way between source pixels.
        {"4x1 to 3x1 alpha kept",
         4,
         1,
         {Color32(0, 0, 0, 0), Color32(0, 0, 0, 100), Color32(0, 0, 0, 200), Color32(0, 0, 0, 40)},
         3,
         4,
         3,
         1,
         {Color32(0, 0, 0, 0), Color32(0, 0, 0, 133), Color32(0, 0, 0, 93)}},
    };
    for (const PixelCase& k : cases)
    {
        ASSERT_EQ(ScaledSide(k.width, k.limit, k.reference), k.newWidth) << k.name;
        ASSERT_EQ(ScaledSide(k.height, k.limit, k.reference), k.newHeight) << k.name;
        std::vector<Color32> to(k.expected.size());
        ScaleBilinearPixels(k.from, k.width, k.height, to, k.newWidth, k.newHeight,
                            static_cast<float>(k.reference) / static_cast<float>(k.limit));
        EXPECT_EQ(to, k.expected) << k.name;
    }
}

class ScaleTextureBilinearTest : public EngineTesting::EngineFixture
{
};

TEST_F(ScaleTextureBilinearTest, MakesANewTextureInTheSourceFormatAndDestroysTheSourceAtTheEndOfTheFrame)
{
    Ostrel::Texture2D* source = Ostrel::Texture2D::Create(3, 1, Ostrel::TextureFormat::ARGB32, false);
    source->SetPixels32({Color32(0, 0, 0, 0), Color32(10, 100, 250, 40), Color32(30, 200, 50, 200)});
    const Ostrel::Handle<Ostrel::Texture2D> kept(source);
    Ostrel::Texture2D* scaled = ScaleTextureBilinear(*source, 2, 3);
    ASSERT_NE(scaled, source);
    EXPECT_EQ(scaled->Width(), 2);
    EXPECT_EQ(scaled->Height(), 1);
    EXPECT_EQ(scaled->Format(), Ostrel::TextureFormat::ARGB32);
    EXPECT_EQ(scaled->GetPixels32(), (std::vector<Color32>{Color32(0, 0, 0, 0), Color32(20, 150, 150, 120)}));
    EXPECT_EQ(scaled->ApplyCount(), 0) << "set, not applied";
    EXPECT_NE(kept.Get(), nullptr) << "the source lives until the end of the frame";
    RunFrames(1);
    EXPECT_EQ(kept.Get(), nullptr);
}

} // namespace
