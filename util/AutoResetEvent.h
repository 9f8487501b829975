// An auto-reset event: Set signals it (signals while it is already
// signalled merge into one), WaitOne blocks until it is signalled and
// clears it again, releasing one waiter per signal.
#pragma once

#include <condition_variable>
#include <mutex>

class AutoResetEvent
{
public:
    explicit AutoResetEvent(bool initiallySignalled = false) : m_signalled(initiallySignalled) {}

    void Set();
    void WaitOne();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled;
};
