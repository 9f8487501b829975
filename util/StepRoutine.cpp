// Ownership and stepping of the task queue's step routines.
#include "util/StepRoutine.h"

#include <utility>

// Emptying the source leaves one owner, so the coroutine frame is destroyed only once.
StepRoutine::StepRoutine(StepRoutine&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

StepRoutine& StepRoutine::operator=(StepRoutine&& other) noexcept
{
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

StepRoutine::~StepRoutine()
{
    if (m_handle)
    {
        m_handle.destroy();
    }
}

bool StepRoutine::MoveNext()
{
    // Resuming a finished coroutine is undefined behaviour, hence the done() test.
    if (!m_handle || m_handle.done())
    {
        return false;
    }
    m_handle.resume();
    // The promise stored the exception, so resume() returned normally. Taking it out rethrows it
    // once; the next call finds the routine done.
    if (std::exception_ptr ex = std::exchange(m_handle.promise().exception, nullptr))
    {
        std::rethrow_exception(ex);
    }
    return !m_handle.done();
}

float StepRoutine::Current() const
{
    return m_handle ? m_handle.promise().current : 0.0f;
}
