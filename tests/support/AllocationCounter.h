// Counts the global operator new calls of the current thread, so a test can
// show that a path allocates nothing, and keeps the size of the largest one,
// so a test can show that a path allocates nothing large; FreedMemoryWatch
// looks into the blocks that go back, so a test can show that a secret was
// wiped before its storage was freed. The counting replacement of operator
// new and delete lives in AllocationCounter.cpp.
#pragma once

#include <cstddef>
#include <string_view>

class AllocationCounter
{
public:
    // Allocations made by this thread since it started.
    static std::size_t ThreadCount();

    AllocationCounter();

    // Allocations made by this thread since the counter was created.
    std::size_t Count() const { return ThreadCount() - m_start; }
    // The size of the largest allocation this thread made since the newest
    // counter of this thread was created.
    static std::size_t LargestBytes();

private:
    std::size_t m_start = ThreadCount();
};

// While it lives, every block freed through operator delete, on any thread,
// is searched for the pattern (at most 64 bytes) before it goes back. One
// watch at a time.
class FreedMemoryWatch
{
public:
    explicit FreedMemoryWatch(std::string_view pattern);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // The freed blocks that held the pattern.
    static std::size_t Hits();
};
