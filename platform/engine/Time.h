// Frame time as the engine keeps it. Game time advances by the unscaled
// frame length times the time scale; unscaled time by the frame length;
// real time is the clock's, read when asked. Values are taken at the start
// of each frame. Main thread only.
#pragma once

namespace Ostrel
{

class Time
{
public:
    // Game (scaled) seconds of this frame.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Game seconds since start-up, at the start of this frame.
    static float ScaledTime();
    static double ScaledTimeAsDouble();
    static float UnscaledTime();
    static double UnscaledTimeAsDouble();
    // Frames started so far: 0 before the first, 1 during the first.
    static int FrameCount();
    // Real seconds since start-up, now.
    static float RealtimeSinceStartup();
    static double RealtimeSinceStartupAsDouble();

    static float TimeScale();
    // scale must be finite and >= 0; takes effect with the next frame.
    static void SetTimeScale(float scale);

private:
    friend class Engine;

    static void Reset();
    static void BeginFrame(float unscaledDelta);
};

} // namespace Ostrel
