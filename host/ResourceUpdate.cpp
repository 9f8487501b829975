// The resource-update addresses of the version description.
#include "host/ResourceUpdate.h"

#include "host/PlatformConfig.h"

#include <cstring>

std::vector<std::string> ResourceUpdate::GetUpdateAddresses()
{
    std::vector<std::string> addresses;
    for (const pugi::xml_node child : PlatformConfig::GetResourceUpdateConfig().children())
    {
        // Other elements are skipped. An address without a "url" still adds an entry, an empty
        // string, since pugixml gives a missing attribute that value.
        if (std::strcmp(child.name(), "address") == 0)
            addresses.emplace_back(child.attribute("url").value());
    }
    return addresses;
}
