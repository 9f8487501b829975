// The auto-reset event.
#include "util/AutoResetEvent.h"

// Passes signals between threads through m_signalled, which is read and written only under m_lock.
void AutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signalled = true;
    }
    m_changed.notify_one();
}

void AutoResetEvent::WaitOne()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate handles spurious wake-ups and a Set that came before the wait.
    m_changed.wait(guard, [this] { return m_signalled; });
    m_signalled = false;
}
