// EntryPointCache: when the entry component's main step last ran and when a
// resume after a suspension was last seen, in seconds of process time
// (KTUtility::GetTime). The main step writes the times; IsJustResumed may
// be asked from any thread (the patcher's downloads ask it), so both times
// are atomic.
#pragma once

#include <atomic>

class EntryPointCache
{
public:
    // A gap longer than this between two main steps counts as a resume.
    static constexpr double ResumeGapSeconds = 4.0;

    static double LastUpdateTime() { return m_lastUpdateTime.load(); }
    static void SetLastUpdateTime(double time) { m_lastUpdateTime.store(time); }
    static double LastResumeTime() { return m_lastResumeTime.load(); }
    static void SetLastResumeTime(double time) { m_lastResumeTime.store(time); }

    // True within 4 s after a detected resume, and while no main step has
    // run for more than 4 s (the frame loop has not seen the resume yet).
    static bool IsJustResumed();

    // The engine's frame number at the last main step (main thread only).
    static inline int frameCount = 0;

private:
    static inline std::atomic<double> m_lastUpdateTime{0.0};
    static inline std::atomic<double> m_lastResumeTime{0.0};
};
