// An operation that finishes over several frames. Engine code advances and
// completes it; a routine that yields it resumes once it is done.
#pragma once

namespace Ostrel
{

class AsyncOperation
{
public:
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return m_done; }
    // 0 to 1; 1 once done.
    float Progress() const { return m_progress; }

    // Clamped to [0, 1]; ignored once done.
    void SetProgress(float progress);
    void Complete();

private:
    bool m_done = false;
    float m_progress = 0.0f;
};

} // namespace Ostrel
