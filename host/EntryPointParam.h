// EntryPointParam: static shortcuts to the entry component's settings.
#pragma once

#include <string>

class EntryPointParam
{
public:
    // The entry component's assets folder; empty while there is no entry
    // component.
    static const std::string& AssetsPath();
};
