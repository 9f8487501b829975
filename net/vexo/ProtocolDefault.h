// ProtocolDefault: the protocol of type 0 that stands for a type that could
// not be made; its body is empty.
#pragma once

#include "net/vexo/io/Protocol.h"

namespace VEXO
{

class ProtocolDefault : public IO::Protocol
{
public:
    ProtocolDefault() : Protocol(0) {}

    Common::OctetsStream& marshal(Common::OctetsStream& os) const override { return os; }
    Common::OctetsStream& unmarshal(Common::OctetsStream& os) override { return os; }
    std::shared_ptr<IO::Protocol> Clone() const override { return std::make_shared<ProtocolDefault>(); }

    // The type that was not found.
    std::int32_t errorType = 0;
};

} // namespace VEXO
