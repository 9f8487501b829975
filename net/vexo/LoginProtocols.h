// The login protocols: the server's Challenge, the client's Response and
// the KeyExchange that goes both ways.
#pragma once

#include "net/vexo/io/Protocol.h"

namespace VEXO
{

// Defines the three login messages with type numbers 1 to 3, which their constructors pass to the
// base class. Each can write itself to a stream, read itself back and be cloned. Response alone
// manages its contents more strictly, because it holds a password.
class Challenge final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 1;
    Challenge() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    Common::Octets nonce;
    std::uint32_t version = 0;
    Common::Octets res_version;
    Common::Octets edition;
    std::int8_t algo = 0;
    std::uint32_t server_time = 0;
};

// One nonce is the whole body, so the same class serves both directions and does not record who
// sent it.
class KeyExchange final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 2;
    KeyExchange() : Protocol(PROTOCOL_TYPE) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    Common::Octets nonce;
};

class Response final : public IO::Protocol
{
public:
    static constexpr std::int32_t PROTOCOL_TYPE = 3;
    Response() : Protocol(PROTOCOL_TYPE) {}
    // The password in response is wiped.
    ~Response() override { response.wipe(); }
    // Copying is deleted so that the password is not duplicated by accident. No move operations
    // are generated either, which leaves Clone as the way to a second object.
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    // Reserves room for every field before it writes one.
    Common::OctetsStream& marshal(Common::OctetsStream& os) const override;
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override;
    std::shared_ptr<IO::Protocol> Clone() const override;

    Common::Octets identity;
    std::int32_t userid = 0;
    std::int8_t algo = 0;
    // The destructor wipes this field alone; another secret field would have to be added there.
    Common::Octets response;
    Common::Octets device_info;
};

} // namespace VEXO
