// CameraCaptureHelper: a camera's picture read back into a texture, either
// over a solid background colour or with its transparency, which two renders
// over opaque black and opaque white reveal: where they agree the picture is
// opaque; where black shows black and white shows white nothing covers the
// background. Static members only. Main thread only.
#pragma once

#include "platform/engine/Color.h"

namespace Ostrel
{
class Camera;
class Texture2D;
} // namespace Ostrel

class CameraCaptureHelper
{
public:
    // The camera's picture rendered once over the colour into a temporary
    // target of its pixel size: an applied RGB24 texture of that size. The
    // camera's clear mode and background come back afterwards; it is left
    // with no target and no render target is active.
    static Ostrel::Texture2D* CaptureWithBackgroundColor(Ostrel::Camera& camera, const Ostrel::Color& color);
    // The picture with its alpha: B over black, W over white, a = B.red -
    // W.red + 1, colour B / a (0 where a is 0); an applied ARGB32 texture.
    static Ostrel::Texture2D* CaptureWithAlpha(Ostrel::Camera& camera);
};
