// Process-wide settings of the HTTP layer. TLS peer and host-name
// verification are always on, against the system's certificates; a CA file
// adds certificates to trust besides them.
#pragma once

#include <string>

namespace Http
{

class HttpSettings
{
public:
    // A PEM file of further certificates to trust; empty for none.
    static void SetExtraCaFile(const std::string& path);
    static std::string ExtraCaFile();
};

} // namespace Http
