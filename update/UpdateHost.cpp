// The installed update host.
#include "update/UpdateHost.h"

#include <stdexcept>
#include <utility>

// Hands out the one installed host, throwing while there is none; Install returns the previous
// host so a caller can restore it.
UpdateHost& UpdateHost::Get()
{
    if (!s_host)
        throw std::logic_error("UpdateHost: nothing is installed");
    return *s_host;
}

std::shared_ptr<UpdateHost> UpdateHost::Install(std::shared_ptr<UpdateHost> host)
{
    return std::exchange(s_host, std::move(host));
}
