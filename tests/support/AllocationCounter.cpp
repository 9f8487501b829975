// A counting replacement of the global operator new and delete (malloc and
// free underneath), linked into every test program and into the benchmarks
// that report allocations.
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace
{

thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_largest = 0;

void Note(std::size_t size)
{
    ++t_allocations;
    if (size > t_largest)
        t_largest = size;
}

void* CountedAlloc(std::size_t size)
{
    Note(size);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* CountedAllocNoThrow(std::size_t size) noexcept
{
    Note(size);
    return std::malloc(size == 0 ? 1 : size);
}

// The watched pattern lives in static storage, so that a thread still
// searching a block when the watch ends reads valid memory.
struct Watch
{
    std::atomic<bool> active{false};
    char pattern[64] = {};
    std::size_t length = 0;
    std::atomic<std::size_t> hits{0};
};

Watch s_watch;

void Release(void* p, std::size_t size) noexcept
{
    if (p != nullptr && s_watch.active.load(std::memory_order_acquire) &&
        ::memmem(p, size, s_watch.pattern, s_watch.length) != nullptr)
        s_watch.hits.fetch_add(1);
    std::free(p);
}

void Release(void* p) noexcept
{
    Release(p, p != nullptr ? ::malloc_usable_size(p) : 0);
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

std::size_t AllocationCounter::LargestBytes()
{
    return t_largest;
}

FreedMemoryWatch::FreedMemoryWatch(std::string_view pattern)
{
    s_watch.length = std::min(pattern.size(), sizeof s_watch.pattern);
    std::memcpy(s_watch.pattern, pattern.data(), s_watch.length);
    s_watch.hits = 0;
    s_watch.active.store(s_watch.length > 0, std::memory_order_release);
}

FreedMemoryWatch::~FreedMemoryWatch()
{
    s_watch.active.store(false, std::memory_order_release);
}

std::size_t FreedMemoryWatch::Hits()
{
    return s_watch.hits.load();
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
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t size) noexcept
{
    Release(p, size);
}
void operator delete[](void* p, std::size_t size) noexcept
{
    Release(p, size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
