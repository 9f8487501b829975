// A counting replacement of the global operator new and delete (malloc and
// free underneath), linked into every test program and into the benchmarks
// that report allocations.
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{

thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_largest = 0;

void Count(std::size_t size)
{
    ++t_allocations;
    if (size > t_largest)
        t_largest = size;
}

void* CountedAlloc(std::size_t size)
{
    Count(size);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* CountedAllocNoThrow(std::size_t size) noexcept
{
    Count(size);
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

AllocationCounter::AllocationCounter()
{
    t_largest = 0;
}

std::size_t AllocationCounter::ThreadCount()
{
    return t_allocations;
}

std::size_t AllocationCounter::Largest()
{
    return t_largest;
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
