// Installation of the registration list and the script library.
#include "luabridge/registration/LuaStateWiring.h"

#include "host/EntryPoint.h"
#include "scriptlib/GameLuaInterface.h"

void LuaStateWiring::Install()
{
    Lua_Register::SetEntries(RegistrationEntries());
    EntryPoint::SetLuaLibraryInstaller(&GameLuaInterface::Register);
}
