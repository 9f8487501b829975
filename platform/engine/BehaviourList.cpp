// Ordered insertion, removal and compaction of the behaviour list.
#include "platform/engine/BehaviourList.h"

#include "platform/engine/Behaviour.h"

#include <algorithm>

namespace Ostrel
{

// Keeps behaviours sorted by execution order, then sequence, while callers add and remove during a
// walk by index. Add appends to m_pending, and MergePending sorts those entries into m_entries.
// Remove leaves a null hole so that later indexes hold, and Compact closes the holes. MergePending
// and Compact both shift entries, so neither may run during a walk.
bool BehaviourList::Before(const Entry& a, const Entry& b)
{
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
}

void BehaviourList::Add(Behaviour* behaviour)
{
    m_pending.push_back({behaviour->m_executionOrder, behaviour->m_sequence, behaviour});
}

void BehaviourList::Remove(const Behaviour* behaviour)
{
    const Entry key{behaviour->m_executionOrder, behaviour->m_sequence, nullptr};
    // The binary search relies on the behaviour's order and sequence being the same as when it was
    // added.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key, Before);
    if (it != m_entries.end() && it->behaviour == behaviour)
    {
        // Only the pointer is cleared; the hole keeps its order and sequence, so the list stays
        // sorted for later searches.
        it->behaviour = nullptr;
        m_hasHoles = true;
        return;
    }
    std::erase_if(m_pending, [behaviour](const Entry& e) { return e.behaviour == behaviour; });
}

void BehaviourList::MergePending()
{
    if (m_pending.empty())
    {
        return;
    }
    // Sequences grow, so the pending entries are already in creation order.
    std::stable_sort(m_pending.begin(), m_pending.end(), Before);
    // Marks where the old sorted run ends and the new one begins. Orders 0, 5 with a pending 3
    // become 0, 5, 3 and then 0, 3, 5.
    const std::size_t middle = m_entries.size();
    m_entries.insert(m_entries.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    m_mayHaveUnstarted = true;
    std::inplace_merge(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(middle),
                       m_entries.end(), Before);
}

void BehaviourList::Compact()
{
    if (m_hasHoles)
    {
        std::erase_if(m_entries, [](const Entry& e) { return e.behaviour == nullptr; });
        m_hasHoles = false;
    }
}

void BehaviourList::Clear()
{
    m_entries.clear();
    m_pending.clear();
    m_hasHoles = false;
    m_mayHaveUnstarted = false;
}

std::vector<Handle<Behaviour>> BehaviourList::Snapshot() const
{
    std::vector<Handle<Behaviour>> all;
    all.reserve(m_entries.size() + m_pending.size());
    for (const std::vector<Entry>* list : {&m_entries, &m_pending})
    {
        for (const Entry& e : *list)
        {
            if (e.behaviour != nullptr)
            {
                all.emplace_back(e.behaviour);
            }
        }
    }
    return all;
}

} // namespace Ostrel
