// The registration passes: class tables, links, class objects and their
// publication.
#include "luabridge/Lua_Register.h"

#include "luabridge/LuaEnum.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Holds the installed class list and carries out the passes that turn it into Lua tables.
// SetEntries comes first: it derives the list of built types and the shared short names, which
// SetMtLink consults. Initialize then runs three passes over the types it is given: record the
// names, create the class tables, and link and publish the class objects. Each pass uses results
// of the earlier ones, so their order matters. The state is one process-wide object that borrows
// the entries, so the array and its names must stay alive while installed.
struct InstalledList
{
    std::span<const Lua_Register::Entry> entries;
    std::vector<const HostType*> built;
    // The short names that two or more entries share, built or not: none of
    // them becomes a global, also while only one of their classes is built.
    std::set<std::string_view> sharedShortNames;
};

InstalledList& Installed()
{
    static InstalledList s_list;
    return s_list;
}

void PushLuaName(lua_State* L, const HostType& type)
{
    // The string lives only within this helper, so none is left alive during the later calls of
    // SetMtLink that may raise.
    const std::string name = type.LuaName();
    LuaDLL::lua_pushlstring(L, name.data(), static_cast<int>(name.size()));
}

} // namespace

void Lua_Register::SetEntries(std::span<const Entry> entries)
{
    InstalledList& list = Installed();
    list.entries = entries;
    // Emptied first, so that a repeated call replaces the old list instead of adding to it.
    list.built.clear();
    list.sharedShortNames.clear();
    std::set<std::string_view> seen;
    for (const Entry& entry : entries)
    {
        if (entry.type != nullptr)
            list.built.push_back(entry.type);
        // The part after the last "." or "+": "FxMultiParts+HangToInfo" gives "HangToInfo".
        // Without a separator npos + 1 wraps to 0 and the whole name is kept.
        const std::string_view shortName = entry.luaName.substr(entry.luaName.find_last_of(".+") + 1);
        // insert reports false from the second occurrence on. Entries without a type take part
        // too, which is why this stands outside the null test above.
        if (!seen.insert(shortName).second)
            list.sharedShortNames.insert(shortName);
    }
}

std::span<const Lua_Register::Entry> Lua_Register::Entries()
{
    return Installed().entries;
}

std::span<const HostType* const> Lua_Register::RegistrationList()
{
    return Installed().built;
}

void Lua_Register::Initialize(lua_State* L, std::span<const HostType* const> entries)
{
    // One pass covers the whole list before the next begins. SetMtLink asks whether a short name
    // is unique, which is known only after all names have been recorded, and it fetches the class
    // tables that the second pass registers.
    InitializeForType(L, entries, LuaInitializeType::LUA_ADD_TYPE_NAME);
    InitializeForType(L, entries, LuaInitializeType::LUA_REGISTER);
    InitializeForType(L, entries, LuaInitializeType::LUA_SET_MTLINK);
}

void Lua_Register::InitializeForType(lua_State* L, std::span<const HostType* const> entries,
                                     LuaInitializeType pass)
{
    for (const HostType* type : entries)
        InitializeClass(L, *type, pass);
    // Runs once per pass, so three times in one Initialize, and must tolerate the repetition.
    LuaEnum::Register(L);
}

void Lua_Register::InitializeClass(lua_State* L, const HostType& type, LuaInitializeType pass)
{
    switch (pass)
    {
    case LuaInitializeType::LUA_REGISTER:
        Register(L, type);
        break;
    case LuaInitializeType::LUA_SET_MTLINK:
        SetMtLink(L, type);
        break;
    case LuaInitializeType::LUA_ADD_TYPE_NAME:
        LuaStringToTypeMapper::AddClassType(type);
        break;
    }
}

void Lua_Register::Register(lua_State* L, const HostType& type)
{
    LuaDLL::lua_newtable(L);
    for (const HostMember& member : type.Members())
        if (member.registered && member.kind != HostMemberKind::Metamethod)
            LuaStatic::RegisterCFunction(L, member.function, member.name);
    LuaStatic::RegisterClassTable(L, type);
    LuaDLL::lua_pop(L, 1);
}

void Lua_Register::SetMtLink(lua_State* L, const HostType& type)
{
    LuaStatic::GetClassTable(L, type); // A
    // On success the metatable is on top of A and lua_setmetatable consumes it; either way only A
    // remains for the steps below.
    if (LuaStatic::GetClassMetatable(L, &type))
    {
        LuaDLL::lua_setmetatable(L, -2);
        ::wlua_ClassTablesChanged(); // the chain behind A has changed
    }

    // No host object may be alive across the calls below, which may raise.
    LuaDLL::lua_newtable(L); // B, the class object
    LuaDLL::lua_pushlstring(L, type.ShortName().data(), static_cast<int>(type.ShortName().size()));
    LuaDLL::lua_setfield(L, -2, "name");
    LuaDLL::lua_pushcfunction_keepref(L, LuaStatic::SceneObjectGC);
    LuaDLL::lua_setfield(L, -2, "__gc");
    for (const HostMember& member : type.Members())
        if (member.registered && member.kind == HostMemberKind::Metamethod)
            LuaStatic::RegisterCFunction(L, member.function, member.name);

    LuaDLL::lua_newtable(L); // C, the metatable of B
    // The stack is A, B, C, function. Each push raises the height by one, so the same offset -4
    // picks A, then B, then C, and the function is called with the three in that order. It returns
    // nothing, which leaves C on top to become B's metatable.
    LuaDLL::lua_getglobal(L, "createhltable");
    LuaDLL::lua_pushvalue(L, -4);
    LuaDLL::lua_pushvalue(L, -4);
    LuaDLL::lua_pushvalue(L, -4);
    LuaDLL::lua_call(L, 3, 0);
    LuaDLL::lua_setmetatable(L, -2);

    // Storing B in package.loaded under the full Lua name lets require return it without searching
    // for a module. The stack is now A, B, package, loaded, name, so -4 is B.
    LuaDLL::lua_getglobal(L, "package");
    LuaDLL::lua_getfield(L, -1, "loaded");
    PushLuaName(L, type);
    LuaDLL::lua_pushvalue(L, -4);
    LuaDLL::lua_settable(L, -3);

    // A class that fails this test gets no global but can still be reached through package.loaded
    // by its full name.
    if (LuaStringToTypeMapper::IsValidTypeShortName(type.ShortName()) &&
        !Installed().sharedShortNames.contains(type.ShortName()))
    {
        LuaDLL::lua_pushvalue(L, -3);
        LuaDLL::lua_setglobal(L, type.ShortName());
    }

    LuaDLL::lua_pushvalue(L, -3);
    LuaStatic::RegisterUserdataMetatable(L, type);
    // Removes the copy of B, loaded, package, B and A, so the stack ends as it began and the pass
    // can run over any number of types.
    LuaDLL::lua_pop(L, 5);
}
