// NullSecurity: the filter that passes bytes unchanged; one shared object
// serves every user.
#pragma once

#include "net/vexo/Security.h"

namespace VEXO::Common::Security
{

class NullSecurity final : public Security
{
public:
    NullSecurity() : Security(NULLSECURITY) {}
    std::shared_ptr<Security> Clone() override { return shared_from_this(); }
};

} // namespace VEXO::Common::Security
