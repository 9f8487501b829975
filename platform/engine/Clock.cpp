// The manual and the steady clock.
#include "platform/engine/Clock.h"

#include <cmath>
#include <stdexcept>

namespace Ostrel
{

// Feeds time to the engine either from values the caller sets, checked before they are stored, or
// from measurements of the steady system clock.
void ManualClock::SetFrameDelta(float seconds)
{
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(seconds >= 0.0f) || std::isinf(seconds))
    {
        throw std::invalid_argument("ManualClock: frame delta must be a finite number of seconds >= 0");
    }
    m_frameDelta = seconds;
}

void ManualClock::AdvanceRealTime(double seconds)
{
    if (!(seconds >= 0.0) || std::isinf(seconds))
    {
        throw std::invalid_argument("ManualClock: real time only moves forward");
    }
    m_realTime += seconds;
}

SteadyClock::SteadyClock() : m_start(std::chrono::steady_clock::now()), m_lastFrame(m_start) {}

float SteadyClock::NextFrameDelta()
{
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<float> delta = now - m_lastFrame;
    // The next delta starts at this same reading, so successive deltas leave no gap.
    m_lastFrame = now;
    return delta.count();
}

double SteadyClock::RealTimeSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

} // namespace Ostrel
