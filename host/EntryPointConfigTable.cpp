// The Lua table package.loaded.EntryPointConfig, which the scripts obtain
// with require "EntryPointConfig".
#include "host/EntryPoint.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"

namespace
{

// Builds a fresh Lua table from the entry settings and stores it under package.loaded, where
// require finds it without searching for a module file. The work runs inside a protected call that
// receives the global package as its argument. The values are copied at that moment, so a setting
// changed later reaches the scripts only if the setup runs again.
const char* PlatformText(VersionMode::Platform platform)
{
    switch (platform)
    {
    case VersionMode::Platform::WINDOWS:
        return "win";
    case VersionMode::Platform::IOS:
        return "ios";
    case VersionMode::Platform::ANDROID:
        return "android";
    default:
        return "";
    }
}

} // namespace

void EntryPoint::SetupEntryPointConfig()
{
    lua_State* const L = wLua::L->L();
    LuaProtectedGetGlobal(L, "package");
    LuaProtectedCall(L, 1, 0,
                     [this](lua_State* L)
                     {
                         LuaDLL::lua_getfield(L, 1, "loaded");
                         // The stack now holds package, loaded and the new table. Each value below
                         // is pushed on top of the table, so the table is at -2 when lua_setfield
                         // stores the value and pops it.
                         LuaDLL::lua_newtable(L);
                         LuaDLL::lua_pushinteger(L, m_LuaCheckingLevel);
                         LuaDLL::lua_setfield(L, -2, "LuaCheckingLevel");
                         LuaDLL::lua_pushboolean(L, m_DevMode);
                         LuaDLL::lua_setfield(L, -2, "DevMode");
                         LuaDLL::lua_pushstring(L, AssetsPath().c_str());
                         LuaDLL::lua_setfield(L, -2, "AssetsPath");
                         LuaDLL::lua_pushstring(L, LuaPath);
                         LuaDLL::lua_setfield(L, -2, "LuaPath");
                         LuaDLL::lua_pushboolean(L, m_CreateConsole);
                         LuaDLL::lua_setfield(L, -2, "CreateConsole");
                         LuaDLL::lua_pushboolean(L, m_CheckoutDevAssets);
                         LuaDLL::lua_setfield(L, -2, "CheckoutDevAssets");
                         LuaDLL::lua_pushboolean(L, ShowPrologue());
                         LuaDLL::lua_setfield(L, -2, "ShowPrologue");
                         LuaDLL::lua_pushstring(L, PlatformText(Platform()));
                         LuaDLL::lua_setfield(L, -2, "Platform");
                         // With the last value popped, the new table is on top and loaded is at
                         // -2, so this call registers the table itself.
                         LuaDLL::lua_setfield(L, -2, "EntryPointConfig");
                         return 0;
                     });
}
