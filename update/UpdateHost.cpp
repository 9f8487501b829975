// The installed update host.
#include "update/UpdateHost.h"

#include <stdexcept>

UpdateHost& UpdateHost::Get()
{
    if (!s_host)
        throw std::logic_error("UpdateHost: nothing is installed");
    return *s_host;
}

void UpdateHost::Install(std::shared_ptr<UpdateHost> host)
{
    s_host = std::move(host);
}
