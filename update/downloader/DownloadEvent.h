// A download's event: subscribers are added and removed from any thread (the
// list is replaced whole under a lock) and called, outside the lock, on the
// downloading thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Downloader
{

template <typename... Args> class DownloadEvent
{
public:
    using Handler = std::function<void(Args...)>;

    // Returns the subscription's id for Remove.
    int Add(Handler handler)
    {
        std::lock_guard lock(m_mutex);
        auto next = std::make_shared<List>(*m_list);
        next->emplace_back(++m_lastId, std::move(handler));
        m_list = std::move(next);
        return m_lastId;
    }

    void Remove(int id)
    {
        std::lock_guard lock(m_mutex);
        auto next = std::make_shared<List>(*m_list);
        std::erase_if(*next, [id](const auto& entry) { return entry.first == id; });
        m_list = std::move(next);
    }

    void Raise(Args... args) const
    {
        std::shared_ptr<const List> list;
        {
            std::lock_guard lock(m_mutex);
            list = m_list;
        }
        for (const auto& entry : *list)
        {
            entry.second(args...);
        }
    }

private:
    using List = std::vector<std::pair<int, Handler>>;

    mutable std::mutex m_mutex;
    std::shared_ptr<const List> m_list = std::make_shared<List>();
    int m_lastId = 0;
};

} // namespace Downloader
