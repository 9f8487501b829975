// The protocols of a logged-in game connection that the host itself builds
// or reads: game data (one game command), a nested frame, the keep-alive
// and the declared client-data request.
#pragma once

#include "net/vexo/io/Protocol.h"

namespace VEXO
{

class GameDataSend final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 34;
    GameDataSend() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override { return os.marshal(data); }
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override { return os.unmarshal(data); }
    std::shared_ptr<IO::Protocol> Clone() const override;

    Common::Octets data;
};

class MarshalData final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 56;
    MarshalData() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    Common::Octets data;
    std::uint32_t localsid = 0;
};

class KeepAlive final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 90;
    KeepAlive() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override { return os.marshal(code); }
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    std::int8_t code = 0;
    // Seconds of game time of the last keep-alive sent and received; reset
    // when the game stops.
    static inline float Lastsend = 0;
    static inline float LastReceive = 0;
};

class GetClientData final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 162;
    GetClientData() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    std::int64_t roleid = 0;
    std::uint32_t localsid = 0;
};

} // namespace VEXO
