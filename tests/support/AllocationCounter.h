// Counts the global operator new calls of the current thread, so a test can
// show that a path allocates nothing, and watches the largest of them, so a
// test can show that a path's memory does not grow with its input. The counting replacement of operator
// new lives in AllocationCounter.cpp.
#pragma once

#include <cstddef>

class AllocationCounter
{
public:
    // Allocations made by this thread since it started.
    static std::size_t ThreadCount();

    // Creating a counter starts the thread's watch of its largest
    // allocation over.
    AllocationCounter();

    // Allocations made by this thread since the counter was created.
    std::size_t Count() const { return ThreadCount() - m_start; }
    // The size of the largest allocation this thread made since the newest
    // counter of the thread was created.
    static std::size_t Largest();

private:
    std::size_t m_start = ThreadCount();
};
