// The enum tables: the machinery (plain global tables of float values, later
// entries of the same name replacing earlier ones, the stack left as found)
// and the fixed list it publishes (order, counts, the client's enumerations,
// agreement with the host's own enumerators).
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaEnum.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "util/TaskQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Publishes enum tables into a Lua state with LuaEnum::Register and reads them back through short
// chunks; other tests walk the built-in list from LuaEnum::Tables without any state. A small list
// of five entries, one name of which occurs twice, exercises the mechanism, after which the
// built-in list is checked for size, order and values. EnumTables supplies the state and runs
// chunks; PublishedEnums builds on it and registers the built-in list before each test. Register
// called without a list publishes the built-in one.
constexpr LuaEnumMember kLayers[] = {{"Default", 0}, {"UI", 5}, {"Invisible", 31}};
// Begin and Low share the value 0: values may repeat within a table, while member names may not.
constexpr LuaEnumMember kPriorities[] = {{"Begin", 0}, {"Low", 0}, {"High", 2}};
constexpr LuaEnumMember kBehaviors[] = {{"Move", 0}, {"Invalid", -1}};
// Published as ScaleMode, like the next array. The two have no member name in common, so a merge
// of both instead of a replacement would be noticed.
constexpr LuaEnumMember kCanvasScaleModes[] = {{"ConstantPixelSize", 0}};
constexpr LuaEnumMember kImageScaleModes[] = {{"StretchToFill", 0}, {"ScaleAndCrop", 1}};
// Order matters: the two ScaleMode entries stand apart, and the image modes come last, so theirs
// is the table that Lua ends up with.
constexpr LuaEnumTable kTables[] = {
    {"LayerDef", kLayers},        {"ScaleMode", kCanvasScaleModes}, {"TaskQueuePriority", kPriorities},
    {"BehaviorType", kBehaviors}, {"ScaleMode", kImageScaleModes},
};

class EnumTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = LuaDLL::luaL_newstate();
        LuaDLL::luaL_openlibs(L);
    }
    void TearDown() override { LuaDLL::lua_close(L); }

    std::string Run(const char* chunk)
    {
        if (LuaDLL::luaL_dostring(L, chunk) == LUA_OK)
            return "ok";
        // The text is copied before the pop, after which the Lua string may be collected.
        const std::string error = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        return error;
    }

    lua_State* L = nullptr;
};

TEST_F(EnumTables, MembersAreFloatsOfPlainGlobalTables)
{
    // A value below the work area. The top must still be 1 after registering, so neither a table
    // nor a member value was left behind.
    LuaDLL::lua_pushinteger(L, 1);
    LuaEnum::Register(L, kTables);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
    // The values are floats, so tostring gives '5.0'. Lua turns a float key with an integral value
    // into an integer key, so LayerDef.UI still finds t[5]. The checks run in order on one state,
    // and the assignment of 6 stands last because the earlier ones expect 5.
    const char* checks[] = {
        "assert(LayerDef.UI == 5 and math.type(LayerDef.UI) == 'float' and tostring(LayerDef.UI) == '5.0')",
        "local t = { [5] = 'five' } assert(t[LayerDef.UI] == 'five')",
        "assert(math.tointeger(LayerDef.UI) == 5)", // an integral float passes integer checks
        "assert(TaskQueuePriority.Begin == 0 and TaskQueuePriority.Low == 0)",
        "assert(BehaviorType.Invalid == -1)",
        "assert(getmetatable(LayerDef) == nil and package.loaded.LayerDef == nil)",
        // The later entry of a name replaces the earlier one.
        "assert(ScaleMode.ConstantPixelSize == nil and ScaleMode.ScaleAndCrop == 1)",
        "LayerDef.UI = 6 assert(LayerDef.UI == 6)",
    };
    for (const char* check : checks)
        EXPECT_EQ(Run(check), "ok") << check;

    // Each run makes new tables.
    EXPECT_EQ(Run("old = LayerDef"), "ok");
    // The global old keeps the first table alive, so the inequality below compares two live
    // tables. The value 6 written before must have given way to a fresh 5.
    LuaEnum::Register(L, kTables);
    EXPECT_EQ(Run("assert(old ~= LayerDef and LayerDef.UI == 5)"), "ok");
    // Registers the built-in list over the small one; only the balance of the stack is checked
    // here.
    LuaEnum::Register(L);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
}

