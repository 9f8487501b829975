// Protocol: the base of every protocol of the game and directory servers, a
// 32-bit type and a body, and the frame that carries it on the byte stream:
// the type (unsigned compact), the body length (signed compact on the way
// out, unsigned compact when read) and the body.
//
// Decode cuts frames out of a session's decode stream as bytes arrive: it
// checks a frame's header once (type 0 and a length above MaxProtocolSize
// are refused with ProtocolException), takes a pooled body stream only once
// the whole body is there, and makes the protocol with Create: a DirInfo for
// 7101, a pooled CommonData for every other type. Received protocols are
// shared-owned; the CommonData pool, like the body stream pool, is bounded,
// last in first out, locked, and emptied when the game stops.
#pragma once

#include "luabridge/HostObject.h"
#include "net/vexo/common/Marshal.h"
#include "net/vexo/common/OctetsStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace VEXO
{
class CommonData;
} // namespace VEXO

namespace VEXO::IO
{

class Manager;
class Session;
class Stream;

// When the game session queued a received protocol: milliseconds since
// 1970-01-01 UTC.
struct SyncInfo
{
    double RecvTime = 0;
};

class Protocol : public HostObject, public Common::Marshal
{
public:
    static constexpr std::int32_t DefaultMaxProtocolSize = 0xA00000;
    static constexpr std::size_t MaxPooledCommonData = 256;

    explicit Protocol(std::int32_t iType) : type(iType) {}
    Protocol(std::int32_t iType, std::int32_t size, std::int32_t priority);

    virtual std::int32_t getProtocolType() const { return type; }
    virtual std::shared_ptr<Protocol> Clone() const = 0;
    // Accepts every encoded size.
    static bool SizePolicy(std::int32_t) { return true; }

    // Appends the frame of this protocol to os.
    Common::OctetsStream& Encode(Common::OctetsStream& os) const;
    // A new stream holding the frame.
    std::shared_ptr<Common::OctetsStream> Encode() const;

    // The next complete protocol of ism, or none while its frame is
    // incomplete; ProtocolException for a frame that cannot be accepted.
    static std::shared_ptr<Protocol> Decode(Stream& ism);
    // One frame decoded from a copy of content; none (and a log line) when
    // it is short or malformed.
    static std::shared_ptr<Protocol> DecodeMarshal(const Common::Octets& content);
    // A new session of the manager, connecting to its host and port with
    // buffers of those sizes (0: full size).
    static std::shared_ptr<Session> Client(const std::shared_ptr<Manager>& manager, std::int32_t ibufsize,
                                           std::int32_t obufsize);
    // A DirInfo for 7101, else a CommonData of that type from the pool or new.
    static std::shared_ptr<Protocol> Create(std::int32_t iType);
    static void AddCommonDataToCache(std::shared_ptr<CommonData> data);
    static std::size_t CommonDataCacheCount();
    static void ClearCommonDataCache();

    // The largest body length Decode accepts.
    static std::int32_t MaxProtocolSize();
    static void SetMaxProtocolSize(std::int32_t size);

    // The type as the log texts show it: its name for the named types, else
    // its number.
    static std::string TypeText(std::int64_t type);

    std::int32_t type;
    SyncInfo Syncinfo;
};

} // namespace VEXO::IO
