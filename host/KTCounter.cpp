// The period and tick counter.
#include "host/KTCounter.h"

#include "platform/base/SaturatingCast.h"

// Either a period or a tick total drives the counter. While there is a period, calls add time and
// count no ticks.
bool KTCounter::Tick(float deltaTime)
{
    if ((m_fPeriodTime == 0.0f && m_iTotalTick == 0) || m_bPause)
        return false;
    if (m_fPeriodTime > 0.0f)
        m_fElapsedTime += deltaTime;
    else if (m_iTotalTick >= 1)
        m_iCurTick = WrappingAdd(m_iCurTick, 1);
    // With a period of 2 and steps of 0.75 the sums are 0.75, 1.5 and 2.25, so the third step
    // completes. The 0.25 left over is dropped, not carried into the next round.
    const bool periodDone = m_fElapsedTime > 0.0f && m_fElapsedTime >= m_fPeriodTime;
    const bool ticksDone = m_iTotalTick >= 1 && m_iCurTick >= m_iTotalTick;
    if (!periodDone && !ticksDone)
        return false;
    if (EventTrigger)
        EventTrigger();
    // The callback has already run, so a SetLoop made in it decides the pause below, while a
    // Restart or SetPause made in it is overwritten.
    m_fElapsedTime = 0.0f;
    m_iCurTick = 0;
    m_bPause = !m_bLoop;
    return true;
}

bool KTCounter::IncCounter(int iCount)
{
    if (m_iTotalTick == 0 || m_bPause)
        return false;
    // A total of 5 reached by 3 and then 4 completes once and drops the extra 2.
    m_iCurTick = WrappingAdd(m_iCurTick, iCount);
    if (m_iCurTick < m_iTotalTick)
        return false;
    // The elapsed time is left as it is.
    if (EventTrigger)
        EventTrigger();
    m_iCurTick = 0;
    m_bPause = !m_bLoop;
    return true;
}

void KTCounter::Reset()
{
    m_fPeriodTime = 0.0f;
    m_fElapsedTime = 0.0f;
    m_iTotalTick = 0;
    m_iCurTick = 0;
}

void KTCounter::Restart()
{
    m_fElapsedTime = 0.0f;
    m_iCurTick = 0;
    m_bPause = false;
}
