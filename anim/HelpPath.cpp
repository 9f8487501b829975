// The Lua description of the tools' help reference.
#include "anim/HelpPath.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

using OstrelAssist::HelpPath;

KT_BIND_CLASS(HelpPath, Ostrel::Behaviour, "OstrelAssist.HelpPath", true,
              LuaBind::Field<&HelpPath::path>("path"));
