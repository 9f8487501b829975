// DirInfo (type 7101): the directory server's answer, three zlib streams
// (server list, version, version list) and their inflated sizes.
#pragma once

#include "net/vexo/io/Protocol.h"

namespace VEXO
{

class DirInfo : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 7101;

    DirInfo() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    Common::Octets serverList;
    Common::Octets version;
    Common::Octets versionList;
    std::uint32_t serverListLength = 0;
    std::uint32_t versionLength = 0;
    std::uint32_t versionListLength = 0;
};

} // namespace VEXO
