// ExternalUrl: the engine's request that the system open a web address in
// its browser. The stand-in opens nothing: it records the call (service
// "Application", name "OpenURL", the address as its one argument). Any
// thread.
#pragma once

#include <string>

class ExternalUrl
{
public:
    static void OpenURL(const std::string& url);
};
