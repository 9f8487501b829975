// The registration passes of the bound classes into a Lua state. Three
// passes run over the registration list, each followed by the enum tables:
//   LUA_ADD_TYPE_NAME  records each class's names (LuaStringToTypeMapper),
//   LUA_REGISTER       builds each class table from the class's members,
//   LUA_SET_MTLINK     links each class table to its nearest registered
//                      base, builds the class object (name, __gc, member
//                      access through createhltable) and publishes it in
//                      package.loaded under its Lua name and, when its short
//                      name is unique (in the registered classes and among
//                      the installed list's entries, built or not), as a
//                      global.
// A class's passes are the same for every class; they read the class's
// descriptor (HostType) and its members. The calls into Lua are unprotected:
// the state host runs the whole registration inside a protected call.
//
// The bridge knows no client class: the list itself is installed from above
// (SetEntries).
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaDLL.h"

#include <span>
#include <string_view>

enum class LuaInitializeType
{
    LUA_REGISTER = 0,
    LUA_SET_MTLINK = 1,
    LUA_ADD_TYPE_NAME = 2,
};

class Lua_Register
{
public:
    // The three passes over the registration list.
    static void Initialize(lua_State* L) { Initialize(L, RegistrationList()); }
    static void Initialize(lua_State* L, std::span<const HostType* const> entries);
    // One pass over the entries, in order, then the enum tables.
    static void InitializeForType(lua_State* L, std::span<const HostType* const> entries,
                                  LuaInitializeType pass);
    // One pass for one class.
    static void InitializeClass(lua_State* L, const HostType& type, LuaInitializeType pass);

    // The class table of the type's members, recorded with its class
    // metatable. The stack is left as found.
    static void Register(lua_State* L, const HostType& type);
    // The link, the class object and its publication. The stack is left as
    // found.
    static void SetMtLink(lua_State* L, const HostType& type);

    // One entry of the registration list: the class's Lua name and its
    // descriptor, null while the class is not built.
    struct Entry
    {
        std::string_view luaName;
        const HostType* type;
    };
    // Installs the registration list, the fixed list of every bound class
    // in order, built or not. The layer that sees every bound class
    // installs it at start-up, before the first Lua state; until then the
    // list is empty. The entries must live for the process.
    static void SetEntries(std::span<const Entry> entries);
    // The installed list.
    static std::span<const Entry> Entries();
    // The descriptors of the built entries, in list order.
    static std::span<const HostType* const> RegistrationList();
};