// Reads the member count of a global table through Lua.
std::string CountMembers(const char* global)
{
    // Members have string keys, which Lua's length operator does not count, so the chunk walks the
    // table with pairs.
    return std::string("local n = 0 for _ in pairs(") + global + ") do n = n + 1 end return n";
}

TEST(EnumList, TotalsAndFixedPositions)
{
    const auto tables = LuaEnum::Tables();
    // An assertion that stops the test, because the fixed positions below index into the list
    // without a further bounds check.
    ASSERT_EQ(tables.size(), 108u);
    std::size_t members = 0;
    // Counts how many entries use a name, which tells the 108 entries from the 107 distinct names.
    std::map<std::string, int> uses;
    for (const LuaEnumTable& table : tables)
    {
        members += table.members.size();
        ++uses[table.name];
        std::set<std::string> names;
        for (const LuaEnumMember& member : table.members)
        {
            // A list shorter than its declared bound leaves unnamed members.
            ASSERT_NE(member.name, nullptr) << table.name;
            // insert reports false for a name already seen in this table. The null check must come
            // first because a std::string cannot be built from a null pointer.
            EXPECT_TRUE(names.insert(member.name).second) << table.name << "." << member.name;
            // Members are stored as doubles, and truncation changes any value with a fraction, so
            // this admits whole numbers only.
            EXPECT_EQ(member.value, std::trunc(member.value)) << table.name << "." << member.name;
        }
    }
    // Includes the members of both ScaleMode entries, although scripts see just the later table.
    EXPECT_EQ(members, 1176u);
    EXPECT_EQ(uses.size(), 107u);
    // Only the two "ScaleMode" entries share a name.
    for (const auto& [name, count] : uses)
        EXPECT_EQ(count, name == "ScaleMode" ? 2 : 1) << name;

    // Entry numbers count from 1.
    const std::pair<std::size_t, const char*> positions[] = {
        {17, "ScaleMode"},         {76, "ScaleMode"},
        {87, "TaskQueuePriority"}, {101, "BehaviorType"},
        {102, "EaseType"},         {103, "KTObjectMoveStyle"},
        {104, "LayerDef"},         {105, "BehaviorFinishState"},
        {106, "FxPlayFlags"},      {107, "ScrollToChildAlign"},
        {108, "InputType"},
    };
    // The list is indexed from 0, so entry 17 is read at index 16.
    for (const auto& [entry, name] : positions)
        EXPECT_STREQ(tables[entry - 1].name, name) << entry;

    // Index 101 is entry 102, which the loop above has just confirmed to be EaseType.
    const auto& ease = tables[101].members;
    ASSERT_EQ(ease.size(), 29u);
    // The values run without gaps from 0 to 28 in list order, so a member inserted in the middle
    // shifts all those after it and fails here.
    for (std::size_t i = 0; i < ease.size(); ++i)
        EXPECT_EQ(ease[i].value, static_cast<double>(i)) << ease[i].name;
}

