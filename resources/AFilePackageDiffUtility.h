// AFilePackageDiffUtility: the package variant of the running client. Until
// the variants are built there is none: the name is empty.
#pragma once

#include <string>

class AFilePackageDiffUtility
{
public:
    static std::string GetDiffName() { return {}; }
};
