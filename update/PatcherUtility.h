// Utility: small helpers of the update's downloads.
#pragma once

#include <string>

namespace PatcherSpace
{

class Utility
{
public:
    // url + ("?" or "&") + "r=" + a random non-negative 32-bit integer, so
    // no cache between here and the server answers.
    static std::string AddRandomParamToUrl(const std::string& url);
};

} // namespace PatcherSpace
