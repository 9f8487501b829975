// Starting, stepping, waiting and stopping of routines.
#include "platform/engine/RoutineScheduler.h"

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <cstddef>
#include <exception>

namespace Ostrel
{

// Runs a started routine as a stack of coroutines and decides when it is stepped again. Start
// steps it at once; later ResumeWaiting and ResumeEndOfFrame pick the runs whose wait is over and
// hand them to Step, which resumes the top of the stack until a real wait is yielded and SetWait
// records it. Stopping a run that is on the call stack only marks it, and Step destroys its frames
// afterwards. Ended runs stay listed until Compact, so routines may start or stop others during a
// phase.
RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine)
{
    if (routine.IsDone())
    {
        return {};
    }
    auto run = std::make_shared<RoutineRun>();
    run->owner = owner;
    run->stack.push_back(std::move(routine));
    m_runs.push_back(run);
    // The run is listed before its first step, so a StopAll from inside the body already finds it.
    Step(run);
    return RoutineHandle(run);
}

void RoutineScheduler::Stop(const Behaviour* owner, const RoutineHandle& handle)
{
    const std::shared_ptr<RoutineRun> run = handle.m_run.lock();
    if (run != nullptr && run->owner == owner)
    {
        StopRun(*run);
    }
}

void RoutineScheduler::StopAll(const Behaviour* owner)
{
    // Destroying a frame may run code that starts routines (appended) or
    // stops them; nothing is removed from the list here.
    for (std::size_t i = 0; i < m_runs.size(); ++i)
    {
        const std::shared_ptr<RoutineRun> run = m_runs[i];
        if (run->owner == owner)
        {
            StopRun(*run);
        }
    }
}

void RoutineScheduler::StopRun(RoutineRun& run)
{
    if (run.stopped || run.finished)
    {
        return;
    }
    // Set before the frames go, so a destructor that stops this run again returns at the check
    // above.
    run.stopped = true;
    if (!run.running)
    {
        DestroyFrames(run);
    }
}

void RoutineScheduler::DestroyFrames(RoutineRun& run)
{
    // Moved out first, so code run by the frames' destructors finds the run's stack already empty.
    std::vector<Routine> frames = std::move(run.stack);
    run.stack.clear();
    run.operation.reset();
    // Innermost first: a nested routine may refer to its caller's locals.
    while (!frames.empty())
    {
        frames.pop_back();
    }
}

void RoutineScheduler::Step(const std::shared_ptr<RoutineRun>& run)
{
    run->running = true;
    Engine::CallbackScope scope;
    while (true)
    {
        // Fetched anew on each pass, because a push may reallocate the stack and a pop removes the
        // top.
        Routine& top = run->stack.back();
        top.Resume();
        // A throw at any depth ends the whole run; it is logged here and does not reach the
        // routine that yielded the nested one.
        if (const std::exception_ptr ex = top.TakeException())
        {
            run->finished = true;
            Lifecycle::LogCallbackException(ex);
            break;
        }
        // Tested before the yielded value is read, so a body that stopped itself neither records a
        // wait nor starts a nested routine.
        if (run->stopped)
        {
            break;
        }
        if (top.IsDone())
        {
            run->stack.pop_back();
            if (run->stack.empty())
            {
                run->finished = true;
                break;
            }
            continue; // the caller goes on at once
        }
        YieldValue& value = top.Current();
        if (Routine* nested = std::get_if<Routine>(&value))
        {
            // Moved out of the caller's promise onto the stack. With [outer] yielding inner, the
            // stack becomes [outer, inner]; when inner ends, outer resumes in the same pass, so a
            // nested routine that never waits costs no frame.
            Routine inner = std::move(*nested);
            value = NextFrame{};
            if (!inner.IsDone())
            {
                run->stack.push_back(std::move(inner)); // its first step runs now
            }
            continue;
        }
        SetWait(*run, value);
        break;
    }
    run->running = false;
    if (run->stopped || run->finished)
    {
        DestroyFrames(*run);
    }
}

