// The registration list and the passes over it: the list's fixed shape, the
// names of the classes built so far (and which are still missing), class
// objects through package.loaded and unique globals, base members through
// the class table chain, the same result in a second state and a
// registration that fails (the sweep of bad arguments is in
// tests/registration/).
#include "BridgeFixture.h"
#include "luabridge/LuaException.h"

#include <gmock/gmock.h>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using ::testing::StartsWith;

// Checks the registration list as data, then registers all of its built classes in a Lua state and
// looks at what scripts can reach. Short names decide which classes become globals, so the first
// test counts them with this helper, which cuts a Lua name after its last dot or plus sign. The
// fixture swaps its usual types for the full list and can write the class tables out as text,
// which lets two states be compared. The failing registration works on a bare LuaState and
// therefore cleans up the shared tables itself.
std::string_view ShortName(std::string_view luaName)
{
    // A name without a separator comes back whole, since npos + 1 wraps to 0.
    return luaName.substr(luaName.find_last_of(".+") + 1);
}

TEST(RegistrationList, HasItsFixedShapeAndTheBuiltClassesMatchTheirNames)
{
    const auto entries = Lua_Register::Entries();
    ASSERT_EQ(entries.size(), 306u);

    std::map<std::string_view, int> shortNames;
    std::set<std::string_view> luaNames;
    for (const auto& entry : entries)
    {
        // Entries are counted here, not distinct names, so an entry that stands twice makes its
        // own short name shared: 306 entries give 305 Lua names.
        ++shortNames[ShortName(entry.luaName)];
        luaNames.insert(entry.luaName);
    }
    // 305 classes; three short names are shared.
    EXPECT_EQ(luaNames.size(), 305u);
    std::vector<std::string_view> shared;
    for (const auto& [name, count] : shortNames)
        if (count > 1)
            shared.push_back(name);
    // The map iterates in sorted order, so the expected names must be alphabetical.
    EXPECT_EQ(shared, (std::vector<std::string_view>{"AnimationState", "Object", "TestReflection"}));

    std::vector<std::string_view> missing;
    for (const auto& entry : entries)
    {
        // An entry without a type is not built yet. It is reported but doesn't fail the test, and
        // it must be skipped before the type is dereferenced.
        if (entry.type == nullptr)
        {
            missing.push_back(entry.luaName);
            continue;
        }
        EXPECT_EQ(entry.type->LuaName(), entry.luaName);
        EXPECT_TRUE(entry.type->IsRegistered()) << entry.luaName;
    }
    // The gap that later work closes, kept visible.
    std::cout << "registration list: " << entries.size() - missing.size() << " of " << entries.size()
              << " entries built; missing:";
    for (const std::string_view name : missing)
        std::cout << ' ' << name;
    std::cout << '\n';
}

class FullRegistration : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    // Every class object's Lua name and its class table's member names.
    std::string DumpClasses()
    {
        LuaDLL::lua_getglobal(L, "package");
        LuaDLL::lua_getfield(L, -1, "loaded");
        std::string dump;
        for (const HostType* type : Lua_Register::RegistrationList())
        {
            dump += type->LuaName() + ":";
            LuaStatic::GetClassTable(L, *type);
            // lua_next visits keys in no fixed order. The sorted set makes equal tables give equal
            // text.
            std::set<std::string> members;
            LuaDLL::lua_pushnil(L);
            while (LuaDLL::lua_next(L, -2))
            {
                // The key must be a string: lua_tostring would convert a number key in place and
                // confuse the next lua_next call.
                members.insert(*LuaDLL::lua_tostring(L, -2));
                // Pops the value only; the key stays as the starting point for lua_next.
                LuaDLL::lua_pop(L, 1);
            }
            // lua_next has already popped the last key, so this removes the class table.
            LuaDLL::lua_pop(L, 1);
            for (const std::string& member : members)
                dump += " " + member;
            dump += "\n";
        }
        LuaDLL::lua_pop(L, 2);
        return dump;
    }
};

TEST_F(FullRegistration, ClassObjectsAndGlobals)
{
    // Each chunk asserts inside Lua, so a false condition comes back from Run as an error text
    // instead of "ok".
    const struct
    {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"nested class name",
         "assert(package.loaded['TestNamespace.TestReflection'].name == 'TestReflection')"},
        {"no global for an entry that stands twice", "assert(TestReflection == nil)"},
        {"no global for the shared root name", "assert(Object == nil)"},
        {"no global for a name the list shares, built once or twice",
         "assert(AnimationState == nil and package.loaded['Ostrel.AnimationState'].name == "
         "'AnimationState')"},
        {"both roots reachable", "assert(package.loaded['Core.Object'] ~= package.loaded['Ostrel.Object'])"},
        {"unique short names are globals", "assert(SceneObject == package.loaded['Ostrel.SceneObject'])"},
        {"namespaced client class", "assert(LuaEvent == package.loaded['LuaHost.LuaEvent'])"},
        {"enum tables are there too", "assert(math.type(LayerDef.UI) == 'float' and LayerDef.UI == 5)"},
        {"static members through the class object", "assert(MyComponent.getLuaID() == 'wLuaID')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
}

TEST_F(FullRegistration, ASecondStateGetsTheSameClassTables)
{
    const std::string first = DumpClasses();
    // Stops the first state by hand and starts another within the same test. The framework's own
    // TearDown later ends the second one, so the calls stay paired.
    TearDown();
    SetUp();
    EXPECT_EQ(DumpClasses(), first);
}

TEST(FailedRegistration, ComesBackAsTheLuaExceptionOfThePanicText)
{
    LuaState host;
    lua_State* L = host.L();
    LuaStatic::MakeObjectReferenceTable(L);
    // Removes the global createhltable, so that the registration below runs into an error.
    LuaDLL::lua_pushnil(L);
    LuaDLL::lua_setglobal(L, "createhltable");
    try
    {
        host.RegisterHLFuncs();
        // Unlike FAIL, this doesn't leave the function, so the clearing at the end still runs.
        ADD_FAILURE() << "the registration did not fail";
    }
    catch (const LuaException& e)
    {
        EXPECT_THAT(e.what(), StartsWith("unprotected error in call to Lua API ("));
    }
    // No fixture does this here. Names left in the static tables would carry over into the next
    // test.
    LuaStringToTypeMapper::Clear();
    LuaStatic::Clear();
}

} // namespace
