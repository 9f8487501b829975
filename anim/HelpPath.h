// HelpPath: the help reference that object templates carry for the tools;
// nothing in the running game reads it.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"

#include <string>

namespace OstrelAssist
{

class HelpPath : public Ostrel::Behaviour
{
public:
    HelpPath() = default;

    // Read by the tools only (OstrelEditorOnlyAttribute).
    std::string path;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::HelpPath);
