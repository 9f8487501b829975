// Reusable lists for the engine's hierarchy walks, so that activating,
// re-parenting and destroying objects allocate nothing once warm. Walks nest
// (a callback made during one may start another), so each walk borrows its
// own list from a pool and gives it back cleared, its capacity kept, when
// the borrow ends. Main thread only, like the rest of the engine.
#pragma once

#include <utility>
#include <vector>

namespace Ostrel
{

template <class T> class ScratchList
{
public:
    ScratchList() : m_list(Take()) {}
    ~ScratchList()
    {
        m_list.clear();
        Free().push_back(std::move(m_list));
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    std::vector<T>& operator*() { return m_list; }
    std::vector<T>* operator->() { return &m_list; }

private:
    static std::vector<std::vector<T>>& Free()
    {
        // Never destroyed: walks may still run while statics go away.
        static auto* s_free = new std::vector<std::vector<T>>();
        return *s_free;
    }
    static std::vector<T> Take()
    {
        std::vector<std::vector<T>>& free = Free();
        if (free.empty())
        {
            return {};
        }
        std::vector<T> list = std::move(free.back());
        free.pop_back();
        return list;
    }

    std::vector<T> m_list;
};

} // namespace Ostrel
