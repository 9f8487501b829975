// The enum-table machinery: plain global tables of float values, later
// entries of the same name replacing earlier ones, the stack left as found.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaEnum.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr LuaEnumMember kLayers[] = {{"Default", 0}, {"UI", 5}, {"Invisible", 31}};
constexpr LuaEnumMember kPriorities[] = {{"Begin", 0}, {"Low", 0}, {"High", 2}};
constexpr LuaEnumMember kBehaviors[] = {{"Move", 0}, {"Invalid", -1}};
constexpr LuaEnumMember kCanvasScaleModes[] = {{"ConstantPixelSize", 0}};
constexpr LuaEnumMember kImageScaleModes[] = {{"StretchToFill", 0}, {"ScaleAndCrop", 1}};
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
        const std::string error = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        return error;
    }

    lua_State* L = nullptr;
};

TEST_F(EnumTables, MembersAreFloatsOfPlainGlobalTables)
{
    LuaDLL::lua_pushinteger(L, 1);
    LuaEnum::Register(L, kTables);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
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
    LuaEnum::Register(L, kTables);
    EXPECT_EQ(Run("assert(old ~= LayerDef and LayerDef.UI == 5)"), "ok");
    LuaEnum::Register(L);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 1);
}

} // namespace
