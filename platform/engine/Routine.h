// Routines: C++20 coroutines that a behaviour starts and the frame driver
// resumes. A routine body yields what it waits for:
//   co_yield nullptr;  co_yield NextFrame{};   the next frame
//   co_yield WaitSeconds{s};                  s seconds of game (scaled) time
//   co_yield WaitRealSeconds{s};              s seconds of real time
//   co_yield WaitEndOfFrame{};                the end-of-frame phase
//   co_yield operation;                       a std::shared_ptr<AsyncOperation> until done
//   co_yield OtherRoutine();                  runs it to its end, its yields pass through
//   co_yield OpaqueYield(value);              the next frame, carrying a value
// A routine can also be driven by hand (MoveNext/Current), which is how one
// routine forwards every value another yields:
//   while (inner.MoveNext()) co_yield std::move(inner.Current());
#pragma once

#include <any>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <variant>

namespace Ostrel
{

class AsyncOperation;
class Routine;
struct RoutineRun;

struct NextFrame
{
};

struct WaitSeconds
{
    float seconds = 0.0f;
};

struct WaitRealSeconds
{
    float seconds = 0.0f;
};

struct WaitEndOfFrame
{
};

// A value the driver treats as "next frame"; a routine that drives another
// by hand sees it.
struct OpaqueYield
{
    explicit OpaqueYield(std::any v) : value(std::move(v)) {}
    std::any value;
};

using YieldValue = std::variant<NextFrame, WaitSeconds, WaitRealSeconds, WaitEndOfFrame,
                                std::shared_ptr<AsyncOperation>, Routine, OpaqueYield>;

class Routine
{
public:
    struct promise_type;
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept;
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    // Holds a coroutine (a default-constructed or moved-from one does not).
    bool IsValid() const { return static_cast<bool>(m_handle); }
    bool IsDone() const;

    // Runs the body to its next yield: true when it yielded, false when it
    // has ended. Rethrows what the body threw.
    bool MoveNext();
    // The value of the last yield.
    YieldValue& Current();

private:
    friend class RoutineScheduler;

    explicit Routine(CoroutineHandle handle) : m_handle(handle) {}
    // Runs to the next yield; a throw is kept for TakeException.
    void Resume();
    std::exception_ptr TakeException();

    CoroutineHandle m_handle;
};

struct Routine::promise_type
{
    YieldValue current;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(CoroutineHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(std::nullptr_t)
    {
        current = NextFrame{};
        return {};
    }
    std::suspend_always yield_value(YieldValue value)
    {
        current = std::move(value);
        return {};
    }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
};

// Names a started routine. IsRunning turns false when it ends or is stopped.
class RoutineHandle
{
public:
    RoutineHandle() = default;

    bool IsRunning() const;

private:
    friend class RoutineScheduler;

    explicit RoutineHandle(std::weak_ptr<RoutineRun> run) : m_run(std::move(run)) {}

    std::weak_ptr<RoutineRun> m_run;
};

} // namespace Ostrel
