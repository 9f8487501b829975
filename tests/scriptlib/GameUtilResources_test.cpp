// The resource functions of "GameUtil" over the resource manager: the
// callback arity of each load form, the ids 0 and -1, the default of
// clearBundle, and the warnings about suspicious paths.
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "scriptlib/GameLuaInterface.h"

#include "tests/resources/ResourceFixture.h"

#include <gmock/gmock.h>

namespace
{

class GameUtilResources : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             Lua_Register::Initialize(state);
                             GameLuaInterface::Register(state);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        Mount({{"c"}});
    }
    void TearDown() override
    {
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        ResourceFixture::TearDown();
    }

    void Run(const std::string& chunk) { ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk; }
    std::string Eval(const std::string& expression)
    {
        LuaDLL::lua_settop(L, 0);
        const std::string chunk = "return tostring(" + expression + ")";
        EXPECT_EQ(LuaDLL::luaL_dostring(L, chunk.c_str()), LUA_OK) << expression;
        const KTString text = LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_settop(L, 0);
        return text != nullptr ? *text : "?";
    }

    lua_State* L = nullptr;
};

TEST_F(GameUtilResources, CallbacksReceiveTheirFormsArgumentsAndIds)
{
    const struct
    {
        const char* call;  // the load, with callback cb
        const char* after; // expected "arity:first:second" of the callback
    } kCases[] = {
        // Released before the bundle was ever opened.
        {"id = GameUtil.AsyncLoadManually('arts/c.rzbext', cb) GameUtil.AsyncReleaseManually(id)", "2:0:nil"},
        {"GameUtil.AsyncLoad('arts/c.rzbext', cb)", "1:Texture2D:nil"},
        {"GameUtil.AsyncLoad('arts/missing.rzbext', cb)", "1:nil:nil"},
        {"id = GameUtil.AsyncLoadManually('arts/c.rzbext', cb)", "2:id:Texture2D"},
        {"id = GameUtil.AsyncLoadManually('arts/missing.rzbext', cb)", "2:-1:nil"},
        {"GameUtil.AsyncLoad('', cb)", "1:nil:nil"},
    };
    for (const auto& c : kCases)
    {
        Run("got = nil id = nil function cb(...) local a, b = ... got = select('#', ...) .. ':' .. "
            "(a == id and id and 'id' or (type(a) == 'userdata' and 'Texture2D' or tostring(a))) .. ':' .. "
            "(type(b) == 'userdata' and 'Texture2D' or tostring(b)) end");
        Run(c.call);
        EXPECT_TRUE(RunUntil([&] { return Eval("got") != "nil"; })) << c.call;
        EXPECT_EQ(Eval("got"), c.after) << c.call;
        Run("if id and id > 0 then GameUtil.AsyncReleaseManually(id) end");
    }
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "LuaAsyncLoadResource failed to load: arts/missing.rzbext"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "AsyncLoad path is empty"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Probably wrong resource path: "));
}

TEST_F(GameUtilResources, SynchronousLoadsReturnIdAssetAndFinished)
{
    EXPECT_EQ(Eval("select('#', GameUtil.SyncLoad('arts/c.rzbext'))"), "2");
    EXPECT_EQ(Eval("select(2, GameUtil.SyncLoad('arts/c.rzbext'))"), "true");
    EXPECT_EQ(Eval("math.type((GameUtil.SyncLoadManually('arts/c.rzbext')))"), "float");
    EXPECT_EQ(Eval("(GameUtil.SyncLoadManually('arts/missing.rzbext'))"), "-1.0");
    EXPECT_EQ(Eval("GameUtil.SyncLoad('arts/missing.rzbext')"), "nil");
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "LuaSyncLoadResource failed to load: arts/missing.rzbext"));
}

TEST_F(GameUtilResources, AFailedCallbackIsLoggedAndTheNextLoadStillCallsBack)
{
    Run("GameUtil.AsyncLoad('arts/c.rzbext', function() error('boom') end)");
    Run("done = false GameUtil.AsyncLoad('arts/c.rzbext', function() done = true end)");
    EXPECT_TRUE(RunUntil([&] { return Eval("done") == "true"; }));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: "));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "boom"));
}

TEST_F(GameUtilResources, OptionsReachTheLoaderAndTheQueue)
{
    Run("GameUtil.SetCreateImmidiateThreshold(4096) GameUtil.SetSmallBundleLoadFromMemory(true, 1234) "
        "GameUtil.SetLoadTimeLimit(0.5)");
    EXPECT_EQ(ResourceLoader::CreateImmidiateThreshold(), 4096);
    EXPECT_TRUE(ResourceLoader::SmallBundleLoadFromMemory());
    EXPECT_EQ(ResourceLoader::SmallBundleLoadFromMemorySize(), 1234);
    EXPECT_EQ(TaskQueue::Instance().TaskTimeLimit(), 0.5f);
    Run("GameUtil.SetSmallBundleLoadFromMemory(false, 65536)");
}

} // namespace
