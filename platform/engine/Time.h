// Frame time as the engine keeps it. Game time advances by the unscaled
// frame length times the time scale; unscaled time by the frame length;
// real time is the clock's, read when asked. Fixed steps follow game time
// in steps of the fixed delta. Values are taken at the start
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

    // Seconds of game time between two fixed steps (0.02 at start-up) and
    // the game time of the fixed step that ran last (0 before the first).
    static float FixedDeltaTime();
    // seconds must be finite and > 0.
    static void SetFixedDeltaTime(float seconds);
    static float FixedTime();

    static float TimeScale();
    // scale must be finite and >= 0; takes effect with the next frame.
    static void SetTimeScale(float scale);

private:
    friend class Engine;

    static void Reset();
    static void BeginFrame(float unscaledDelta);
    // Moves the fixed time one step on when the frame's game time has
    // reached it; false when no step is due.
    static bool NextFixedStep();
};

} // namespace Ostrel
