// ScreenPicture: what the stand-in draws instead of rendering. The screen has
// a picture of its size (opaque black until a camera draws, and again after
// the screen changes size), which Texture2D::ReadPixels reads when no render
// target is active. Tests give each layer a test picture: a rectangle of
// colours at a place in target pixels. A camera render clears its target
// (its render texture, or the screen's picture) by its clear mode, then
// draws the test pictures of the layers in its culling mask over it, lowest
// layer first, each pixel blended by its alpha (colour × a + below × (1 -
// a), alpha likewise). Pixels are kept bottom row first. Main thread only.
#pragma once

#include "platform/engine/Color.h"
#include "platform/engine/Color32.h"

#include <vector>

namespace Ostrel
{

class RenderTexture;

// A layer's test picture: width * height colours, the bottom row first,
// placed with its bottom left corner at (x, y) of the target.
struct LayerPicture
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;

    // A rectangle of one colour.
    static LayerPicture Filled(int x, int y, int width, int height, const Color32& color);
};

class ScreenPicture
{
public:
    static int Width();
    static int Height();
    // Screen width * height colours, the bottom row first.
    static const std::vector<Color32>& Pixels();

    // Throws std::invalid_argument unless the picture holds width * height
    // colours; layer 0 to 31.
    static void SetLayerPicture(int layer, LayerPicture picture);
    static void ClearLayerPictures();

    // One camera render: a target that is not null but not created is left
    // alone. clearColor clears to background first.
    static void DrawCamera(RenderTexture* target, bool clearColor, const Color& background, int cullingMask);

    // The screen black again, no layer pictures (the engine's reset).
    static void Reset();
};

} // namespace Ostrel
