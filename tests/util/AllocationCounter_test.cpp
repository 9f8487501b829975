// A counting replacement of the global operator new and delete (malloc and
// free underneath), and a check that it counts.
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{

thread_local std::size_t t_allocations = 0;

void* CountedAlloc(std::size_t size)
{
    ++t_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* CountedAllocNoThrow(std::size_t size) noexcept
{
    ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

std::size_t AllocationCounter::ThreadCount()
{
    return t_allocations;
}

// Every unaligned form is replaced, so that allocation and release always
// meet in malloc and free (sanitizers check that they match).
void* operator new(std::size_t size)
{
    return CountedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return CountedAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocNoThrow(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

TEST(AllocationCounterTest, CountsThisThreadsAllocations)
{
    // Stored through a volatile pointer so the compiler cannot drop the pair.
    static int* volatile s_sink = nullptr;
    AllocationCounter counter;
    s_sink = new int(1);
    delete s_sink;
    s_sink = new int[4];
    delete[] s_sink;
    EXPECT_EQ(counter.Count(), 2u);
}
