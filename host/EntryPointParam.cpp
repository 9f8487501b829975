// The shortcuts to the entry component's settings.
#include "host/EntryPointParam.h"

#include "host/EntryPoint.h"

const std::string& EntryPointParam::AssetsPath()
{
    static const std::string s_none;
    const EntryPoint* entry = EntryPoint::Instance();
    return entry != nullptr ? entry->AssetsPath() : s_none;
}
