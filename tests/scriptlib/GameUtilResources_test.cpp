// The resource functions of "GameUtil" over the resource manager: the
// callback arity of each load form, the ids 0 and -1, the warnings about
// suspicious paths, the argument errors, the released-instance cache, the
// keep list, the scene-unload hook with its handlers' Lua states, and loads
// that allocate nothing of their own once warm.
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Scene.h"
#include "resources/ResCacheMan.h"
#include "scriptlib/GameLuaInterface.h"
#include "scriptlib/SceneHelper.h"

#include "support/LuaText.h"
#include "tests/resources/ResourceFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gmock/gmock.h>

namespace
{

class GameUtilResources : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        NewState();
        Mount({{"c"}, {"b"}});
    }
    void TearDown() override
    {
        ResCacheMan::ClearStaticState();
        SceneHelper::DetachAll();
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        ResourceFixture::TearDown();
    }

    // A new Lua state with the bound classes and "GameUtil", in place of
    // the current one.
    void NewState()
    {
        if (wLua::L)
        {
            wLua::L.reset();
            LuaStatic::Clear();
            LuaStringToTypeMapper::Clear();
        }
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
    }

    void Run(const std::string& chunk) { ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk; }
    // The error text of a chunk that must fail.
    std::string Error(const std::string& chunk) { return LuaError(L, chunk); }
    std::string Eval(const std::string& expression) { return LuaTostring(L, expression); }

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
        {"empty = GameUtil.AsyncLoadManually('', cb)", "2:0:nil"},
        // Arguments 3 to 5 that are no booleans keep their defaults.
        {"GameUtil.AsyncLoad('arts/c.rzbext', cb, 'no', 1, {}, 3)", "1:Texture2D:nil"},
        {"GameUtil.AsyncLoad('arts/c', cb)", "1:nil:nil"},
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
    EXPECT_EQ(Eval("empty"), "0");
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "LuaAsyncLoadResource failed to load: arts/missing.rzbext"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "LuaAsyncLoadResource failed to load: arts/c, cb: "));
    // A manual load released before it ended reports 0 and nil silently.
    EXPECT_FALSE(Logged(Ostrel::LogType::Warning, "LuaAsyncLoadResource failed to load: arts/c.rzbext"));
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

TEST_F(GameUtilResources, ALoadThatEndsInTheNextLuaStateCallsNothingThere)
{
    Run("GameUtil.AsyncLoad('arts/c.rzbext', function() end)");
    NewState();
    // Its callback takes the same registry number in the new state.
    Run("got = {} GameUtil.AsyncLoadManually('arts/c.rzbext', "
        "function(...) got[#got + 1] = select('#', ...) end)");
    EXPECT_TRUE(RunUntil([&] { return Eval("#got") != "0"; }));
    RunFrames(3);
    EXPECT_EQ(Eval("table.concat(got, ',')"), "2");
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

TEST_F(GameUtilResources, BadArgumentsRaiseBeforeAnythingStarts)
{
    const struct
    {
        const char* call;
        const char* error;
    } kCases[] = {
        {"GameUtil.AsyncLoad({}, function() end)", "bad argument #1"},
        {"GameUtil.AsyncLoad('arts/c.rzbext', 5)",
         "bad argument #2 to 'AsyncLoad' (function expected, got number)"},
        {"GameUtil.AsyncLoadManually('arts/c.rzbext')", "bad argument #2"},
        {"GameUtil.SyncLoad(nil)", "bad argument #1"},
        {"GameUtil.AsyncReleaseManually('1')", "bad argument #1 to 'AsyncReleaseManually' (number expected"},
        {"GameUtil.DuplicateResourceManually()", "bad argument #1"},
        {"GameUtil.ReleaseCopiableResourceManually({})", "bad argument #1"},
        {"GameUtil.AddDonotReleaseResPath(false)", "bad argument #1"},
        {"GameUtil.FindResCache()", "bad argument #1"},
        {"GameUtil.AddResCache('arts/c.rzbext', 5)", "expected, got"},
        {"GameUtil.AddResCache('arts/c.rzbext', nil)", "Ostrel.Object expected, got"},
        {"GameUtil.SetMaxResCacheCount('many')", "bad argument #1"},
        {"GameUtil.SetMaxResCacheTime()", "bad argument #1"},
    };
    for (const auto& c : kCases)
        EXPECT_THAT(Error(c.call), ::testing::HasSubstr(c.error)) << c.call;
    RunFrames(5);
    EXPECT_TRUE(ResourceManager::AllAssetCaches().empty());
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 0);
    EXPECT_EQ(ResCacheMan::Instance().CacheCount(), 0);
}

