// The pool of body streams.
#include "net/vexo/io/Stream.h"

#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"

#include <mutex>
#include <vector>

namespace VEXO::IO
{

namespace
{

// Keeps used body streams so that a received frame can often reuse a buffer instead of allocating
// one. GetFromCahceOrNew takes a stream from the back of the list and AddToCache puts it back
// there; both change m_pooled under the lock that guards the list, so the flag and the list agree.
// ClearCache empties the list but leaves streams with other holders alive.
struct StreamPool
{
    std::mutex lock;
    std::vector<std::shared_ptr<Stream>> list;
};

StreamPool& Pool()
{
    static StreamPool& pool = *new StreamPool();
    return pool;
}

[[maybe_unused]] const bool s_cleanerRegistered = StopGameCleaner::Register([] { Stream::ClearCache(); });

} // namespace

std::shared_ptr<Stream> Stream::GetFromCahceOrNew(Session* s, std::int32_t size)
{
    std::shared_ptr<Stream> stream;
    {
        StreamPool& pool = Pool();
        std::lock_guard guard(pool.lock);
        if (!pool.list.empty())
        {
            stream = std::move(pool.list.back());
            pool.list.pop_back();
            stream->m_pooled = false;
        }
    }
    if (stream == nullptr)
        return std::make_shared<Stream>(s, size);
    // The stream has left the list, so it is prepared without the lock. Old bytes, read position,
    // session and header state all have to go, or they would leak into the next frame.
    stream->reserve(size);
    stream->clear();
    stream->Reset();
    stream->session = s;
    stream->check_policy = true;
    stream->checked_size = 0;
    return stream;
}

void Stream::AddToCache(std::shared_ptr<Stream> stream)
{
    if (stream == nullptr)
        return;
    {
        StreamPool& pool = Pool();
        std::lock_guard guard(pool.lock);
        if (!stream->m_pooled)
        {
            stream->session = nullptr;
            // A stream of exactly 1 MiB is kept and a larger one is dropped, so 64 idle streams
            // hold at most 64 MiB of capacity.
            if (stream->capacity() <= MaxPooledCapacity && pool.list.size() < MaxPooled)
            {
                stream->m_pooled = true;
                pool.list.push_back(std::move(stream));
            }
            return;
        }
    }
    Ostrel::EngineLog::LogError("Stream.AddToCache: a body stream was returned twice; the second return is "
                                "refused");
}

std::size_t Stream::CacheCount()
{
    StreamPool& pool = Pool();
    std::lock_guard guard(pool.lock);
    return pool.list.size();
}

void Stream::ClearCache()
{
    std::vector<std::shared_ptr<Stream>> dropped;
    {
        StreamPool& pool = Pool();
        std::lock_guard guard(pool.lock);
        dropped.swap(pool.list);
        for (const auto& stream : dropped)
            stream->m_pooled = false;
    }
}

} // namespace VEXO::IO
