// The camera captures over a background colour and with transparency.
#include "scriptlib/CameraCaptureHelper.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RenderTexture.h"

#include <vector>

using Ostrel::Camera;
using Ostrel::Color;
using Ostrel::Color32;
using Ostrel::RenderTexture;
using Ostrel::Texture2D;
using Ostrel::TextureFormat;

// Renders a camera off screen and reads the picture back into a texture that the caller receives.
// The transparent capture runs the plain one twice and combines the two results pixel by pixel.
// Each plain capture borrows the camera: it saves the clear settings, renders into its own target,
// reads that target back and then undoes the borrowing.
Texture2D* CameraCaptureHelper::CaptureWithBackgroundColor(Camera& camera, const Color& color)
{
    const int width = camera.PixelWidth();
    const int height = camera.PixelHeight();
    RenderTexture* target = RenderTexture::New(width, height, 32);
    target->Create();
    camera.SetTargetTexture(target);
    const Ostrel::CameraClearFlags clearFlags = camera.ClearFlags();
    const Color background = camera.BackgroundColor();
    camera.SetClearFlags(Ostrel::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(color);
    Texture2D* texture = Texture2D::Create(width, height, TextureFormat::RGB24, false);
    camera.Render();
    // ReadPixels copies from the active render target, so the target is made active after the
    // render and before the read.
    RenderTexture::SetActive(target);
    texture->ReadPixels(Ostrel::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0,
                        0);
    texture->Apply();
    camera.SetClearFlags(clearFlags);
    camera.SetBackgroundColor(background);
    // The camera and the active slot let go of the target before it is destroyed, so neither keeps
    // pointing at it.
    camera.SetTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    Ostrel::Object::DestroyImmediate(target);
    return texture;
}

Texture2D* CameraCaptureHelper::CaptureWithAlpha(Camera& camera)
{
    Texture2D* black = CaptureWithBackgroundColor(camera, Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The comparison below holds only if both pictures show the same scene, hence the second
    // render directly after the first.
    Texture2D* white = CaptureWithBackgroundColor(camera, Color(1.0f, 1.0f, 1.0f, 1.0f));
    const std::vector<Color32> overBlack = black->GetPixels32();
    const std::vector<Color32> overWhite = white->GetPixels32();
    Texture2D* texture = Texture2D::Create(black->Width(), black->Height(), TextureFormat::ARGB32, false);
    std::vector<Color32> pixels(overBlack.size());
    for (std::size_t k = 0; k < pixels.size(); ++k)
    {
        const Color b = overBlack[k].ToColor();
        const Color w = overWhite[k].ToColor();
        // Over black a channel shows c * a, over white c * a + (1 - a), so black minus white plus
        // 1 leaves a. Red 0.25 over black and 0.75 over white give alpha 0.5 and colour 0.25 / 0.5
        // = 0.5.
        const float alpha = b.r - w.r + 1.0f;
        const Color mixed = alpha != 0.0f ? Color(b.r / alpha, b.g / alpha, b.b / alpha, alpha)
                                          : Color(0.0f, 0.0f, 0.0f, alpha);
        pixels[k] = Color32::FromColor(mixed);
    }
    // The two renders are only steps of this capture.
    Ostrel::DestroyImmediate(black, true);
    Ostrel::DestroyImmediate(white, true);
    texture->SetPixels32(std::move(pixels));
    texture->Apply();
    return texture;
}
