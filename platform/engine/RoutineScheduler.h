// The frame driver's part for routines: every started routine with its
// stack of nested routines and what it waits for, resumed in start order.
#pragma once

#include "platform/engine/Routine.h"

#include <memory>
#include <vector>

namespace Ostrel
{

class AsyncOperation;
class Behaviour;

// One started routine: the outermost coroutine at the bottom of the stack,
// the innermost running nested routine on top.
struct RoutineRun
{
    enum class Wait
    {
        NextFrame,
        GameTime,
        RealTime,
        EndOfFrame,
        Operation,
    };

    Behaviour* owner = nullptr;
    std::vector<Routine> stack;
    Wait wait = Wait::NextFrame;
    // Target time of the GameTime and RealTime waits, in seconds.
    double until = 0.0;
    std::shared_ptr<AsyncOperation> operation;
    // Frame count when the routine last yielded.
    int yieldFrame = 0;
    // On the call stack now: its frames are destroyed only after it suspends.
    bool running = false;
    bool stopped = false;
    bool finished = false;
};

class RoutineScheduler
{
public:
    RoutineHandle Start(Behaviour* owner, Routine routine);
    void Stop(const Behaviour* owner, const RoutineHandle& handle);
    void StopAll(const Behaviour* owner);

    // The phase after the updates: resumes the routines whose wait ended,
    // except those that yielded during this frame.
    void ResumeWaiting(int frame);
    // The end-of-frame phase: resumes the routines that were waiting for it
    // when the phase began.
    void ResumeEndOfFrame();

    // Destroys every routine without running it further (engine reset).
    void Clear();

private:
    void Step(const std::shared_ptr<RoutineRun>& run);
    void SetWait(RoutineRun& run, YieldValue& value);
    void StopRun(RoutineRun& run);
    static void DestroyFrames(RoutineRun& run);
    bool CanResume(const RoutineRun& run) const;
    void Compact();

    std::vector<std::shared_ptr<RoutineRun>> m_runs;
    // The end-of-frame phase's list of the routines it resumes.
    std::vector<std::shared_ptr<RoutineRun>> m_endOfFrame;
};

} // namespace Ostrel
