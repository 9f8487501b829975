// The "GameUtil" library as a whole: its ordered table, registration into a
// state that already has the table, the argument errors of its own checks,
// the core functions and the no-ops, and the game-stop reset.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "platform/services/DeviceServices.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/StopGameCleaner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets its own Lua state with the standard libraries and GameUtil in it, so Lua globals
// never pass from one test to the next. Static C++ state, such as the members of GameLuaInterface,
// is not touched by this fixture; a test that changes it has to undo the change itself.
class GameUtilLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = LuaDLL::luaL_newstate();
        LuaDLL::luaL_openlibs(L);
        Register();
    }
    void TearDown() override { LuaDLL::lua_close(L); }

    // Kept apart from SetUp so that a test can register a second time into the same state.
    void Register()
    {
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             GameLuaInterface::Register(state);
                             return 0;
                         });
    }

    // The first result of the chunk as text (tostring), or "error: " and the
    // error text.
    std::string Eval(const std::string& chunk)
    {
        // The inner function lets a chunk hold statements and its own return. A chunk that returns
        // nothing still runs in full, but tostring then gets no argument and raises, so Eval gives
        // an "error: " text; callers that want only the side effects ignore it.
        const std::string wrapped = "return tostring((function() " + chunk + " end)())";
        const int status = LuaDLL::luaL_dostring(L, wrapped.c_str());
        const KTString text = LuaDLL::lua_tostring(L, -1);
        // The text at the top, result or error message, must be read before this empties the stack
        // for the next call.
        LuaDLL::lua_settop(L, 0);
        return (status == LUA_OK ? "" : "error: ") + (text != nullptr ? *text : std::string("?"));
    }

    lua_State* L = nullptr;
};

TEST(GameUtilTable, HoldsTheNamesInRegistrationOrderWithTheTwoRenamedEntries)
{
    const auto entries = GameLuaInterface::Entries();
    // Fatal on purpose: the checks below index the table up to entries[253].
    ASSERT_EQ(entries.size(), 254u);
    std::set<std::string> names;
    for (const GameLuaEntry& entry : entries)
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    // Positions count from 1, so 254 reads entries[253], the last one.
    const struct
    {
        std::size_t position;
        const char* name;
    } kPositions[] = {{1, "PauseTrigger"},
                      {10, "AsyncLoad"},
                      {38, "OnPrtc_GameDataSend"},
                      {50, "AddUnscaledGlobalTimer"},
                      {51, "AddUnScaledGlobalLateTimer"},
                      {98, "Utf8ToUnicode"},
                      {145, "requestHttpPost"},
                      {161, "CheckSkillGfx"},
                      {240, "GetStringCacheSize"},
                      {253, "SetSceneUnloadedAction"},
                      {254, "GetUpdateAddresses"}};
    for (const auto& [position, name] : kPositions)
        EXPECT_STREQ(entries[position - 1].name, name) << position;
    // The lower-case name is bound to the method spelled with a capital S.
    EXPECT_EQ(entries[49].func, LuaCFunction<&GameLuaInterface::AddUnScaledGlobalTimer>);
    // Comparing the functions as well as the names catches two neighbouring entries whose bindings
    // were swapped.
    EXPECT_EQ(entries[50].func, LuaCFunction<&GameLuaInterface::AddUnScaledGlobalLateTimer>);
}

TEST_F(GameUtilLibrary, InstallsExactlyTheBoundEntriesInTableOrder)
{
    // Walks Lua_funcs in step with the table and moves on only for entries that have a function.
    // For entries A, B without a function, and C, the list must be A, C and the count ends at 2.
    std::size_t bound = 0;
    for (const GameLuaEntry& entry : GameLuaInterface::Entries())
    {
        const std::string type = Eval(std::string("return type(GameUtil.") + entry.name + ")");
        EXPECT_EQ(type, entry.func != nullptr ? "function" : "nil") << entry.name;
        if (entry.func == nullptr)
            continue;
        // Stops the test before the index below could run past a list that is too short.
        ASSERT_LT(bound, GameLuaInterface::Lua_funcs().size());
        EXPECT_EQ(GameLuaInterface::Lua_funcs()[bound++].name, entry.name);
    }
    // A smaller count here means the list holds something that no bound table entry accounts for.
    EXPECT_EQ(bound, GameLuaInterface::Lua_funcs().size());
}

TEST_F(GameUtilLibrary, RegisteringTwiceKeepsTheTableAndAFieldTheScriptAdded)
{
    // G keeps hold of the first table, extra stands for a script's own field, and clearing Sleep
    // shows whether the second registration writes the functions again.
    Eval("G = GameUtil; GameUtil.extra = 42; GameUtil.Sleep = nil");
    Register();
    // The "and" yields 42 only if GameUtil is still the same table; a replaced table would give
    // "false".
    EXPECT_EQ(Eval("return GameUtil == G and GameUtil.extra"), "42");
    EXPECT_EQ(Eval("return type(GameUtil.Sleep)"), "function");
}

