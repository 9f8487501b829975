// The whole registration of a started game, walked at run time: every entry
// of the registration list bound, its class object in package.loaded under
// its full name and, for a short name no other entry shares, as the global
// of that name (a shared short name gets none); every "GameUtil" function
// there, installed in the library's order. Each fault is named.
//
// kExceptions holds what is not there: what cannot be built here, each
// with its reason; an entry in it that has become bound fails the test
// until it is taken out.
#include "host/EntryPointFixture.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/Lua_Register.h"
#include "scriptlib/GameLuaInterface.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Why the nine entries of the skeletal 2D animation runtime cannot be built.
constexpr std::string_view kNoSkeletalRuntime =
    "the skeletal 2D animation runtime is an outside package (its skeleton data format, bones, slots, "
    "attachments and animation mixing) that nothing here describes";

// Registration entries and "GameUtil" names that cannot be built here, and
// why.
const std::map<std::string_view, std::string_view> kExceptions = {
    {"Skel.SkeletonAnimator", kNoSkeletalRuntime}, {"Skel.SkeletonAnimator+Translator", kNoSkeletalRuntime},
    {"Skel.PointFollower", kNoSkeletalRuntime},    {"Skel.SkeletonAnimation", kNoSkeletalRuntime},
    {"Skel.AnimationState", kNoSkeletalRuntime},   {"Skel.SkeletonRenderer", kNoSkeletalRuntime},
    {"Skel.Skeleton", kNoSkeletalRuntime},         {"Skel.SkeletonData", kNoSkeletalRuntime},
    {"Skel.SkeletonGraphic", kNoSkeletalRuntime},
};

// Whether a name may be missing; fails when a listed name is there after all.
bool MayBeMissing(std::string_view name, bool present, std::vector<std::string>& faults)
{
    const bool listed = kExceptions.contains(name);
    if (listed && present)
        faults.push_back(std::string(name) + ": bound now, take it out of the exceptions");
    return listed;
}

std::string_view ShortName(std::string_view luaName)
{
    return luaName.substr(luaName.find_last_of(".+") + 1);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

class RegistrationWalk : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kQuietGame);
        L = wLua::L->L();
    }

    // What the chunk returns, through tostring (a failure's message as
    // well).
    std::string Text(const std::string& chunk)
    {
        const int top = LuaDLL::lua_gettop(L);
        std::string result;
        if (LuaDLL::luaL_dostring(L, "return tostring((function() " + chunk + "\nend)())") != LUA_OK)
            result = "error: ";
        const KTString text = LuaDLL::lua_tostring(L, -1);
        result += text != nullptr ? *text : std::string("nil");
        LuaDLL::lua_settop(L, top);
        return result;
    }

    lua_State* L = nullptr;
};

TEST_F(RegistrationWalk, EveryEntryIsBoundAndPublishedUnderItsNames)
{
    const auto entries = Lua_Register::Entries();
    ASSERT_EQ(entries.size(), 306u);
    std::map<std::string_view, int> owners;
    for (const auto& entry : entries)
        ++owners[ShortName(entry.luaName)];

    std::vector<std::string> faults;
    for (const auto& entry : entries)
    {
        const std::string name(entry.luaName);
        if (MayBeMissing(entry.luaName, entry.type != nullptr, faults))
            continue;
        if (entry.type == nullptr)
        {
            faults.push_back(name + ": not bound");
            continue;
        }
        std::string full = name;
        std::replace(full.begin(), full.end(), '+', '.');
        const std::string shortName(ShortName(entry.luaName));
        const std::string loaded = "package.loaded['" + full + "']";
        const std::string published =
            Text("local c = " + loaded + "\nreturn type(c) == 'table' and c.name or 'nothing'");
        if (published != shortName)
        {
            faults.push_back(name + ": not in package.loaded under its full name (" + published + ")");
            continue;
        }
        if (owners[ShortName(entry.luaName)] == 1)
        {
            if (Text("return " + shortName + " == " + loaded) != "true")
                faults.push_back(name + ": the short name " + shortName + " does not resolve");
        }
        else if (Text("return rawget(_G, '" + shortName + "') == nil") != "true")
        {
            faults.push_back(name + ": the shared short name " + shortName + " is a global");
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Joined(faults);
}

TEST_F(RegistrationWalk, EveryGameUtilFunctionIsThereInOrder)
{
    const auto entries = GameLuaInterface::Entries();
    ASSERT_EQ(entries.size(), 254u);
    std::vector<std::string> faults;
    std::vector<std::string_view> expected;
    for (const GameLuaEntry& entry : entries)
    {
        const bool present = Text(std::string("return type(GameUtil.") + entry.name + ")") == "function";
        if (MayBeMissing(entry.name, present, faults))
            continue;
        if (!present)
            faults.push_back(std::string(entry.name) + ": not in GameUtil");
        else
            expected.emplace_back(entry.name);
    }
    // The library installs its functions in its table's order.
    std::vector<std::string_view> installed;
    for (const LuaL_Reg& reg : GameLuaInterface::Lua_funcs())
    {
        const std::string_view name = reg.name;
        if (!kExceptions.contains(name))
            installed.push_back(name);
    }
    for (std::size_t i = 0; i < std::max(expected.size(), installed.size()); ++i)
    {
        const std::string_view want = i < expected.size() ? expected[i] : "(none)";
        const std::string_view got = i < installed.size() ? installed[i] : "(none)";
        if (want != got)
        {
            faults.push_back("GameUtil out of order at " + std::to_string(i + 1) + ": " + std::string(got) +
                             " where " + std::string(want) + " belongs");
            break;
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Joined(faults);
}

TEST(RegistrationWalkExceptions, EachHasAReasonAndNamesARealEntry)
{
    std::set<std::string_view> names;
    for (const auto& entry : Lua_Register::Entries())
        names.insert(entry.luaName);
    for (const GameLuaEntry& entry : GameLuaInterface::Entries())
        names.insert(entry.name);
    for (const auto& [name, reason] : kExceptions)
    {
        EXPECT_TRUE(names.contains(name)) << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
}

} // namespace
