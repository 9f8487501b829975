// The Lua binding of the package variant query.
#include "resources/AFilePackageDiffUtility.h"

#include "luabridge/LuaBind.h"

KT_BIND_CLASS(AFilePackageDiffUtility, HostObject, "AFilePackageDiffUtility", true,
              LuaBind::StaticMethod<&AFilePackageDiffUtility::GetDiffName>("GetDiffName"));