TEST(EnumList, ClientEnumerationsExactly)
{
    using Members = std::vector<std::pair<std::string, double>>;
    // Compared as vectors, so the order of the members counts as well as their names and values.
    const std::pair<const char*, Members> expected[] = {
        {"TaskQueuePriority",
         {{"Begin", 0}, {"Low", 0}, {"Normal", 1}, {"High", 2}, {"RealTime", 3}, {"End", 4}}},
        {"BehaviorType",
         {{"Move", 0},
          {"AvatarMove", 1},
          {"Turn", 2},
          {"SkillJump", 3},
          {"SkillMove", 4},
          {"Fly", 5},
          {"AutoMove", 6},
          {"NumType", 7},
          {"Invalid", -1}}},
        {"KTObjectMoveStyle", {{"OnGround", 0}, {"InSky", 1}, {"InWater", 2}, {"Jump", 3}}},
        {"LayerDef",
         {{"Default", 0},
          {"TransparentFX", 1},
          {"IgnoreRaycast", 2},
          {"Water", 4},
          {"UI", 5},
          {"UI_Model", 8},
          {"Player", 9},
          {"FX", 10},
          {"Cook", 11},
          {"Decorate", 12},
          {"UI_Forever", 13},
          {"Invisible", 31}}},
        {"BehaviorFinishState", {{"Cancel", 0}, {"Success", 1}, {"Clear", 2}}},
        {"FxPlayFlags", {{"EnemyEffect", 1}}},
        {"ScrollToChildAlign",
         {{"Top", 1},
          {"Left", 2},
          {"Middle", 3},
          {"Bottom", 4},
          {"Right", 5},
          {"Insight", 6},
          {"Insight2", 7}}},
        {"InputType", {{"FingerTouch", 0}, {"MouseLeft", 1}, {"MouseRight", 2}, {"MouseMiddle", 3}}},
    };
    for (const auto& [name, members] : expected)
    {
        Members actual;
        // Gathers the members of all entries with this name. A name missing from the list leaves
        // actual empty and fails the comparison. ScaleMode is not among the expected names, so no
        // two entries are joined.
        for (const LuaEnumTable& table : LuaEnum::Tables())
            if (std::string(table.name) == name)
                for (const LuaEnumMember& member : table.members)
                    actual.emplace_back(member.name, member.value);
        EXPECT_EQ(actual, members) << name;
    }
}

class PublishedEnums : public EnumTables
{
protected:
    void SetUp() override
    {
        // The base class must run first because it creates the state that the next two lines use.
        EnumTables::SetUp();
        // Occupies index 1 below everything the tests do; a top of 1 therefore means that nothing
        // was left over.
        LuaDLL::lua_pushinteger(L, 7);
        LuaEnum::Register(L);
    }

    // The value of a chunk that returns one number, or NaN.
    double Number(const std::string& chunk)
    {
        // The order of the two conditions matters: the type is examined only when the chunk ran,
        // since otherwise the top holds the error text.
        if (LuaDLL::luaL_dostring(L, chunk.c_str()) != LUA_OK || !LuaDLL::lua_isnumber(L, -1))
        {
            // Records the failure without leaving the function; the fatal assertions of GoogleTest
            // cannot be used in a function that returns a value.
            ADD_FAILURE() << chunk;
            // Drops the error text or the unsuitable result but keeps the value at index 1, so
            // later calls start from the same stack.
            LuaDLL::lua_settop(L, 1);
            // NaN equals nothing, itself included, so the caller's comparison fails too and names
            // the member concerned.
            return std::nan("");
        }
        const double value = LuaDLL::lua_tonumber(L, -1);
        LuaDLL::lua_pop(L, 1);
        return value;
    }
};

TEST_F(PublishedEnums, EdgeCasesOfTheList)
{
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
    // Runs in order on one state, so the write to LayerDef.UI has to stay behind the check that
    // expects 5.
    const char* checks[] = {
        "assert(LayerDef.UI == 5 and math.type(LayerDef.UI) == 'float' and tostring(LayerDef.UI) == '5.0')",
        "local t = { [5] = 'five' } assert(t[LayerDef.UI] == 'five')",
        "assert(TaskQueuePriority.Begin == 0 and TaskQueuePriority.Low == 0)",
        "assert(BehaviorType.Invalid == -1)",
        // The engine's image scale modes replace the canvas scaler's.
        "assert(ScaleMode.Stretch == 0 and ScaleMode.CropToFill == 1 and ScaleMode.FitInside == 2)",
        "assert(ScaleMode.FixedPixelSize == nil and ScaleMode.ScaleWithScreenSize == nil)",
        "assert(ScaleMode.FixedPhysicalSize == nil)",
        "assert(EaseType.Linear == 0 and EaseType.InQuad == 4 and EaseType.OutBounce == 26)",
        "assert(getmetatable(KeyCode) == nil and package.loaded.KeyCode == nil)",
        "LayerDef.UI = 6 assert(LayerDef.UI == 6)",
    };
    for (const char* check : checks)
        EXPECT_EQ(Run(check), "ok") << check;
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
}

