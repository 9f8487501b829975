// A least-recently-used map with reference counts. Entries that holders still
// reference are never replaced; unreferenced ones are, least recently
// released first, and at least a minimum number of unreferenced entries is
// always kept for reuse. While too few entries are unreferenced the map grows
// past its maximum. Reusing an entry reuses its entry object and key object,
// so a full map allocates nothing per addition. Not thread-safe.
//
// Entries are handed out as shared pointers: a holder may keep an entry across
// its eviction and bring it back with AddRef. An entry reused for another key
// changes under a former holder that kept it without a reference.
#pragma once

#include "util/LRUCacheMapInterfaces.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

template <LRUCacheMapKey TKey, LRUCacheMapValue TValue,
          EqualityComparer<TKey> TComparer = DefaultEqualityComparer<TKey>>
requires std::default_initializable<TKey>
class ReferencedLRUCacheMap
{
public:
    class KeyValuePair
    {
        struct ConstructionToken
        {
        };

    public:
        KeyValuePair(ConstructionToken, const ReferencedLRUCacheMap* owner, TValue value)
            : m_owner(owner), m_value(std::move(value))
        {
        }

        // False once the map has evicted the entry.
        bool IsValid() const { return m_isValid; }
        const TKey& Key() const { return m_key; }
        // A holder may rewrite the value in place.
        TValue& Value() { return m_value; }
        const TValue& Value() const { return m_value; }

    private:
        friend class ReferencedLRUCacheMap;

        const ReferencedLRUCacheMap* m_owner;
        bool m_isValid = false;
        int m_refCount = 0;
        TKey m_key; // the map's own key object
        TValue m_value;
        // Links of the map's list; both null while the entry is outside it.
        KeyValuePair* m_prev = nullptr;
        KeyValuePair* m_next = nullptr;
    };

    using Entry = std::shared_ptr<KeyValuePair>;

    // Walks the entries in list order: the unreferenced ones, least recently
    // released first, then the referenced ones in the order in which they
    // became referenced.
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = KeyValuePair;
        using difference_type = std::ptrdiff_t;
        using pointer = KeyValuePair*;
        using reference = KeyValuePair&;

        Iterator() = default;
        KeyValuePair& operator*() const { return *m_node; }
        KeyValuePair* operator->() const { return m_node; }
        Iterator& operator++()
        {
            m_node = m_node->m_next;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator&) const = default;

    private:
        friend class ReferencedLRUCacheMap;
        explicit Iterator(KeyValuePair* node) : m_node(node) {}
        KeyValuePair* m_node = nullptr;
    };

    // maxCount: the size above which unreferenced entries are given up;
    // minUnrefCount: how many unreferenced entries are always kept.
    ReferencedLRUCacheMap(int maxCount, int minUnrefCount, TComparer comparer = TComparer())
        : m_Map(0, KeyPtrOps{comparer}, KeyPtrOps{comparer}), m_maxCount(maxCount),
          m_minUnrefCount(minUnrefCount)
    {
        if (maxCount < 0 || minUnrefCount < 0)
            throw std::invalid_argument("ReferencedLRUCacheMap: counts must not be negative");
    }

    ReferencedLRUCacheMap(const ReferencedLRUCacheMap&) = delete;
    ReferencedLRUCacheMap& operator=(const ReferencedLRUCacheMap&) = delete;

    ~ReferencedLRUCacheMap() { Clear(); }

    // The valid entry of key, or null. Takes no reference and keeps the order.
    Entry TryGetValue(const TKey& key) const
    {
        auto found = m_Map.find(&key);
        return found == m_Map.end() ? nullptr : found->second;
    }

    // Adds an entry that already holds one reference. The caller guarantees
    // that no valid entry with an equal key exists; an equal key raises
    // std::invalid_argument (when the addition was to reuse an entry, that
    // entry has been evicted by then).
    Entry AddNew(const TKey& key, TValue value)
    {
        if (Count() < m_maxCount || m_unrefCount <= m_minUnrefCount)
            return AddNewEntry(key, std::move(value));
        return ReuseFirstEntry(key, std::move(value));
    }

    // Takes one more reference; brings an evicted entry back. A revival that
    // takes the map past its maximum while more than the minimum of entries
    // are unreferenced gives up the least recently released one, so that the
    // map only grows past its maximum while too few entries are unreferenced.
    // Reviving an entry whose key has a valid entry again raises
    // std::invalid_argument.
    void AddRef(const Entry& entry)
    {
        KeyValuePair& pair = CheckOwnEntry(entry);
        if (!pair.m_isValid)
        {
            if (!m_Map.emplace(&pair.m_key, entry).second)
                throw std::invalid_argument("ReferencedLRUCacheMap: a valid entry with this key exists");
            LinkReferenced(pair);
            if (Count() > m_maxCount && m_unrefCount > m_minUnrefCount)
            {
                --m_unrefCount;
                EvictFirst();
            }
            return;
        }
        if (pair.m_refCount++ > 0)
            return;
        if (&pair != m_tail)
        {
            Unlink(pair);
            Append(pair);
        }
        --m_unrefCount;
        if (m_firstRefNode == nullptr)
            m_firstRefNode = &pair;
    }

    // Gives back one reference taken by AddNew or AddRef. An evicted entry is
    // left alone; releasing a valid entry that holds no reference raises
    // std::logic_error and changes nothing.
    void ReleaseRef(const Entry& entry)
    {
        KeyValuePair& pair = CheckOwnEntry(entry);
        if (!pair.m_isValid)
            return;
        if (pair.m_refCount == 0)
            throw std::logic_error("ReferencedLRUCacheMap: release without a reference");
        if (--pair.m_refCount > 0)
            return;

        // Move to the end of the unreferenced part.
        if (&pair == m_firstRefNode)
        {
            m_firstRefNode = pair.m_next;
        }
        else
        {
            Unlink(pair);
            InsertBefore(pair, *m_firstRefNode);
        }

        if (Count() <= m_maxCount || m_unrefCount < m_minUnrefCount)
        {
            ++m_unrefCount;
            return;
        }
        // One came, one goes: the least recently released entry, which may be
        // this one when no unreferenced entry is kept.
        EvictFirst();
    }

    Iterator begin() { return Iterator(m_head); }
    Iterator end() { return Iterator(); }

    // Empties the map; values are dropped without OnValueReleased. Entries
    // that holders keep become evicted entries without references.
    void Clear()
    {
        for (KeyValuePair* node = m_head; node != nullptr;)
        {
            KeyValuePair* next = node->m_next;
            node->m_prev = node->m_next = nullptr;
            node->m_isValid = false;
            node->m_refCount = 0;
            node = next;
        }
        m_head = m_tail = m_firstRefNode = nullptr;
        m_unrefCount = 0;
        m_Map.clear();
    }

    // Number of entries in the list (the valid ones).
    int Count() const { return static_cast<int>(m_Map.size()); }

