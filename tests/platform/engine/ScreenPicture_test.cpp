// What camera renders draw: the clear to the background, the layers' test
// pictures of the culling mask blended by alpha, into a render texture or
// the screen's picture, and ReadPixels from either, reading only inside.
#include "EngineFixture.h"

#include "platform/engine/Assets.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenPicture.h"

#include <cmath>
#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using ScreenPictureTest = EngineFixture;

const Color32 Red(255, 0, 0, 255);
const Color32 Green(0, 255, 0, 255);

// Pixels are stored row by row, so (x, y) sits at y * width + x: with width 4, (3, 1) is element
// 7. Nothing checks the range, and the width must be that of the picture the pixels came from.
Color32 At(const std::vector<Color32>& pixels, int width, int x, int y)
{
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
}

TEST_F(ScreenPictureTest, TheScreenIsBlackAtItsSizeUntilDrawn)
{
    EXPECT_EQ(ScreenPicture::Pixels().size(),
              static_cast<std::size_t>(Screen::Width()) * static_cast<std::size_t>(Screen::Height()));
    EXPECT_EQ(ScreenPicture::Pixels().front(), Color32(0, 0, 0, 255));
    // A null target means the screen's picture. The mask of -1 has every layer bit set, but no
    // layer picture has been given yet, so the blue of the clear is what is left.
    ScreenPicture::DrawCamera(nullptr, true, Color(0.0f, 0.0f, 1.0f, 1.0f), -1);
    EXPECT_EQ(ScreenPicture::Pixels().back(), Color32(0, 0, 255, 255));
    Screen::SetSize(40, 30);
    // The new size counts from the next frame. The picture is then 1200 pixels and black again, so
    // the blue drawn before must not survive the change.
    Engine::Instance().RunFrame();
    ASSERT_EQ(ScreenPicture::Pixels().size(), 40u * 30u);
    EXPECT_EQ(ScreenPicture::Pixels().back(), Color32(0, 0, 0, 255));
}

TEST_F(ScreenPictureTest, OnlyTheLayersOfTheMaskAreDrawnBlendedByAlpha)
{
    RenderTexture* target = RenderTexture::New(4, 2, 0);
    ASSERT_TRUE(target->Create());
    ScreenPicture::SetLayerPicture(3, LayerPicture::Filled(0, 0, 2, 2, Red));
    // The 9 by 9 square runs past the 4 by 2 target and is cut at its edge, leaving (1, 1) to (3,
    // 1) covered.
    ScreenPicture::SetLayerPicture(5, LayerPicture::Filled(1, 1, 9, 9, Color32(0, 255, 0, 128)));
    ScreenPicture::SetLayerPicture(31, LayerPicture::Filled(3, 0, 1, 1, Green));
    struct Case
    {
        int mask;
        Color32 at00, at11, at31, at30;
    };
    const Color32 background(0, 0, 255, 255);
    // Alpha 128 keeps 127/255 of what lies below: red 255 becomes 127 and green becomes 128, while
    // the result stays opaque.
    const Color32 halfGreenOverRed(127, 128, 0, 255);
    const Color32 halfGreenOverBlue(0, 128, 127, 255);
    const Case cases[] = {
        {0, background, background, background, background},
        {1 << 3, Red, Red, background, background},
        {1 << 5, background, halfGreenOverBlue, halfGreenOverBlue, background},
        {(1 << 3) | (1 << 5), Red, halfGreenOverRed, halfGreenOverBlue, background},
        {1 << 31, background, background, background, Green},
        {-1, Red, halfGreenOverRed, halfGreenOverBlue, Green},
    };
    // One target serves all cases. The clear in each draw keeps the pictures of one case out of
    // the next.
    for (const Case& c : cases)
    {
        ScreenPicture::DrawCamera(target, true, background.ToColor(), c.mask);
        const std::vector<Color32> pixels = target->GetPixels32();
        EXPECT_EQ(At(pixels, 4, 0, 0), c.at00) << c.mask;
        EXPECT_EQ(At(pixels, 4, 1, 1), c.at11) << c.mask;
        EXPECT_EQ(At(pixels, 4, 3, 1), c.at31) << c.mask;
        EXPECT_EQ(At(pixels, 4, 3, 0), c.at30) << c.mask;
    }
    // Without a clear, pictures go over what is there.
    ScreenPicture::DrawCamera(target, false, background.ToColor(), 1 << 5);
    // The last case left (127, 128, 0) here. Blending once more gives red 127 * 127/255 = 63 and
    // green 128 + 128 * 127/255 = 192.
    EXPECT_EQ(At(target->GetPixels32(), 4, 1, 1), Color32(63, 192, 0, 255));
    // A target not created is left alone.
    target->LoseContents();
    ScreenPicture::DrawCamera(target, true, background.ToColor(), -1);
    EXPECT_FALSE(target->IsCreated());

    // Layers run from 0 to 31, one per mask bit, so 32 is the first number refused.
    EXPECT_THROW(ScreenPicture::SetLayerPicture(32, LayerPicture::Filled(0, 0, 1, 1, Red)),
                 std::invalid_argument);
    // A 2 by 2 picture needs four pixels; with three its size and its data disagree.
    LayerPicture bad = LayerPicture::Filled(0, 0, 2, 2, Red);
    bad.pixels.pop_back();
    EXPECT_THROW(ScreenPicture::SetLayerPicture(1, bad), std::invalid_argument);
}