TEST_F(GameUtilResources, TheReleasedInstanceCacheGivesBackOldestFirstAndCallsDestroyCallbacks)
{
    EXPECT_EQ(Eval("table.concat({tostring(GameUtil.FindResCache('arts/x.rzbext'))}, ',') .. ',' .. "
                   "select(2, GameUtil.FindResCache('arts/x.rzbext')) .. ',' .. "
                   "select(3, GameUtil.FindResCache('arts/x.rzbext'))"),
              "nil,0,0");
    Run("first = SceneObject.SceneObject('first') second = SceneObject.SceneObject('second') destroyed = {} "
        "GameUtil.AddResCache('Arts/X.rzbext', first, 0, 7, function() destroyed[#destroyed + 1] = 'first' "
        "end) "
        "GameUtil.AddResCache('arts/x.rzbext', second) "
        "GameUtil.AddResCache('arts/y.rzbext', SceneObject.SceneObject('third'), 0, 0, "
        "function() destroyed[#destroyed + 1] = 'third' end)");
    EXPECT_EQ(Eval("GameUtil.GetResCacheCount()"), "3");
    // The unified path finds the oldest instance, with its id and extra data.
    EXPECT_EQ(Eval("(function() local o, id, extra = GameUtil.FindResCache('ARTS/x.rzbext') "
                   "return o.name .. ':' .. id .. ':' .. extra end)()"),
              "first:0:7");
    EXPECT_EQ(Eval("GameUtil.GetResCacheCount()"), "2");
    // A taken-back instance's callback is released without a call; a limit
    // of 1 evicts the oldest other path's entry when another is added.
    Run("GameUtil.SetMaxResCacheCount(1) GameUtil.AddResCache('arts/z.rzbext', "
        "SceneObject.SceneObject('fourth'))");
    EXPECT_EQ(ResCacheMan::Instance().max_cache_count, 1);
    EXPECT_EQ(Eval("#destroyed"), "0");
    EXPECT_EQ(Eval("GameUtil.GetResCacheCount()"), "2");
    Run("GameUtil.RemoveAllResCache()");
    EXPECT_EQ(Eval("table.concat(destroyed, ',')"), "third");
    EXPECT_EQ(Eval("GameUtil.GetResCacheCount()"), "0");
    Run("GameUtil.SetMaxResCacheTime(2.5)");
    EXPECT_EQ(ResCacheMan::Instance().max_cache_time, 2.5f);
}

TEST_F(GameUtilResources, AKeptPathKeepsItsBundleWhenTheLoadClearsBundles)
{
    Run("GameUtil.AddDonotReleaseResPath('Arts/C.rzbext')");
    // The load of b over c queues both bundles for unloading (clearBundle
    // true); c is kept.
    Run("GameUtil.SyncLoad('arts/b.rzbext')");
    RunFrames(10);
    const std::shared_ptr<AssetCache> kept = ResourceManager::FindAssetCache("arts/c.rzbext");
    const std::shared_ptr<AssetCache> other = ResourceManager::FindAssetCache("arts/b.rzbext");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(ResourceManager::ShouldKeepResCache(*kept));
    EXPECT_NE(kept->assetBundle.Get(), nullptr);
    EXPECT_EQ(other->assetBundle.Get(), nullptr);
    Run("GameUtil.UnloadUsedAssetBundles()");
    EXPECT_NE(kept->assetBundle.Get(), nullptr);
}

