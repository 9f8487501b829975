// The screen's picture and the layers' test pictures that camera renders draw.
#include "platform/engine/ScreenPicture.h"

#include "platform/engine/RenderTexture.h"
#include "platform/engine/Screen.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace Ostrel
{

namespace
{

// Composes camera output in software from one screen-sized pixel buffer and 32 optional layer
// pictures, all kept in a single static state. DrawCamera either just notes a clear colour, when
// the target is the screen and no picture would show, or blends the visible pictures over the
// target's pixels. Access to the screen's pixels goes through ScreenPixels, which first refits the
// buffer to the current screen size and then writes a waiting clear, so readers see the result as
// if each clear had been done at once.
struct Pictures
{
    int width = 0;
    int height = 0;
    std::vector<Color32> screen;
    // A clear not yet written: a frame's renders usually draw no test
    // picture, so the screen is filled only when someone reads or draws it.
    std::optional<Color32> pendingClear;
    std::array<std::optional<LayerPicture>, 32> layers;
};

Pictures& State()
{
    static Pictures pictures;
    return pictures;
}

// The screen's picture sized to the screen now (black again after a change
// of size, which drops a pending clear).
void FitScreen()
{
    Pictures& state = State();
    // The empty test covers the first use and the time after Reset, which empties the buffer but
    // leaves width and height as they were.
    if (state.width != Screen::Width() || state.height != Screen::Height() || state.screen.empty())
    {
        state.width = Screen::Width();
        state.height = Screen::Height();
        state.screen.assign(static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.height),
                            Color32(0, 0, 0, 255));
        state.pendingClear.reset();
    }
}

// The screen's picture at the screen's size now, a pending clear written.
std::vector<Color32>& ScreenPixels()
{
    FitScreen();
    Pictures& state = State();
    if (state.pendingClear)
    {
        std::fill(state.screen.begin(), state.screen.end(), *state.pendingClear);
        state.pendingClear.reset();
    }
    return state.screen;
}

// Mixes one channel in integers; the + 127 rounds to the nearest value instead of down. Over 200,
// under 101, alpha 128: 25600 + 12827 + 127 = 38554, divided by 255 gives 151, where plain
// division would give 150.
std::uint8_t Blend(std::uint8_t over, std::uint8_t under, std::uint8_t alpha)
{
    return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// Pixels outside the target are skipped, so a picture may hang over an edge: at x = -2 with width
// 5, columns 2 to 4 land on x 0 to 2.
void Draw(const LayerPicture& picture, std::vector<Color32>& pixels, int width, int height)
{
    for (int row = 0; row < picture.height; ++row)
    {
        const int y = picture.y + row;
        if (y < 0 || y >= height)
            continue;
        for (int column = 0; column < picture.width; ++column)
        {
            const int x = picture.x + column;
            if (x < 0 || x >= width)
                continue;
            const Color32& over =
                picture.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width) +
                               static_cast<std::size_t>(column)];
            Color32& under = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
            // Alpha is blended towards 255, not towards the picture's own alpha, so drawing only
            // adds coverage: an opaque pixel stays at 255, and alpha 128 over 0 gives 128.
            under = Color32(Blend(over.r, under.r, over.a), Blend(over.g, under.g, over.a),
                            Blend(over.b, under.b, over.a), Blend(255, under.a, over.a));
        }
    }
}

} // namespace

LayerPicture LayerPicture::Filled(int x, int y, int width, int height, const Color32& color)
{
    LayerPicture picture;
    picture.x = x;
    picture.y = y;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), color);
    return picture;
}

int ScreenPicture::Width()
{
    return Screen::Width();
}

int ScreenPicture::Height()
{
    return Screen::Height();
}

// Reading writes a waiting clear first. The reference is to the shared buffer, so later renders
// and size changes show through it; copy the pixels to keep them.
const std::vector<Color32>& ScreenPicture::Pixels()
{
    return ScreenPixels();
}

void ScreenPicture::SetLayerPicture(int layer, LayerPicture picture)
{
    if (layer < 0 || layer >= 32)
        throw std::invalid_argument("ScreenPicture: no layer " + std::to_string(layer));
    // Negative sizes are tested before the casts, because -1 by -1 wraps to 1 as std::size_t and
    // would match a single colour. Draw indexes the pixels relying on this check.
    if (picture.width < 0 || picture.height < 0 ||
        picture.pixels.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        throw std::invalid_argument("ScreenPicture: a layer picture needs width * height colours");
    State().layers[static_cast<std::size_t>(layer)] = std::move(picture);
}

void ScreenPicture::ClearLayerPictures()
{
    for (std::optional<LayerPicture>& layer : State().layers)
        layer.reset();
}

void ScreenPicture::DrawCamera(RenderTexture* target, bool clearColor, const Color& background,
                               int cullingMask)
{
    if (target != nullptr && !target->IsCreated())
        return;
    const Pictures& state = State();
    // Whether the camera sees a picture on the layer.
    const auto drawn = [&](std::size_t layer)
    { return state.layers[layer] && (static_cast<unsigned>(cullingMask) >> layer & 1u) != 0; };
    // Bit n of the mask admits layer n: mask 5 draws layers 0 and 2, and -1 draws all 32.
    bool drawsLayer = false;
    for (std::size_t layer = 0; layer < state.layers.size(); ++layer)
        drawsLayer = drawsLayer || drawn(layer);
    // Only the screen can put off a clear; a render texture goes on below even when no picture is
    // drawn, as its pixels must be written now.
    if (target == nullptr && !drawsLayer)
    {
        // Nothing to draw on the screen: a clear waits until it is read.
        if (clearColor)
        {
            // The buffer is fitted before the clear is noted, because fitting after a size change
            // drops a pending clear and would lose this one at the next read.
            FitScreen();
            State().pendingClear = Color32::FromColor(background);
        }
        return;
    }
    const int width = target != nullptr ? target->Width() : Screen::Width();
    const int height = target != nullptr ? target->Height() : Screen::Height();
    std::vector<Color32> targetPixels;
    if (target != nullptr)
        targetPixels = target->GetPixels32();
    // A render texture is edited as a copy and handed back at the end. For the screen,
    // ScreenPixels writes any earlier pending clear first, so a camera that does not clear draws
    // over it.
    std::vector<Color32>& pixels = target != nullptr ? targetPixels : ScreenPixels();
    if (clearColor)
        std::fill(pixels.begin(), pixels.end(), Color32::FromColor(background));
    for (std::size_t layer = 0; layer < state.layers.size(); ++layer)
    {
        if (drawn(layer))
            Draw(*state.layers[layer], pixels, width, height);
    }
    if (target != nullptr)
        target->SetPixels32(std::move(targetPixels));
}

void ScreenPicture::Reset()
{
    // Emptying the buffer is enough to make the screen black: FitScreen refills it with opaque
    // black at the next use.
    Pictures& state = State();
    state.screen.clear();
    state.pendingClear.reset();
    ClearLayerPictures();
}

} // namespace Ostrel
