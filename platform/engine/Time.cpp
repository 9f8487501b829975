// Frame time state, advanced by the engine at the start of every frame.
#include "platform/engine/Time.h"

#include "platform/engine/Engine.h"

#include <cmath>
#include <stdexcept>

namespace Ostrel
{

namespace
{

// One static record holds the clock that the getters read. BeginFrame advances it once per frame,
// and NextFixedStep is then called until it returns false, so that fixed time catches up with game
// time. The running sums are doubles because a float near 100000 seconds can only step by about
// 0.008.
struct TimeState
{
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double scaledTime = 0.0;
    double unscaledTime = 0.0;
    int frameCount = 0;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0.0;
};

TimeState s_time;

} // namespace

float Time::DeltaTime()
{
    return s_time.deltaTime;
}
float Time::UnscaledDeltaTime()
{
    return s_time.unscaledDeltaTime;
}
float Time::ScaledTime()
{
    return static_cast<float>(s_time.scaledTime);
}
double Time::ScaledTimeAsDouble()
{
    return s_time.scaledTime;
}
float Time::UnscaledTime()
{
    return static_cast<float>(s_time.unscaledTime);
}
double Time::UnscaledTimeAsDouble()
{
    return s_time.unscaledTime;
}
int Time::FrameCount()
{
    return s_time.frameCount;
}
float Time::RealtimeSinceStartup()
{
    return static_cast<float>(RealtimeSinceStartupAsDouble());
}
double Time::RealtimeSinceStartupAsDouble()
{
    return Engine::Instance().GetClock().RealTimeSinceStart();
}
float Time::FixedDeltaTime()
{
    return s_time.fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds)
{
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(seconds > 0.0f) || std::isinf(seconds))
    {
        throw std::out_of_range("Fixed delta time must be a finite number > 0");
    }
    s_time.fixedDeltaTime = seconds;
}

float Time::FixedTime()
{
    return static_cast<float>(s_time.fixedTime);
}

float Time::TimeScale()
{
    return s_time.timeScale;
}

void Time::SetTimeScale(float scale)
{
    // Zero is allowed and stops game time, while unscaled time runs on.
    if (!(scale >= 0.0f) || std::isinf(scale))
    {
        throw std::out_of_range("Time scale must be a finite number >= 0");
    }
    s_time.timeScale = scale;
}

void Time::Reset()
{
    // Also puts the time scale back to 1 and the fixed delta to 0.02.
    s_time = TimeState{};
}

void Time::BeginFrame(float unscaledDelta)
{
    s_time.unscaledDeltaTime = unscaledDelta;
    s_time.deltaTime = unscaledDelta * s_time.timeScale;
    s_time.unscaledTime += unscaledDelta;
    s_time.scaledTime += s_time.deltaTime;
    ++s_time.frameCount;
}

// With steps of 0.02 and game time at 0.05, calls return true at 0.02 and 0.04, then false at
// 0.06. The remaining 0.01 carries over to later frames.
bool Time::NextFixedStep()
{
    // The tolerance keeps a step whose time equals the frame's game time
    // from being lost to rounding of the two sums.
    constexpr double kTolerance = 1e-6;
    const double next = s_time.fixedTime + s_time.fixedDeltaTime;
    if (next > s_time.scaledTime + kTolerance)
    {
        return false;
    }
    s_time.fixedTime = next;
    return true;
}

} // namespace Ostrel
