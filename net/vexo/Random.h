// Random: fills a buffer's whole storage with bytes of the system's
// cryptographic generator; the count of valid bytes is left as it is. One
// shared object serves every user.
#pragma once

#include "net/vexo/Security.h"

namespace VEXO::Common::Security
{

class Random final : public Security
{
public:
    Random() : Security(RANDOM) {}
    Octets& Update(Octets& o) override;
    std::shared_ptr<Security> Clone() override { return shared_from_this(); }
};

} // namespace VEXO::Common::Security
