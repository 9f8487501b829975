// A map of bounded size that replaces its least recently used entry. Reading
// an entry makes it the most recently used; once the map is full, a new entry
// takes over the list node and the key object of the least recently used one,
// so a full map allocates nothing per insertion (beyond what the key's own
// AssignValue needs). Not thread-safe.
#pragma once

#include "util/LRUCacheMapInterfaces.h"

#include <iterator>
#include <list>
#include <stdexcept>
#include <unordered_map>
#include <utility>

template <LRUCacheMapKey TKey, std::copy_constructible TValue,
          EqualityComparer<TKey> TComparer = DefaultEqualityComparer<TKey>>
class LRUCacheMap
{
public:
    // maxCount is the largest number of entries, at least 1.
    explicit LRUCacheMap(int maxCount, TComparer comparer = TComparer())
        : m_Map(0, KeyPtrOps{comparer}, KeyPtrOps{comparer}), m_maxCount(maxCount)
    {
        if (maxCount < 1)
            throw std::invalid_argument("LRUCacheMap: maxCount must be at least 1");
    }

    LRUCacheMap(const LRUCacheMap&) = delete;
    LRUCacheMap& operator=(const LRUCacheMap&) = delete;

    // When found, the entry becomes the most recently used and value receives
    // its value; otherwise value is reset to TValue's default.
    bool TryGetValue(const TKey& key, TValue& value)
    {
        auto found = m_Map.find(&key);
        if (found == m_Map.end())
        {
            value = TValue();
            return false;
        }
        MakeMostRecent(found->second);
        value = found->second->value;
        return true;
    }

    // When found, the entry becomes the most recently used and its value is
    // replaced; the stored key object stays.
    bool UpdateValue(const TKey& key, const TValue& value)
    {
        auto found = m_Map.find(&key);
        if (found == m_Map.end())
            return false;
        MakeMostRecent(found->second);
        found->second->value = value;
        return true;
    }

    // Adds key with value and returns value. With checkExist, a present key
    // is updated (updateExist) or keeps its stored value, which is returned
    // (not updateExist); either way it becomes the most recently used.
    // Without checkExist the caller guarantees the key is absent; a present
    // key then raises std::invalid_argument (the map stays consistent, though
    // a full map has already given up its least recently used entry).
    TValue Add(const TKey& key, const TValue& value, bool checkExist, bool updateExist)
    {
        if (checkExist)
        {
            auto found = m_Map.find(&key);
            if (found != m_Map.end())
            {
                MakeMostRecent(found->second);
                if (!updateExist)
                    return found->second->value;
                found->second->value = value;
                return value;
            }
        }
        if (Count() < m_maxCount)
            AddNewNode(key, value);
        else
            ReuseLeastRecentNode(key, value);
        return value;
    }

    // Empties the map; values are dropped without notice.
    void Clear()
    {
        m_Map.clear();
        m_List.clear();
    }

    int Count() const { return static_cast<int>(m_Map.size()); }

private:
    struct KeyValuePair
    {
        TKey key; // the map's own key object
        TValue value;
    };
    using List = std::list<KeyValuePair>;
    using Node = typename List::iterator;
    using KeyPtrOps = LRUCacheMapKeyPtrOps<TKey, TComparer>;

    void MakeMostRecent(Node node)
    {
        if (std::next(node) != m_List.end())
            m_List.splice(m_List.end(), m_List, node);
    }

    void AddNewNode(const TKey& key, const TValue& value)
    {
        m_List.push_back(KeyValuePair{key.Clone(), value});
        Node node = std::prev(m_List.end());
        bool inserted = false;
        try
        {
            inserted = m_Map.emplace(&node->key, node).second;
        }
        catch (...)
        {
            m_List.erase(node);
            throw;
        }
        if (!inserted)
        {
            m_List.erase(node);
            throw DuplicateKey();
        }
    }

    // Gives the least recently used entry's node and key object to key.
    void ReuseLeastRecentNode(const TKey& key, const TValue& value)
    {
        Node node = m_List.begin();
        node->value = value;
        auto handle = m_Map.extract(&node->key); // hashed by the old contents
        try
        {
            node->key.AssignValue(key);
        }
        catch (...)
        {
            m_List.erase(node);
            throw;
        }
        MakeMostRecent(node);
        // The handle still points at the node's own key object, now refilled.
        if (!m_Map.insert(std::move(handle)).inserted)
        {
            m_List.erase(node);
            throw DuplicateKey();
        }
    }

    static std::invalid_argument DuplicateKey()
    {
        return std::invalid_argument("LRUCacheMap: key already present");
    }

    // Least recently used first.
    List m_List;
    std::unordered_map<const TKey*, Node, KeyPtrOps, KeyPtrOps> m_Map;
    int m_maxCount;
};
