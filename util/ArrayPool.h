// Lends arrays of an exact length and takes them back cleared, so hot
// main-thread paths that pass lists to the engine reuse their buffers. One
// pool per element type; each length has its own last-in, first-out stack,
// made on the first release of that length and kept for the life of the
// process, with no limit on the arrays it holds. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class T> class ArrayPool
{
public:
    // An array of exactly length elements, all at T's default: a pooled one
    // when there is one, else a new one.
    static std::vector<T> Get(std::size_t length)
    {
        auto found = CacheMap().find(length);
        if (found == CacheMap().end() || found->second.empty())
            return std::vector<T>(length);
        std::vector<T> arr = std::move(found->second.back());
        found->second.pop_back();
        return arr;
    }

    // Sets every element to T's default (so a pooled array keeps nothing
    // alive) and keeps the array for the next Get of its length. The caller
    // hands the array over.
    static void Release(std::vector<T>&& arr)
    {
        std::fill(arr.begin(), arr.end(), T());
        std::vector<T> pooled = std::move(arr);
        CacheMap()[pooled.size()].push_back(std::move(pooled));
    }

private:
    static std::unordered_map<std::size_t, std::vector<std::vector<T>>>& CacheMap()
    {
        static std::unordered_map<std::size_t, std::vector<std::vector<T>>> s_cacheMap;
        return s_cacheMap;
    }
};
