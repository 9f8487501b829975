// Every behaviour in frame-callback order: by execution order, then by
// creation. Behaviours added during a frame wait in a pending list until the
// next update phase; removed ones leave a hole until Compact, so the frame
// driver can walk the list by index while callbacks add and remove.
#pragma once

#include "platform/engine/Handle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrel
{

class Behaviour;

class BehaviourList
{
public:
    void Add(Behaviour* behaviour);
    void Remove(const Behaviour* behaviour);
    // Moves the pending behaviours into their places.
    void MergePending();
    // False once every listed behaviour has had its Start; merging new ones
    // sets it again, so the frame skips the Start pass in between.
    bool MayHaveUnstarted() const { return m_mayHaveUnstarted; }
    void SetAllStarted() { m_mayHaveUnstarted = false; }
    void Compact();
    void Clear();

    std::size_t Size() const { return m_entries.size(); }
    // Null where a behaviour was removed.
    Behaviour* At(std::size_t index) const { return m_entries[index].behaviour; }

    // All behaviours, the pending ones last, as handles that survive the
    // callbacks about to be made.
    std::vector<Handle<Behaviour>> Snapshot() const;

private:
    struct Entry
    {
        int order = 0;
        std::uint64_t sequence = 0;
        Behaviour* behaviour = nullptr;
    };

    static bool Before(const Entry& a, const Entry& b);

    std::vector<Entry> m_entries;
    std::vector<Entry> m_pending;
    bool m_hasHoles = false;
    bool m_mayHaveUnstarted = false;
};

} // namespace Ostrel
