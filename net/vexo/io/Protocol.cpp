// Framing: the encoder, the incremental decoder, the nested-frame decoder
// and the pool of received CommonData objects.
#include "net/vexo/io/Protocol.h"

#include "net/vexo/CommonData.h"
#include "net/vexo/DirInfo.h"
#include "net/vexo/NetProtocolType.h"
#include "net/vexo/io/ProtocolException.h"
#include "net/vexo/io/Stream.h"
#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace VEXO::IO
{

namespace
{

// Turns protocols into frames and frames back into protocols, and recycles the received CommonData
// objects. Decode works on a session's stream: it peeks at a header, waits for the body, moves
// that into a pooled stream and has Create make the object that unmarshals it. DecodeMarshal takes
// the same last steps for one frame held in memory, but reports malformed content with a null
// result instead of an exception. The size limit is atomic and the pool has its own mutex, so
// neither depends on a session's lock.
std::atomic<std::int32_t> s_maxProtocolSize{Protocol::DefaultMaxProtocolSize};

struct CommonDataPool
{
    std::mutex lock;
    std::vector<std::shared_ptr<CommonData>> list;
};

CommonDataPool& Pool()
{
    // Allocated once and never deleted, so the pool still exists for a release or a clear that
    // runs while statics are being destroyed.
    static CommonDataPool& pool = *new CommonDataPool();
    return pool;
}

[[maybe_unused]] const bool s_cleanerRegistered =
    StopGameCleaner::Register([] { Protocol::ClearCommonDataCache(); });

void LogInfo(const std::string& text)
{
    Ostrel::EngineLog::Log(text);
}

// The body stream goes back to the pool unless the protocol kept it.
void ReleaseUnkeptBody(std::shared_ptr<Stream>& body)
{
    // A count of 1 means that only the caller's pointer is left. At 2 or more the protocol still
    // holds the stream, and pooling it would let a later frame overwrite that protocol's body.
    if (body.use_count() == 1)
        Stream::AddToCache(std::move(body));
}

} // namespace

Protocol::Protocol(std::int32_t iType, std::int32_t, std::int32_t) : type(iType) {}

std::int32_t Protocol::MaxProtocolSize()
{
    // Relaxed order is enough because the limit is a lone number and no other data is published
    // through it.
    return s_maxProtocolSize.load(std::memory_order_relaxed);
}

void Protocol::SetMaxProtocolSize(std::int32_t size)
{
    // A frame whose header Decode has already checked is not measured against the new limit.
    s_maxProtocolSize.store(size, std::memory_order_relaxed);
}

// The 64-bit argument takes an unsigned 32-bit type unchanged: 4294967295 is shown as that number
// and not as -1.
std::string Protocol::TypeText(std::int64_t type)
{
    switch (type)
    {
    case static_cast<std::int64_t>(NetProtocolType::PROTOCOL_CHALLENGE):
        return "PROTOCOL_CHALLENGE";
    case static_cast<std::int64_t>(NetProtocolType::PROTOCOL_KEYEXCHANGE):
        return "PROTOCOL_KEYEXCHANGE";
    case static_cast<std::int64_t>(NetProtocolType::PROTOCOL_GAMEDATASEND):
        return "PROTOCOL_GAMEDATASEND";
    case static_cast<std::int64_t>(NetProtocolType::PROTOCOL_MARSHALDATA):
        return "PROTOCOL_MARSHALDATA";
    case static_cast<std::int64_t>(NetProtocolType::PROTOCOL_KEEPALIVE):
        return "PROTOCOL_KEEPALIVE";
    default:
        return std::to_string(type);
    }
}

Common::OctetsStream& Protocol::Encode(Common::OctetsStream& os) const
{
    os.compact_uint32(static_cast<std::uint32_t>(getProtocolType()));
    // The body is built apart because its length precedes it in the frame and is known only after
    // marshal has run.
    Common::OctetsStream body;
    marshal(body);
    os.marshal(static_cast<const Common::Octets&>(body));
    // The body may hold a secret (the login's password).
    body.wipe();
    return os;
}

std::shared_ptr<Common::OctetsStream> Protocol::Encode() const
{
    auto os = std::make_shared<Common::OctetsStream>();
    Encode(*os);
    return os;
}

std::shared_ptr<Protocol> Protocol::Decode(Stream& ism)
{
    // Null means "not yet", while a refused frame throws, so a caller can loop until null and call
    // again when more bytes arrive.
    if (ism.eos())
        return nullptr;

    // Peek the header: the type and the body length.
    const std::int32_t start = ism.position();
    std::uint32_t type = 0;
    std::uint32_t length = 0;
    // Begin marks the position and Rollback returns to it, so a header that is cut off halfway is
    // read again from its first byte on the next call.
    ism.Begin();
    try
    {
        type = ism.uncompact_uint32();
        length = ism.uncompact_uint32();
    }
    catch (const Common::MarshalException&)
    {
        ism.Rollback();
        return nullptr;
    }
    // Has to be taken before Rollback moves the position back to start.
    const std::int64_t headerSize = ism.position() - start;
    ism.Rollback();

    std::int64_t sizeInMessage = 0;
    if (ism.check_policy)
    {
        if (type == 0)
        {
            LogInfo("Protocol Decode Invalid Type: type=0");
            throw ProtocolException("Protocol Decode Invalid Type: type=0");
        }
        // Unsigned against the limit: a length of 2^31 or more is refused too.
        if (static_cast<std::int64_t>(length) > MaxProtocolSize())
        {
            const std::string text =
                "Protocol Decode Invalid Size: type=" + TypeText(type) + ", size=" + std::to_string(length);
            LogInfo(text);
            throw ProtocolException(text);
        }
        // Calls that wait for the rest of this body now skip the checks and rely on checked_size,
        // until the flag is set again once the frame is consumed.
        ism.check_policy = false;
        ism.checked_size = static_cast<std::int32_t>(length);
        sizeInMessage = length;
    }

    // No body stream until the whole frame has arrived.
    if (headerSize + static_cast<std::int64_t>(length) > ism.remain())
        return nullptr;

    // With a 3-byte header and a length of 300, this point is reached once 303 bytes remain; with
    // 302 the call has already returned null and consumed nothing.
    std::shared_ptr<Stream> body = Stream::GetFromCahceOrNew(ism.session, ism.checked_size);
    ism.Begin();
    // Read again only to step over the type, since the peek was rolled back.
    ism.uncompact_uint32();
    ism.unmarshal(*body);
    // The frame is consumed before its body is decoded, so the stream already stands at the next
    // frame even if unmarshal throws.
    ism.Commit();
    ism.check_policy = true;

    std::shared_ptr<Protocol> protocol = Create(static_cast<std::int32_t>(type));
    try
    {
        protocol->unmarshal(*body);
    }
    catch (const Common::MarshalException&)
    {
        // Only a decoded body (a DirInfo) can run short; a CommonData keeps
        // its body as it is.
        protocol.reset();
        // The protocol is reset first so that a reference it took to the body no longer counts;
        // otherwise the stream would look kept and miss the pool.
        ReleaseUnkeptBody(body);
        const std::string text = "Protocol Decode Unmarshal Error: type=" + TypeText(type) +
                                 ", size=" + std::to_string(sizeInMessage);
        LogInfo(text);
        throw ProtocolException(text);
    }
    ReleaseUnkeptBody(body);
    return protocol;
}

std::shared_ptr<Protocol> Protocol::DecodeMarshal(const Common::Octets& content)
{
    Common::OctetsStream os(content);
    // Declared outside the try block for the log line, which shows 0 when even the type could not
    // be read.
    std::int64_t type = 0;
    std::shared_ptr<Stream> body;
    std::shared_ptr<Protocol> protocol;
    try
    {
        type = os.uncompact_uint32();
        body = Stream::GetFromCahceOrNew(nullptr, 0);
        os.unmarshal(*body);
        os.Commit();
        protocol = Create(static_cast<std::int32_t>(type));
        protocol->unmarshal(*body);
    }
    catch (const Common::MarshalException&)
    {
        protocol.reset();
        // The body is still null if reading the type failed, before a stream was taken.
        if (body != nullptr)
            ReleaseUnkeptBody(body);
        LogInfo("Protocol decode error, type " + TypeText(type));
        return nullptr;
    }
    ReleaseUnkeptBody(body);
    return protocol;
}

std::shared_ptr<Protocol> Protocol::Create(std::int32_t iType)
{
    if (iType == DirInfo::PROTOCOL_TYPE)
        return std::make_shared<DirInfo>();
    std::shared_ptr<CommonData> data;
    {
        CommonDataPool& pool = Pool();
        std::lock_guard guard(pool.lock);
        if (!pool.list.empty())
        {
            // The object leaves the list and loses its flag under one lock, so a release on
            // another thread finds the two in agreement.
            data = std::move(pool.list.back());
            pool.list.pop_back();
            data->m_pooled = false;
        }
    }
    if (data == nullptr)
        return std::make_shared<CommonData>(iType);
    data->SetType(iType);
    return data;
}

void Protocol::AddCommonDataToCache(std::shared_ptr<CommonData> data)
{
    if (data == nullptr)
        return;
    {
        CommonDataPool& pool = Pool();
        std::lock_guard guard(pool.lock);
        // The flag tells a first release from a repeated one without searching the list.
        if (!data->m_pooled)
        {
            // With 256 objects in the list the flag stays false and this reference is dropped,
            // which destroys the object unless someone else holds it.
            if (pool.list.size() < MaxPooledCommonData)
            {
                data->m_pooled = true;
                pool.list.push_back(std::move(data));
            }
            return;
        }
    }
    // A second release would hand the object to two frames.
    Ostrel::EngineLog::LogError("Protocol.AddCommonDataToCache: a protocol of type " + TypeText(data->type) +
                                " was released twice; the second release is refused");
}

std::size_t Protocol::CommonDataCacheCount()
{
    CommonDataPool& pool = Pool();
    std::lock_guard guard(pool.lock);
    return pool.list.size();
}

void Protocol::ClearCommonDataCache()
{
    // Declared outside the locked block so that the objects are destroyed after the lock is
    // released.
    std::vector<std::shared_ptr<CommonData>> dropped;
    {
        CommonDataPool& pool = Pool();
        std::lock_guard guard(pool.lock);
        dropped.swap(pool.list);
        // Someone may still hold one of these objects and release it later; a flag left true would
        // have that release refused.
        for (const auto& data : dropped)
            data->m_pooled = false;
    }
}

} // namespace VEXO::IO
