// The resource manager's map of entries: by key, in the order they were
// made. Shared by the manager's source files only.
#pragma once

#include "resources/ResourceManager.h"

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class ResourceManager::CacheMap
{
public:
    std::shared_ptr<AssetCache> Find(std::string_view key) const
    {
        const auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : *found->second;
    }
    void Add(const std::shared_ptr<AssetCache>& cache)
    {
        m_order.push_back(cache);
        m_index.emplace(*cache->path, std::prev(m_order.end()));
    }
    // Removes the key only while it still names this entry.
    bool Remove(const std::shared_ptr<AssetCache>& cache)
    {
        const auto found = m_index.find(std::string_view(*cache->path));
        if (found == m_index.end() || *found->second != cache)
            return false;
        m_order.erase(found->second);
        m_index.erase(found);
        return true;
    }
    void Clear()
    {
        m_index.clear();
        m_order.clear();
    }
    const std::list<std::shared_ptr<AssetCache>>& Entries() const { return m_order; }

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::list<std::shared_ptr<AssetCache>> m_order;
    std::unordered_map<std::string, std::list<std::shared_ptr<AssetCache>>::iterator, Hash, std::equal_to<>>
        m_index;
};
