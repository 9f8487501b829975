// The recording URL opener.
#include "platform/services/ExternalUrl.h"

#include "platform/services/ServiceRecorder.h"

// Leaves only a recorder entry, with the address passed on unchanged.
void ExternalUrl::OpenURL(const std::string& url)
{
    ServiceRecorder::Record("Application", "OpenURL", {url});
}
