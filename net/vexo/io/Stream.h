// VEXO::IO::Stream: the decode stream of a session, and the class of the
// pooled body streams that received protocols read from. Not the host's
// abstract byte stream (util/Stream.h).
//
// The pool hands out the most recently returned stream (last in, first
// out), under its own lock, and keeps at most MaxPooled streams of at most
// MaxPooledCapacity bytes; it is emptied when the game stops. A stream
// returned while it is in the pool is refused with a logged error. Streams are
// shared-owned, so a holder of a stream that went back to the pool keeps
// valid memory.
#pragma once

#include "net/vexo/common/OctetsStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace VEXO::IO
{

class Session;

class Stream : public Common::OctetsStream
{
public:
    static constexpr std::size_t MaxPooled = 64;
    static constexpr std::int32_t MaxPooledCapacity = 1 << 20;

    explicit Stream(Session* s) : session(s) {}
    Stream(Session* s, std::int32_t size) : OctetsStream(size), session(s) {}

    // A stream from the pool, grown to at least size, read position and mark
    // 0, its header state fresh; or a new one with capacity for size.
    static std::shared_ptr<Stream> GetFromCahceOrNew(Session* s, std::int32_t size);
    // Detaches the stream from its session and returns it to the pool (or
    // drops it when the pool is full or the stream is too large).
    static void AddToCache(std::shared_ptr<Stream> stream);
    static std::size_t CacheCount();
    static void ClearCache();

    // The owning session (not owned), or none while pooled.
    Session* session = nullptr;
    // The next frame's header still has to be checked.
    bool check_policy = true;
    // The body length found by the last header check.
    std::int32_t checked_size = 0;

private:
    // In the pool (under the pool's lock).
    bool m_pooled = false;
};

} // namespace VEXO::IO
