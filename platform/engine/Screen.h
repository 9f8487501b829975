// The screen's size, orientation and dots per inch. A change made with the setters is seen
// from the next frame on (applied in its input phase). Default 1280 x 720,
// landscape left, dpi 0 (unknown). Main thread only.
#pragma once

namespace Ostrel
{

// The engine's orientation codes.
enum class ScreenOrientation
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

class Screen
{
public:
    static int Width();
    static int Height();
    static ScreenOrientation Orientation();
    static float Dpi();

    // Both must be positive.
    static void SetSize(int width, int height);
    static void SetOrientation(ScreenOrientation orientation);
    // Not negative; 0 means unknown.
    static void SetDpi(float dpi);

private:
    friend class Engine;

    static void Reset();
    static void ApplyPending();
};

} // namespace Ostrel
