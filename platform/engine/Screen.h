// The screen's size and orientation. A change made with the setters is seen
// from the next frame on (applied in its input phase). Default 1280 x 720,
// landscape left. Main thread only.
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

    // Both must be positive.
    static void SetSize(int width, int height);
    static void SetOrientation(ScreenOrientation orientation);

private:
    friend class Engine;

    static void Reset();
    static void ApplyPending();
};

} // namespace Ostrel