TEST_F(ScreenPictureTest, ReadPixelsReadsTheActiveTargetOrTheScreenOnlyInside)
{
    Screen::SetSize(8, 6);
    Engine::Instance().RunFrame();
    ScreenPicture::SetLayerPicture(0, LayerPicture::Filled(6, 4, 2, 2, Red));
    ScreenPicture::DrawCamera(nullptr, true, Color(0.0f, 0.0f, 0.0f, 1.0f), 1);

    // From (6, 4), 4 by 4: only the 2 by 2 inside the screen is read.
    Texture2D* capture = Texture2D::Create(4, 4, TextureFormat::RGB24, false);
    // The rectangle would reach (10, 8), but the screen ends at (8, 6).
    capture->ReadPixels(Rect(6.0f, 4.0f, 4.0f, 4.0f), 0, 0);
    const std::vector<Color32> pixels = capture->GetPixels32();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(pixels, 4, x, y), x < 2 && y < 2 ? Red : Color32(0, 0, 0, 255)) << x << "," << y;

    // Sizes far beyond any picture, and no number, read nothing more.
    capture->ReadPixels(Rect(-1.0e30f, 0.0f, 2.0e30f, 1.0e30f), -5, -5);
    // Converting such floats straight to int is undefined in C++, so they must be limited first.
    // The comparison below covers both calls.
    capture->ReadPixels(Rect(std::nanf(""), 0.0f, std::nanf(""), 4.0f), 0, 0);
    EXPECT_EQ(capture->GetPixels32(), pixels);

    // The active target instead of the screen, alpha kept in ARGB32.
    RenderTexture* target = RenderTexture::New(2, 2, 0);
    ASSERT_TRUE(target->Create());
    target->SetPixels32(std::vector<Color32>(4, Color32(9, 8, 7, 6)));
    RenderTexture::SetActive(target);
    // Of the three pixels asked for, (1, 1) alone lies in the 2 by 2 target. The other two keep
    // the zeros of the new texture, alpha included.
    Texture2D* fromTarget = Texture2D::Create(3, 1, TextureFormat::ARGB32, false);
    fromTarget->ReadPixels(Rect(1.0f, 1.0f, 3.0f, 1.0f), 0, 0);
    EXPECT_EQ(fromTarget->GetPixels32(),
              (std::vector<Color32>{Color32(9, 8, 7, 6), Color32(0, 0, 0, 0), Color32(0, 0, 0, 0)}));
    // The active target is shared state that ReadPixels consults, so it is put back to the screen.
    RenderTexture::SetActive(nullptr);
}

} // namespace