void RoutineScheduler::SetWait(RoutineRun& run, YieldValue& value)
{
    using Wait = RoutineRun::Wait;
    run.yieldFrame = Time::FrameCount();
    run.operation.reset();
    // The default also serves an OpaqueYield and a null operation, which match no branch below.
    run.wait = Wait::NextFrame;
    if (const auto* w = std::get_if<WaitSeconds>(&value))
    {
        run.wait = Wait::GameTime;
        // At scaled time 10.0, a wait of 0.5 gives 10.5, and the run is due in the first later
        // frame whose time has reached that.
        run.until = Time::ScaledTimeAsDouble() + w->seconds;
    }
    else if (const auto* r = std::get_if<WaitRealSeconds>(&value))
    {
        run.wait = Wait::RealTime;
        run.until = Time::RealtimeSinceStartupAsDouble() + r->seconds;
    }
    else if (std::holds_alternative<WaitEndOfFrame>(value))
    {
        run.wait = Wait::EndOfFrame;
    }
    else if (auto* op = std::get_if<std::shared_ptr<AsyncOperation>>(&value); op != nullptr && *op != nullptr)
    {
        run.wait = Wait::Operation;
        run.operation = *op;
    }
}

bool RoutineScheduler::CanResume(const RoutineRun& run) const
{
    // A run refused here is not dropped: it stays listed with its wait and is asked about again in
    // the next phase.
    return !run.stopped && !run.finished && !run.running && Lifecycle::CanRunRoutines(run.owner);
}

void RoutineScheduler::ResumeWaiting(int frame)
{
    using Wait = RoutineRun::Wait;
    // Routines started by a step are appended and wait for the next frame;
    // nothing is removed before Compact (Clear empties the list).
    const std::size_t count = m_runs.size();
    for (std::size_t i = 0; i < count && i < m_runs.size(); ++i)
    {
        const RoutineRun& run = *m_runs[i];
        // A run that yielded in frame 7 is passed over while frame is 7 and looked at from 8 on,
        // even for a wait of zero seconds.
        if (!CanResume(run) || run.yieldFrame >= frame || run.wait == Wait::EndOfFrame)
        {
            continue;
        }
        bool due = true;
        switch (run.wait)
        {
        case Wait::GameTime:
            due = Time::ScaledTimeAsDouble() >= run.until;
            break;
        case Wait::RealTime:
            due = Time::RealtimeSinceStartupAsDouble() >= run.until;
            break;
        case Wait::Operation:
            // Never null here, since SetWait chooses this wait only for a non-null operation.
            due = run.operation->IsDone();
            break;
        case Wait::NextFrame:
        case Wait::EndOfFrame:
            break;
        }
        if (due)
        {
            // Held for the step: it may append to the list and move it.
            const std::shared_ptr<RoutineRun> held = m_runs[i];
            Step(held);
        }
    }
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame()
{
    // Kept between frames, so the phase allocates nothing once warm.
    std::vector<std::shared_ptr<RoutineRun>>& waiting = m_endOfFrame;
    // There is no yieldFrame test, so a wait begun earlier in this frame ends in this frame. One
    // begun during the phase misses this list and lasts until the next.
    for (const std::shared_ptr<RoutineRun>& run : m_runs)
    {
        if (run->wait == RoutineRun::Wait::EndOfFrame && !run->stopped && !run->finished)
        {
            waiting.push_back(run);
        }
    }
    for (const std::shared_ptr<RoutineRun>& run : waiting)
    {
        // An earlier one may have stopped it.
        if (CanResume(*run) && run->wait == RoutineRun::Wait::EndOfFrame)
        {
            Step(run);
        }
    }
    waiting.clear();
    Compact();
}

void RoutineScheduler::Compact()
{
    std::erase_if(m_runs, [](const std::shared_ptr<RoutineRun>& run)
                  { return (run->stopped || run->finished) && !run->running; });
}

void RoutineScheduler::Clear()
{
    // Moved out first, so a routine started by a frame's destructor is appended to m_runs and not
    // to the vector being walked.
    std::vector<std::shared_ptr<RoutineRun>> runs = std::move(m_runs);
    m_runs.clear();
    for (const std::shared_ptr<RoutineRun>& run : runs)
    {
        run->stopped = true;
        DestroyFrames(*run);
    }
}

} // namespace Ostrel
