// HandleMap: the hash map of the object bridge's two identity maps (handle ->
// object, object key -> handle), keyed by a non-zero pointer-sized key.
// Entries are stored inline in one power-of-two array with linear probing
// and backward-shift deletion, so that binding and forgetting a handle
// allocate nothing once the array has grown, and a look-up touches one or
// two cache lines. Key 0 marks a free slot and is not a valid key. The
// array also shrinks again when erasures leave it mostly empty, so that a
// burst of entries (handles the collector has not reached yet) does not
// leave every later look-up in a large, cold array.
//
// Insertion and erasure invalidate pointers to entries and iterators.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

template <class Key, class Value> class HandleMap
{
public:
    struct Entry
    {
        Key first{};
        Value second{};
    };

    class const_iterator
    {
    public:
        const_iterator(const Entry* at, const Entry* end) : m_at(at), m_end(end) { SkipFree(); }
        const Entry& operator*() const { return *m_at; }
        const Entry* operator->() const { return m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            SkipFree();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        void SkipFree()
        {
            while (m_at != m_end && m_at->first == Key{})
                ++m_at;
        }
        const Entry* m_at;
        const Entry* m_end;
    };

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const_iterator begin() const { return {m_slots.data(), m_slots.data() + m_slots.size()}; }
    const_iterator end() const { return {m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size()}; }

    // The entry of key, or null.
    Entry* Find(Key key)
    {
        if (m_size == 0)
            return nullptr;
        for (std::size_t i = Home(key);; i = Next(i))
        {
            Entry& slot = m_slots[i];
            if (slot.first == key)
                return &slot;
            if (slot.first == Key{})
                return nullptr;
        }
    }
    const Entry* Find(Key key) const { return const_cast<HandleMap*>(this)->Find(key); }
    std::size_t count(Key key) const { return Find(key) != nullptr ? 1 : 0; }

    // The entry of key, made with a default value when there is none; the
    // flag tells whether it was made.
    std::pair<Entry*, bool> TryEmplace(Key key)
    {
        if (Entry* found = Find(key))
            return {found, false};
        if ((m_size + 1) * 4 > m_slots.size() * 3)
            Rehash(m_slots.empty() ? kMinCapacity : m_slots.size() * 2);
        std::size_t i = Home(key);
        while (m_slots[i].first != Key{})
            i = Next(i);
        m_slots[i].first = key;
        ++m_size;
        return {&m_slots[i], true};
    }

    void InsertOrAssign(Key key, Value value) { TryEmplace(key).first->second = std::move(value); }

    // Removes the entry (a pointer from Find); the values after it in its
    // probe run move back. An array of more than kShrinkFloor slots left
    // less than one eighth full shrinks to a quarter of its size.
    void Erase(Entry* entry)
    {
        std::size_t hole = static_cast<std::size_t>(entry - m_slots.data());
        for (std::size_t i = Next(hole);; i = Next(i))
        {
            Entry& slot = m_slots[i];
            if (slot.first == Key{})
                break;
            // An entry may fill the hole unless its home lies after the hole
            // and up to itself (cyclically).
            const std::size_t home = Home(slot.first);
            const bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!stays)
            {
                m_slots[hole] = std::move(slot);
                hole = i;
            }
        }
        m_slots[hole] = Entry{};
        --m_size;
        if (m_slots.size() > kShrinkFloor && m_size * 8 < m_slots.size())
            Rehash(m_slots.size() / 4);
    }
    bool Erase(Key key)
    {
        Entry* found = Find(key);
        if (found == nullptr)
            return false;
        Erase(found);
        return true;
    }

    void clear()
    {
        m_slots.clear();
        m_size = 0;
    }
    void swap(HandleMap& other) noexcept
    {
        m_slots.swap(other.m_slots);
        std::swap(m_size, other.m_size);
    }

    // The number of slots of the array.
    std::size_t capacity() const { return m_slots.size(); }

private:
    static constexpr std::size_t kMinCapacity = 64;
    // Arrays up to this size stay as they are: they are small enough to stay
    // cached, and a map that swings around a small size rehashes no more.
    static constexpr std::size_t kShrinkFloor = 4096;

    std::size_t Mask() const { return m_slots.size() - 1; }
    std::size_t Next(std::size_t i) const { return (i + 1) & Mask(); }
    // Fibonacci hashing: the high bits of key times 2^64 / phi.
    std::size_t Home(Key key) const
    {
        std::uint64_t bits = 0;
        if constexpr (std::is_pointer_v<Key>)
            bits = reinterpret_cast<std::uintptr_t>(key);
        else
            bits = static_cast<std::uint64_t>(key);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    // Moves every entry into a new array of `slots` slots (a power of two).
    void Rehash(std::size_t slots)
    {
        std::vector<Entry> old;
        old.swap(m_slots);
        m_slots.resize(slots);
        m_shift = 64 - std::countr_zero(slots);
        m_size = 0;
        for (Entry& entry : old)
        {
            if (entry.first == Key{})
                continue;
            std::size_t i = Home(entry.first);
            while (m_slots[i].first != Key{})
                i = Next(i);
            m_slots[i] = std::move(entry);
            ++m_size;
        }
    }

    std::vector<Entry> m_slots;
    std::size_t m_size = 0;
    int m_shift = 64;
};
