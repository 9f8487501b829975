// Header replacement of a request.
#include "platform/http/HttpRequest.h"

#include <strings.h>

namespace Http
{

// Overwrites the first header whose name matches regardless of case, keeping its position and
// original spelling, or appends a new one.
void HttpRequest::SetHeader(const std::string& name, const std::string& value)
{
    for (auto& [existing, existingValue] : headers)
    {
        if (::strcasecmp(existing.c_str(), name.c_str()) == 0)
        {
            existingValue = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

} // namespace Http
