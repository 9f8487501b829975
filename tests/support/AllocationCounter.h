// Counts the global operator new calls of the current thread, so a test can
// show that a path allocates nothing. The counting replacement of operator
// new lives in AllocationCounter.cpp.
#pragma once

#include <cstddef>

class AllocationCounter
{
public:
    // Allocations made by this thread since it started.
    static std::size_t ThreadCount();

    // Allocations made by this thread since the counter was created.
    std::size_t Count() const { return ThreadCount() - m_start; }

private:
    std::size_t m_start = ThreadCount();
};
