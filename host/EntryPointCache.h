// EntryPointCache: when the entry component's main step last ran and when a
// resume after a suspension was last seen, in seconds of process time
// (KTUtility::GetTime). Main thread only.
#pragma once

class EntryPointCache
{
public:
    // A gap longer than this between two main steps counts as a resume.
    static constexpr double ResumeGapSeconds = 4.0;

    static double LastUpdateTime() { return m_lastUpdateTime; }
    static void SetLastUpdateTime(double time) { m_lastUpdateTime = time; }
    static double LastResumeTime() { return m_lastResumeTime; }
    static void SetLastResumeTime(double time) { m_lastResumeTime = time; }

    // True within 4 s after a detected resume, and while no main step has
    // run for more than 4 s (the frame loop has not seen the resume yet).
    static bool IsJustResumed();

    // The engine's frame number at the last main step.
    static inline int frameCount = 0;

private:
    static inline double m_lastUpdateTime = 0.0;
    static inline double m_lastResumeTime = 0.0;
};
