// Ownership and stepping of routine coroutines.
#include "platform/engine/Routine.h"

#include "platform/engine/RoutineScheduler.h"

#include <stdexcept>
#include <utility>

namespace Ostrel
{

// Owns a coroutine frame through one handle and steps it. Moves empty their source, so a frame has
// a single owner to destroy it. Resume leaves a throw in the promise for TakeException; MoveNext
// joins the two for driving by hand.
Routine::Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

Routine& Routine::operator=(Routine&& other) noexcept
{
    // Without this test a self-move would destroy the frame and keep its dangling handle.
    if (this != &other)
    {
        if (m_handle)
        {
            m_handle.destroy();
        }
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Routine::~Routine()
{
    if (m_handle)
    {
        m_handle.destroy();
    }
}

bool Routine::IsDone() const
{
    // No coroutine counts as done; done() must not be called on a null handle.
    return !m_handle || m_handle.done();
}

void Routine::Resume()
{
    if (!IsDone())
    {
        m_handle.resume();
    }
}

std::exception_ptr Routine::TakeException()
{
    // Taking clears the stored exception, so it is reported once.
    return m_handle ? std::exchange(m_handle.promise().exception, nullptr) : nullptr;
}

bool Routine::MoveNext()
{
    Resume();
    if (std::exception_ptr ex = TakeException())
    {
        std::rethrow_exception(ex);
    }
    return !IsDone();
}

YieldValue& Routine::Current()
{
    if (!m_handle)
    {
        throw std::logic_error("Routine::Current on a routine without a coroutine");
    }
    return m_handle.promise().current;
}

bool RoutineHandle::IsRunning() const
{
    const std::shared_ptr<RoutineRun> run = m_run.lock();
    return run != nullptr && !run->stopped && !run->finished;
}

} // namespace Ostrel
