// The class-name table of the bound classes (empty until a later step
// completes it).
#include "luabridge/LuaStringToTypeMapper.h"

void LuaStringToTypeMapper::FinishAddingClassType() {}

void LuaStringToTypeMapper::Clear() {}
