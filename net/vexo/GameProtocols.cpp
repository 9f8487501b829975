// Bodies of the game connection's own protocols.
#include "net/vexo/GameProtocols.h"

#include "util/StopGameCleaner.h"

namespace VEXO
{

namespace
{

// Holds the bodies of the connection's protocols, where each unmarshal reads the fields in the
// order marshal writes them and Clone fills a new object field by field. This constant exists for
// its initializer, which registers a function that zeroes the two static keep-alive times.
[[maybe_unused]] const bool s_keepAliveReset = StopGameCleaner::Register(
    []
    {
        KeepAlive::Lastsend = 0;
        KeepAlive::LastReceive = 0;
    });

} // namespace

std::shared_ptr<IO::Protocol> GameDataSend::Clone() const
{
    auto copy = std::make_shared<GameDataSend>();
    copy->data.replace(data);
    return copy;
}

Common::OctetsStream& MarshalData::marshal(Common::OctetsStream& os) const
{
    return os.marshal(data).marshal(localsid);
}

Common::OctetsStream& MarshalData::unmarshal(Common::OctetsStream& os)
{
    // data comes before localsid in the stream; reading the number first would consume bytes that
    // belong to data.
    os.unmarshal(data);
    localsid = os.unmarshal_uint();
    return os;
}

std::shared_ptr<IO::Protocol> MarshalData::Clone() const
{
    auto copy = std::make_shared<MarshalData>();
    copy->data.replace(data);
    copy->localsid = localsid;
    return copy;
}

Common::OctetsStream& KeepAlive::unmarshal(Common::OctetsStream& os)
{
    code = os.unmarshal_sbyte();
    return os;
}

std::shared_ptr<IO::Protocol> KeepAlive::Clone() const
{
    auto copy = std::make_shared<KeepAlive>();
    // The keep-alive times are static and shared by all objects, so code is the only field to
    // copy.
    copy->code = code;
    return copy;
}

Common::OctetsStream& GetClientData::marshal(Common::OctetsStream& os) const
{
    return os.marshal(roleid).marshal(localsid);
}

Common::OctetsStream& GetClientData::unmarshal(Common::OctetsStream& os)
{
    // The role id is read as a signed 64-bit number, and it must be consumed before localsid.
    roleid = os.unmarshal_long();
    localsid = os.unmarshal_uint();
    return os;
}

std::shared_ptr<IO::Protocol> GetClientData::Clone() const
{
    auto copy = std::make_shared<GetClientData>();
    copy->roleid = roleid;
    copy->localsid = localsid;
    return copy;
}

} // namespace VEXO