private:
    using KeyPtrOps = LRUCacheMapKeyPtrOps<TKey, TComparer>;

    KeyValuePair& CheckOwnEntry(const Entry& entry) const
    {
        if (!entry || entry->m_owner != this)
            throw std::invalid_argument("ReferencedLRUCacheMap: not an entry of this map");
        return *entry;
    }

    // Evicts the least recently released unreferenced entry (the first);
    // the caller settles m_unrefCount.
    void EvictFirst()
    {
        KeyValuePair& victim = *m_head;
        Entry keepAlive = std::move(m_Map.extract(&victim.m_key).mapped());
        Unlink(victim);
        victim.m_isValid = false;
        NotifyValueReleased(victim.m_value);
    }

    Entry AddNewEntry(const TKey& key, TValue value)
    {
        Entry entry = std::make_shared<KeyValuePair>(typename KeyValuePair::ConstructionToken(), this,
                                                     std::move(value));
        entry->m_key.AssignValue(key);
        if (!m_Map.emplace(&entry->m_key, entry).second)
            throw std::invalid_argument("ReferencedLRUCacheMap: key already present");
        LinkReferenced(*entry);
        return entry;
    }

    // Gives the least recently released unreferenced entry to key.
    Entry ReuseFirstEntry(const TKey& key, TValue value)
    {
        KeyValuePair& pair = *m_head;
        auto handle = m_Map.extract(&pair.m_key); // hashed by the old contents
        Unlink(pair);
        pair.m_isValid = false;
        --m_unrefCount;
        // The entry is evicted now; a failure below leaves it so, released.
        try
        {
            pair.m_key.AssignValue(key);
        }
        catch (...)
        {
            NotifyValueReleased(pair.m_value);
            throw;
        }
        TValue oldValue = std::exchange(pair.m_value, std::move(value));
        auto inserted = m_Map.insert(std::move(handle));
        if (!inserted.inserted)
        {
            NotifyValueReleased(oldValue);
            throw std::invalid_argument("ReferencedLRUCacheMap: key already present");
        }
        LinkReferenced(pair);
        NotifyValueReleased(oldValue);
        return inserted.position->second;
    }

    // Makes the entry valid with one reference, last in the list.
    void LinkReferenced(KeyValuePair& pair)
    {
        pair.m_isValid = true;
        pair.m_refCount = 1;
        Append(pair);
        if (m_firstRefNode == nullptr)
            m_firstRefNode = &pair;
    }

    void Append(KeyValuePair& node)
    {
        node.m_prev = m_tail;
        node.m_next = nullptr;
        (m_tail != nullptr ? m_tail->m_next : m_head) = &node;
        m_tail = &node;
    }

    void InsertBefore(KeyValuePair& node, KeyValuePair& before)
    {
        node.m_next = &before;
        node.m_prev = before.m_prev;
        (before.m_prev != nullptr ? before.m_prev->m_next : m_head) = &node;
        before.m_prev = &node;
    }

    void Unlink(KeyValuePair& node)
    {
        (node.m_prev != nullptr ? node.m_prev->m_next : m_head) = node.m_next;
        (node.m_next != nullptr ? node.m_next->m_prev : m_tail) = node.m_prev;
        node.m_prev = node.m_next = nullptr;
    }

    // Holds every valid entry; the list links the same entries.
    std::unordered_map<const TKey*, Entry, KeyPtrOps, KeyPtrOps> m_Map;
    KeyValuePair* m_head = nullptr;
    KeyValuePair* m_tail = nullptr;
    KeyValuePair* m_firstRefNode = nullptr; // first referenced entry, or null
    int m_maxCount;
    int m_minUnrefCount;
    int m_unrefCount = 0;
};
