// ScaleTextureBilinear: the bilinear down-scaling that the screen captures
// and the picture cutter share. A picture is scaled by limit / reference
// (0 < limit < reference); each new side is side * limit / reference rounded
// up, computed in integers so that 1920 x 1080 by 512 / 1920 is exactly
// 512 x 288. Each new pixel (j, i) samples the source at (r * j, r * i), r =
// reference / limit, and mixes its four neighbours by their distances, every
// channel alpha included, clamped to 0..1. Main thread only.
#pragma once

#include "platform/engine/Color32.h"

#include <span>

namespace Ostrel
{
class Texture2D;
}

// ceil(side * limit / reference) when 0 < limit < reference, otherwise side.
int ScaledSide(int side, int limit, int reference);

// The pixel step over rows bottom-up: from holds width x height colours, to
// newWidth x newHeight; r is the source distance between two new pixels.
void ScaleBilinearPixels(std::span<const Ostrel::Color32> from, int width, int height,
                         std::span<Ostrel::Color32> to, int newWidth, int newHeight, float r);

// A new texture of the source scaled by limit / reference (0 < limit <
// reference): the source's format, a mipmap chain when the source has more
// than one mipmap level, its pixels set and not yet applied. The source is
// destroyed at the end of the frame.
Ostrel::Texture2D* ScaleTextureBilinear(Ostrel::Texture2D& source, int limit, int reference);
