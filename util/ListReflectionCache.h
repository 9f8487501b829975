// Direct access to a growable list's own storage, for code that walks its
// entries every frame: the entries in place, without a copy, and a count
// reset that keeps the storage for the entries that follow.
//
// Only the live entries are reachable: the storage past the count holds no
// entries, so the span's length is the list's count, not its capacity.
#pragma once

#include <span>
#include <vector>

template <class T> class ListReflectionCache
{
public:
    // The list's own entries; writing through the span changes the list.
    // Valid until the list next grows or shrinks.
    static std::span<T> GetInternalItems(std::vector<T>& list)
    {
        return std::span<T>(list.data(), list.size());
    }
    static std::span<const T> GetInternalItems(const std::vector<T>& list)
    {
        return std::span<const T>(list.data(), list.size());
    }

    // Sets the count to 0 and keeps the storage; entries with trivial
    // destructors are not touched at all.
    static void SetSizeToZeroNoClear(std::vector<T>& list) { list.clear(); }
};
