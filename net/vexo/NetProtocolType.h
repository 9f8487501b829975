// The type numbers of the login and game protocols.
#pragma once

#include <cstdint>

namespace VEXO
{

enum class NetProtocolType : std::int32_t
{
    PROTOCOL_CHALLENGE = 1,
    PROTOCOL_KEYEXCHANGE = 2,
    PROTOCOL_GAMEDATASEND = 34,
    PROTOCOL_MARSHALDATA = 56,
    PROTOCOL_KEEPALIVE = 90,
};

} // namespace VEXO