TEST_F(PublishedEnums, MemberCountsAsScriptsSeeThem)
{
    // Names are counted, not distinct values: TaskQueuePriority has 6 because Begin and Low both
    // count. ScaleMode has 3, the members of its later entry alone.
    const std::pair<const char*, double> counts[] = {
        {"KeyCode", 326},      {"TextureFormat", 76},     {"DeviceGeneration", 63},
        {"HumanBone", 56},     {"SystemLanguage", 44},    {"RuntimePlatform", 38},
        {"EventType", 32},     {"AudioReverbPreset", 28}, {"RenderTextureFormat", 28},
        {"KeyboardType", 12},  {"BodyConstraints", 10},   {"HideFlags", 9},
        {"EventModifiers", 8}, {"ScreenOrientation", 7},  {"CollisionFlags", 7},
        {"LogType", 5},        {"TouchPhase", 5},         {"ScaleMode", 3},
        {"EaseType", 29},      {"TaskQueuePriority", 6},  {"BehaviorType", 9},
        {"LayerDef", 12},      {"ScrollToChildAlign", 7}, {"FxPlayFlags", 1},
    };
    for (const auto& [global, count] : counts)
        EXPECT_EQ(Number(CountMembers(global)), count) << global;
}

TEST_F(PublishedEnums, ValuesAgreeWithTheHostEnumerators)
{
    // The expected numbers are taken from the C++ enumerators, so changing a host enumerator
    // without the published list, or the reverse, fails here.
    const std::pair<const char*, double> values[] = {
        {"LogType.Error", static_cast<int>(Ostrel::LogType::Error)},
        {"LogType.Assert", static_cast<int>(Ostrel::LogType::Assert)},
        {"LogType.Warning", static_cast<int>(Ostrel::LogType::Warning)},
        {"LogType.Log", static_cast<int>(Ostrel::LogType::Log)},
        {"LogType.Exception", static_cast<int>(Ostrel::LogType::Exception)},
        {"KeyCode.None", static_cast<int>(Ostrel::KeyCode::None)},
        {"KeyCode.Escape", static_cast<int>(Ostrel::KeyCode::Escape)},
        {"RuntimePlatform.WindowsPlayer", static_cast<int>(Ostrel::RuntimePlatform::WindowsPlayer)},
        {"RuntimePlatform.WindowsEditor", static_cast<int>(Ostrel::RuntimePlatform::WindowsEditor)},
        {"RuntimePlatform.IPhonePlayer", static_cast<int>(Ostrel::RuntimePlatform::IPhonePlayer)},
        {"RuntimePlatform.Android", static_cast<int>(Ostrel::RuntimePlatform::Android)},
        {"RuntimePlatform.LinuxPlayer", static_cast<int>(Ostrel::RuntimePlatform::LinuxPlayer)},
        {"ScreenOrientation.Unknown", static_cast<int>(Ostrel::ScreenOrientation::Unknown)},
        {"ScreenOrientation.Portrait", static_cast<int>(Ostrel::ScreenOrientation::Portrait)},
        {"ScreenOrientation.PortraitUpsideDown",
         static_cast<int>(Ostrel::ScreenOrientation::PortraitUpsideDown)},
        {"ScreenOrientation.LandscapeLeft", static_cast<int>(Ostrel::ScreenOrientation::LandscapeLeft)},
        {"ScreenOrientation.LandscapeRight", static_cast<int>(Ostrel::ScreenOrientation::LandscapeRight)},
        {"ScreenOrientation.AutoRotation", static_cast<int>(Ostrel::ScreenOrientation::AutoRotation)},
        {"TaskQueuePriority.Begin", static_cast<int>(TaskQueuePriority::Begin)},
        {"TaskQueuePriority.Low", static_cast<int>(TaskQueuePriority::Low)},
        {"TaskQueuePriority.Normal", static_cast<int>(TaskQueuePriority::Normal)},
        {"TaskQueuePriority.High", static_cast<int>(TaskQueuePriority::High)},
        {"TaskQueuePriority.RealTime", static_cast<int>(TaskQueuePriority::RealTime)},
        {"TaskQueuePriority.End", static_cast<int>(TaskQueuePriority::End)},
    };
    // Each name becomes a chunk such as "return LogType.Error". A member missing from its table
    // yields nil, which Number reports as a failure.
    for (const auto& [member, value] : values)
        EXPECT_EQ(Number(std::string("return ") + member), value) << member;
}

} // namespace