TEST_F(GameUtilLibrary, ArgumentErrorsNameTheFunctionAndTheArgument)
{
    // The Sleep cases sit at the edges of its range: just below zero, NaN, which fails every
    // ordered comparison, and 2147484 seconds, which is 2147484000 ms and just over the 32-bit
    // signed maximum of 2147483647. VantixAddSceneData checks its arguments even though a valid
    // call returns nothing.
    const struct
    {
        const char* call;
        const char* error;
    } kCases[] = {
        {"GameUtil.Sleep(-0.001)", "bad argument #1 to 'Sleep' (time must be between"},
        {"GameUtil.Sleep(0/0)", "bad argument #1 to 'Sleep' (time must be between"},
        {"GameUtil.Sleep(2147484)", "bad argument #1 to 'Sleep' (time must be between"},
        {"GameUtil.Sleep('x')", "bad argument #1 to 'Sleep' (number expected, got string)"},
        {"GameUtil.VantixAddSceneData('a', {})", "bad argument #2 to 'VantixAddSceneData'"},
        {"GameUtil.AsyncReleaseManually('a')", "bad argument #1 to 'AsyncReleaseManually'"},
        {"GameUtil.DuplicateResourceManually()", "bad argument #1 to 'DuplicateResourceManually'"},
        {"GameUtil.AsyncLoad('a.rzbext', 5)",
         "bad argument #2 to 'AsyncLoad' (function expected, got number)"},
        {"GameUtil.SyncLoad({})", "bad argument #1 to 'SyncLoad'"},
        {"GameUtil.IsInstanceOfType(1, 'NoSuchClass')", "bad argument #1 to 'IsInstanceOfType'"},
    };
    // These chunks have no return, so even a call that succeeded would give an "error: " text from
    // tostring. The match on the message is what proves that the function itself refused the
    // argument.
    for (const auto& c : kCases)
        EXPECT_THAT(Eval(c.call), AllOf(StartsWith("error: "), HasSubstr(c.error))) << c.call;
}

TEST_F(GameUtilLibrary, SleepsForARoundedNumberOfMilliseconds)
{
    // 0.0004 seconds is 0.4 ms, which rounds to 0. The chunk reaches its return only if both calls
    // accept their argument; the time spent is not measured.
    EXPECT_EQ(Eval("GameUtil.Sleep(0.0004) GameUtil.Sleep(0) return 'ok'"), "ok");
}

TEST_F(GameUtilLibrary, NoOpsReturnTheirFixedResults)
{
    // select('#') counts results, including nil ones, which the text of the first result could not
    // show.
    EXPECT_EQ(Eval("return select('#', GameUtil.GetStringCacheSize())"), "2");
    // math.type tells integers from floats: a float zero would read "float0.0" instead of
    // "integer0".
    EXPECT_EQ(
        Eval("local a, b = GameUtil.GetStringCacheSize() return math.type(a) .. a .. math.type(b) .. b"),
        "integer0integer0");
    EXPECT_EQ(Eval("return GameUtil.SetWindowResizability(true)"), "false");
    // Each call passes all its results on to count, so a function that returned an explicit nil
    // would add 1. The counts cannot be negative, so a total of 0 means that none of the eight
    // calls returned a value.
    EXPECT_EQ(Eval("local n = 0 "
                   "local function count(...) n = n + select('#', ...) end "
                   "count(GameUtil.PauseTrigger(1, 's')) count(GameUtil.SetProgress(1, 2)) "
                   "count(GameUtil.BeginSample('x')) count(GameUtil.EndSample()) "
                   "count(GameUtil.UIReleaseInactive()) count(GameUtil.ShouldNotPlaySoundInChildren()) "
                   "count(GameUtil.AvoidStripping()) count(GameUtil.VantixAddSceneData('a', 2)) return n"),
              "0");
}

TEST_F(GameUtilLibrary, NewGuidHasTheGroupedLowerCaseForm)
{
    const std::string a = Eval("return GameUtil.NewGUID()");
    const std::string b = Eval("return GameUtil.NewGUID()");
    // regex_match needs the whole text to fit, so braces, capitals or an error text from Eval all
    // fail.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, b);
}

TEST_F(GameUtilLibrary, RandomSeedIsANonNegativeIntegerForAnyDevice)
{
    for (const char* id : {"", "device-a", "0123456789abcdef0123456789abcdef"})
    {
        DeviceServices::SetDeviceUniqueIdentifier(id);
        for (int i = 0; i < 20; ++i)
        {
            // The type test comes first, so a result that is not an integer ends the expression
            // before the comparisons. The upper bound is 2147483647, the largest 32-bit signed
            // value.
            EXPECT_EQ(Eval("local s = GameUtil.GenRandomSeed() return math.type(s) == 'integer' and s >= 0 "
                           "and s <= 0x7fffffff"),
                      "true");
        }
    }
    // The identifier is set through static calls, so closing the Lua state would not undo it.
    DeviceServices::Reset();
}

TEST_F(GameUtilLibrary, GameStopRestoresTheDefaultLoadOptions)
{
    Eval("GameUtil.SetDefaultSyncIO(true) GameUtil.SetDefaultCreateImmidiate(true)");
    // Shows that the script setters reached the static members; without this, the false values
    // after the reset would prove nothing.
    EXPECT_TRUE(GameLuaInterface::m_bDefaultSyncIO);
    EXPECT_TRUE(GameLuaInterface::m_bDefaultCreateImmediate);
    // Filled directly so that the empty check at the end has something to detect.
    GameLuaInterface::protocols[26] = 3;
    StopGameCleaner::ClearAll();
    EXPECT_FALSE(GameLuaInterface::m_bDefaultSyncIO);
    EXPECT_FALSE(GameLuaInterface::m_bDefaultCreateImmediate);
    EXPECT_TRUE(GameLuaInterface::protocols.empty());
}

} // namespace
