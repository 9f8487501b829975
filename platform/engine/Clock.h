// Clocks that drive the engine's time. The engine asks for the unscaled
// length of each new frame and for the real time since start-up. Tests use
// the manual clock, where frame length and real time are set apart; the
// executable uses the steady clock.
#pragma once

#include <chrono>

namespace Ostrel
{

class Clock
{
public:
    virtual ~Clock() = default;
    // Unscaled seconds of the frame that starts now.
    virtual float NextFrameDelta() = 0;
    virtual double RealTimeSinceStart() const = 0;
};

class ManualClock final : public Clock
{
public:
    explicit ManualClock(float frameDelta = 0.02f) : m_frameDelta(frameDelta) {}

    // Unscaled length of every following frame; may be 0 (a frame without
    // time).
    void SetFrameDelta(float seconds);
    float FrameDelta() const { return m_frameDelta; }
    // Real time moves only here, not with frames.
    void AdvanceRealTime(double seconds);

    float NextFrameDelta() override { return m_frameDelta; }
    double RealTimeSinceStart() const override { return m_realTime; }

private:
    float m_frameDelta;
    double m_realTime = 0.0;
};

class SteadyClock final : public Clock
{
public:
    SteadyClock();

    // Time since the previous frame started (the first: since construction).
    float NextFrameDelta() override;
    double RealTimeSinceStart() const override;

private:
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastFrame;
};

} // namespace Ostrel
