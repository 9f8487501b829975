// ResourceUpdate: the resource update driver. So far only the resource-update
// addresses of the server's version description, which the program update's
// download addresses use too; the driver and its views come with the
// client-update work.
#pragma once

#include <string>
#include <vector>

class ResourceUpdate
{
public:
    // The "url" of each "address" child of the stored "resource_update"
    // element, in document order; none while no element is stored.
    static std::vector<std::string> GetUpdateAddresses();
};
