// Waits until the caller's reference is the only one left to a shared
// object, as when the network reactor has finished closing the sessions
// that refer to their manager; a test's tear-down uses it so that no
// session outlives the test.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

template <class T>
bool WaitForLastReference(const std::shared_ptr<T>& object,
                          std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (object.use_count() > 1)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
