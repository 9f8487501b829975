// The fixed list of enum tables that LuaEnum publishes. The enumerations,
// their members and values are added with the bound classes; until then the
// list is empty.
#include "luabridge/LuaEnum.h"

std::span<const LuaEnumTable> LuaEnum::Tables()
{
    return {};
}
