// Bodies of the login protocols.
#include "net/vexo/LoginProtocols.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace VEXO
{

// Converts the three login messages to and from their stream form. Each unmarshal follows the
// field order of its marshal, so the two must change together, and Clone builds a new object field
// by field. Response differs in that it sizes the stream before it writes, since it carries the
// password.
Common::OctetsStream& Challenge::marshal(Common::OctetsStream& os) const
{
    os.marshal(nonce).marshal(version).marshal(res_version).marshal(edition);
    return os.marshal(algo).marshal(server_time);
}

Common::OctetsStream& Challenge::unmarshal(Common::OctetsStream& os)
{
    os.unmarshal(nonce);
    // Numbers are returned by the stream while byte strings are filled in place, which is why the
    // chain of calls breaks here.
    version = os.unmarshal_uint();
    os.unmarshal(res_version).unmarshal(edition);
    algo = os.unmarshal_sbyte();
    server_time = os.unmarshal_uint();
    return os;
}

std::shared_ptr<IO::Protocol> Challenge::Clone() const
{
    auto copy = std::make_shared<Challenge>();
    copy->nonce.replace(nonce);
    copy->version = version;
    copy->res_version.replace(res_version);
    copy->edition.replace(edition);
    copy->algo = algo;
    copy->server_time = server_time;
    return copy;
}

Common::OctetsStream& KeyExchange::marshal(Common::OctetsStream& os) const
{
    return os.marshal(nonce);
}

Common::OctetsStream& KeyExchange::unmarshal(Common::OctetsStream& os)
{
    return os.unmarshal(nonce);
}

std::shared_ptr<IO::Protocol> KeyExchange::Clone() const
{
    auto copy = std::make_shared<KeyExchange>();
    copy->nonce.replace(nonce);
    return copy;
}

Common::OctetsStream& Response::marshal(Common::OctetsStream& os) const
{
    // Room for every field first: the stream never grows once the password
    // is in it, so no freed copy of it is left behind.
    constexpr std::int64_t kLengthsAndNumbers = 3 * 5 + 4 + 1;
    // The sum starts from the bytes already in the stream, since reserve takes a total. An empty
    // stream with an 8-byte identity, 16-byte response and 32-byte device_info needs 20 + 56 = 76
    // bytes; 64-bit arithmetic keeps large sizes from overflowing.
    const std::int64_t room = static_cast<std::int64_t>(os.size()) + kLengthsAndNumbers + identity.size() +
                              response.size() + device_info.size();
    // The total is capped before the cast so that it cannot turn negative.
    os.reserve(
        static_cast<std::int32_t>(std::min<std::int64_t>(room, std::numeric_limits<std::int32_t>::max())));
    os.marshal(identity).marshal(userid).marshal(algo);
    return os.marshal(response).marshal(device_info);
}

Common::OctetsStream& Response::unmarshal(Common::OctetsStream& os)
{
    os.unmarshal(identity);
    userid = os.unmarshal_int();
    algo = os.unmarshal_sbyte();
    return os.unmarshal(response).unmarshal(device_info);
}

std::shared_ptr<IO::Protocol> Response::Clone() const
{
    // Response cannot be copy-constructed, so the fields are copied singly; the clone wipes its
    // own password when destroyed.
    auto copy = std::make_shared<Response>();
    copy->identity.replace(identity);
    copy->userid = userid;
    copy->algo = algo;
    copy->response.replace(response);
    copy->device_info.replace(device_info);
    return copy;
}

} // namespace VEXO
