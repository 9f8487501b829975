// The task queue's step routines: C++20 coroutines that yield a float after
// each step. The queue reads the value as seconds to wait before the next
// step (above 0), the next frame (0) or at once (below 0):
//   StepRoutine Load() { Prepare(); co_yield 0; Finish(); }
// The routine is driven by hand: MoveNext runs one step, Current reads what
// it yielded. Unlike the engine's routines it has no nested routines and no
// other wait values.
#pragma once

#include <coroutine>
#include <exception>

class StepRoutine
{
public:
    struct promise_type;
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    StepRoutine() = default;
    StepRoutine(StepRoutine&& other) noexcept;
    StepRoutine& operator=(StepRoutine&& other) noexcept;
    StepRoutine(const StepRoutine&) = delete;
    StepRoutine& operator=(const StepRoutine&) = delete;
    ~StepRoutine();

    // Holds a coroutine (a default-constructed or moved-from one does not).
    bool IsValid() const { return static_cast<bool>(m_handle); }

    // Runs the next step: true when it yielded, false when the routine has
    // ended (also on every later call). Rethrows what the step threw; the
    // routine has ended then.
    bool MoveNext();
    // The value of the last yield; 0 before the first.
    float Current() const;

private:
    explicit StepRoutine(CoroutineHandle handle) : m_handle(handle) {}

    CoroutineHandle m_handle;
};

struct StepRoutine::promise_type
{
    float current = 0.0f;
    std::exception_ptr exception;

    StepRoutine get_return_object() { return StepRoutine(CoroutineHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(float value) noexcept
    {
        current = value;
        return {};
    }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
};
