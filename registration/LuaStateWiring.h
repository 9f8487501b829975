// LuaStateWiring: what every new Lua state of the game gets, wired from the
// one place that sees every bound class and the script library. Install
// runs once at start-up (the executables' and the tests' main), before the
// first Lua state: it hands the registration list to the registration
// passes and the "GameUtil" library to the entry's state creation, the
// host's services to the client update (EntryUpdateHost), and the maker of
// the Lua callback stores to the UI package's base behaviour, and makes
// the world folder's template components known (PlayUISound).
#pragma once

#include "luabridge/Lua_Register.h"

#include <span>

class LuaStateWiring
{
public:
    // Installs the registration list, the script library, the update's host
    // and the callback stores' maker; calling it again changes nothing.
    static void Install();

    // The fixed registration list: 306 entries, one per bound class, in
    // order, built or not.
    static std::span<const Lua_Register::Entry> RegistrationEntries();
};
