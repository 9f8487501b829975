// AFilePackageDiffUtility: the package variant of the running client. Until
// the variants are built there is none: the name is empty.
#pragma once

#include "luabridge/HostType.h"

#include <string>

class AFilePackageDiffUtility
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~AFilePackageDiffUtility() = default;

    static std::string GetDiffName() { return {}; }
};

KT_HOST_TYPE(AFilePackageDiffUtility);
