// The HTTP layer's settings, guarded for use from any thread.
#include "platform/http/HttpSettings.h"

#include <mutex>

namespace Http
{

namespace
{

std::mutex s_mutex;
std::string s_extraCaFile;

} // namespace

void HttpSettings::SetExtraCaFile(const std::string& path)
{
    std::lock_guard lock(s_mutex);
    s_extraCaFile = path;
}

std::string HttpSettings::ExtraCaFile()
{
    std::lock_guard lock(s_mutex);
    return s_extraCaFile;
}

} // namespace Http
