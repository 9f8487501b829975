// KTCounter: a small counter that fires a callback once an accumulated
// period has passed or a number of ticks has been counted. Without the loop
// flag it completes once and then stays paused until Restart or
// SetPause(false). Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class KTCounter
{
public:
    using CounterHandle = std::function<void()>;

    // A period counter (seconds; 0 means no period).
    explicit KTCounter(float fPeriodTime) : m_fPeriodTime(fPeriodTime) {}
    // A tick counter (0 means no tick total).
    explicit KTCounter(int iTotalTick) : m_iTotalTick(iTotalTick) {}

    void SetPause(bool bPause) { m_bPause = bPause; }
    void SetLoop(bool bLoop) { m_bLoop = bLoop; }

    // Advances the period by deltaTime, or counts one tick; true when the
    // counter completed in this call.
    bool Tick(float deltaTime);
    // Adds iCount ticks; true when the counter completed in this call.
    bool IncCounter(int iCount);
    // Clears period, elapsed time, tick total and tick count: the counter
    // never completes again.
    void Reset();
    // Clears elapsed time and tick count and unpauses.
    void Restart();

    // Fired on completion; may be empty.
    CounterHandle EventTrigger;

private:
    float m_fPeriodTime = 0.0f;
    float m_fElapsedTime = 0.0f;
    std::int32_t m_iTotalTick = 0;
    std::int32_t m_iCurTick = 0;
    bool m_bPause = false;
    bool m_bLoop = false;
};
