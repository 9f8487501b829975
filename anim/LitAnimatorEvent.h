// LitAnimatorEvent: the animator's multicast events (a machine's state enter
// and exit, the component's OnStateEnter and OnStateExit). A handler is a
// function with a key that tells it apart for removal (the subscriber, or
// the Lua function it came from). A raise calls the handlers subscribed when
// it began, in subscription order: one added meanwhile is called from the
// next raise, one removed meanwhile is not called any more. Adding and
// removing allocate; raising does not. Main thread only.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

template <class... A> class LitAnimatorEvent
{
public:
    using Function = std::function<void(A...)>;

    void Add(const void* key, Function function)
    {
        auto next = std::make_shared<Entries>(m_entries ? *m_entries : Entries{});
        next->push_back(std::make_shared<Entry>(Entry{key, std::move(function), false}));
        m_entries = std::move(next);
    }
    // Removes the last handler added with that key; false when there is none.
    bool Remove(const void* key)
    {
        if (!m_entries)
            return false;
        const auto found = std::find_if(m_entries->rbegin(), m_entries->rend(),
                                        [key](const std::shared_ptr<Entry>& e) { return e->key == key; });
        if (found == m_entries->rend())
            return false;
        (*found)->removed = true;
        auto next = std::make_shared<Entries>(*m_entries);
        next->erase(next->begin() + (std::distance(found, m_entries->rend()) - 1));
        m_entries = std::move(next);
        return true;
    }
    void Clear()
    {
        if (m_entries)
        {
            for (const auto& e : *m_entries)
                e->removed = true;
        }
        m_entries.reset();
    }
    bool Empty() const { return !m_entries || m_entries->empty(); }
    int Count() const { return m_entries ? static_cast<int>(m_entries->size()) : 0; }

    void Raise(A... args) const
    {
        const std::shared_ptr<const Entries> snapshot = m_entries;
        if (!snapshot)
            return;
        for (const auto& e : *snapshot)
        {
            if (!e->removed)
                e->function(args...);
        }
    }

private:
    struct Entry
    {
        const void* key;
        Function function;
        bool removed;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    std::shared_ptr<Entries> m_entries;
};