TEST_F(GameUtilResources, AWarmAsynchronousLoadAllocatesNothingOfItsOwn)
{
    // The callback keeps the asset's handle alive in Lua, so that later
    // deliveries push the same userdata; the loads are made by a compiled
    // Lua loop, so that no chunk is loaded meanwhile.
    Run("count = 0 function cb(...) keep = select(select('#', ...), ...) count = count + 1 end "
        "function load(n) for i = 1, n do GameUtil.AsyncLoad('arts/c.rzbext', cb, false) end end "
        "function loadManually(n) for i = 1, n do "
        "GameUtil.AsyncReleaseManually(GameUtil.AsyncLoadManually('arts/c.rzbext', cb, false)) end end");
    // A manual load holds the bundle, so that the loads below hit it.
    Run("GameUtil.AsyncLoadManually('arts/c.rzbext', function(id, asset) held = asset end, false)");
    ASSERT_TRUE(RunUntil([&] { return Eval("held") != "nil"; }));
    auto loadAndDeliver = [&](const char* loader, int loads)
    {
        LuaDLL::lua_settop(L, 0);
        LuaDLL::lua_getglobal(L, loader);
        LuaDLL::lua_pushinteger(L, loads);
        ASSERT_EQ(LuaDLL::lua_pcall(L, 1, 0, 0), LUA_OK);
        RunFrames(3);
    };
    for (const char* loader : {"load", "loadManually"})
    {
        // Warm: the pools and the task queue have grown to this many loads.
        loadAndDeliver(loader, 256);
        const AllocationCounter counter;
        loadAndDeliver(loader, 256);
        // Only the task queue's deque of posted deliveries takes a node for
        // every 16 actions; the loads themselves allocate nothing.
        EXPECT_LE(counter.Count(), 256u / 16) << loader;
    }
    EXPECT_EQ(Eval("count"), std::to_string(2 * (256 + 256)));
    EXPECT_EQ(Eval("type(keep)"), "userdata");
}

TEST_F(GameUtilResources, TheSceneUnloadHookCallsTheNewestHandlersAndRemovesOnlyTheNewest)
{
    Run("calls = {} function hook(tag) return function(scene) "
        "calls[#calls + 1] = tag .. ':' .. scene.name .. ':' .. tostring(scene.isLoaded) end end");
    const struct
    {
        const char* setup; // run before a scene load
        const char* calls; // the handlers' calls that load makes
        int handlers;
    } kSteps[] = {
        {"GameUtil.SetSceneUnloadedAction(false, hook('a'))", "a:Main:false", 1},
        // Replaced.
        {"GameUtil.SetSceneUnloadedAction(true, hook('b'))", "b:First:false", 1},
        // Added beside it.
        {"GameUtil.SetSceneUnloadedAction(false, hook('c'))", "b:Second:false,c:Second:false", 2},
        // Only the newest goes; a second removal finds none remembered.
        {"GameUtil.SetSceneUnloadedAction(true) GameUtil.SetSceneUnloadedAction(true)", "b:Third:false", 1},
        // A value that is no function is never called; nor is nil.
        {"GameUtil.SetSceneUnloadedAction(false, 5) GameUtil.SetSceneUnloadedAction(false, nil)",
         "b:Fourth:false", 3},
        // A failing handler is logged and the others still run.
        {"GameUtil.SetSceneUnloadedAction(false, function() error('hook failed') end) "
         "GameUtil.SetSceneUnloadedAction(false, hook('d'))",
         "b:Fifth:false,d:Fifth:false", 5},
    };
    const char* kScenes[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
    int scene = 0;
    for (const auto& step : kSteps)
    {
        Run("calls = {} " + std::string(step.setup));
        Ostrel::Scenes::LoadScene(kScenes[scene++]);
        EXPECT_EQ(Eval("table.concat(calls, ',')"), step.calls) << step.setup;
        EXPECT_EQ(SceneHelper::HandlerCount(), step.handlers) << step.setup;
        EXPECT_EQ(Ostrel::Scenes::SceneUnloadedListenerCount(), step.handlers) << step.setup;
    }
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "hook failed"));
}

TEST_F(GameUtilResources, SceneUnloadHandlersNeverCallIntoAClosedState)
{
    Run("GameUtil.SetSceneUnloadedAction(false, function() called = true end)");
    Run("GameUtil.SetSceneUnloadedAction(false, function() called = true end)");
    // The state closes without the game stop's reset; a new one follows.
    NewState();
    Ostrel::Scenes::LoadScene("Next");
    EXPECT_EQ(SceneHelper::HandlerCount(), 0);
    EXPECT_EQ(Ostrel::Scenes::SceneUnloadedListenerCount(), 0);
    EXPECT_EQ(SceneHelper::unLoadedAction, 0u);
    EXPECT_EQ(Eval("called"), "nil");
}

TEST_F(GameUtilResources, TheGameStopDetachesEveryHandler)
{
    Run("GameUtil.SetSceneUnloadedAction(false, function() called = true end) "
        "GameUtil.SetSceneUnloadedAction(false, function() called = true end)");
    EXPECT_EQ(Ostrel::Scenes::SceneUnloadedListenerCount(), 2);
    StopGameCleaner::ClearAll();
    EXPECT_EQ(Ostrel::Scenes::SceneUnloadedListenerCount(), 0);
    Ostrel::Scenes::LoadScene("Next");
    EXPECT_EQ(Eval("called"), "nil");
}

} // namespace
