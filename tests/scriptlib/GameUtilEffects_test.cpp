// The effect functions of "GameUtil" over the effect manager and a bundle of
// the bundle tool: RequestFx with its in-cache flag, PlayFx and
// PlayFxAsChild with and without a parent, a refused request, the pools
// filled ahead, the constant emission rate, and the argument errors in
// argument order before anything starts.
#include "luabridge/EffectHostTypes.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "scriptlib/GameLuaInterface.h"
#include "world/FxCache.h"
#include "world/FxCacheMan.h"
#include "world/FxOne.h"

#include "support/LuaText.h"
#include "tests/resources/ResourceFixture.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;

// Loads one particle effect from a mounted bundle and then drives it through "GameUtil" calls in
// Lua, checking the instances that the effect manager hands out. A call names the effect by its
// path, the manager finds the cache for it, and the cache supplies an FxOne whose scene object
// goes back to Lua. SetUp has to register the classes, mount the bundle, request once and wait for
// the load, in that order. Tests look at the same instance from both sides: through the Lua
// globals and through the manager's list.
class GameUtilEffects : public ResourceFixture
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
        Mount({{"spark", false, "name spark\nprefab spark\nnode . ParticleSystem{}\n"}});
        // path, rot and pos stay as globals for every test. pos is an ordinary table whose
        // metatable carries the mark 'Vector3', which lets it pass as a vector argument; a bare
        // number in its place is refused, as the error cases show.
        Run("path = 'arts/spark.rzbext' rot = Quaternion.identity pos = setmetatable({x = 1, y = 2, z = 3}, "
            "{__wlua_sp_type = 'Vector3'})");
        // The request is what starts loading the cache. The list holds nothing else yet, so its
        // front is this instance and leads to the cache.
        Run("holder = GameUtil.RequestFx(path, 0)");
        FxOne* holder = FxCacheMan::Instance()->GetFxList().front();
        FxCache* cache = holder->Cache();
        // The load is not finished when RequestFx returns, so the fixture runs on until the cache
        // reports it. Should that fail, the assertion ends SetUp and gtest skips the test body.
        ASSERT_TRUE(RunUntil([cache] { return !cache->Loading(); }));
        // Back to the pool: the tests start with a loaded cache, one pooled
        // instance and no user.
        holder->Stop();
        Run("holder = nil");
    }
    void TearDown() override
    {
        // Game state is cleared while the Lua state and the resource system are both still there;
        // they are taken down after it.
        StopGameCleaner::ClearAll();
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        ResourceFixture::TearDown();
    }

    // Returns void because gtest's fatal assertions need that. A failure therefore leaves only
    // this function and not the calling test, and the message carries the last log entry to show
    // the cause.
    void Run(const std::string& chunk)
    {
        ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk << (m_log.empty() ? "" : m_log.back().second);
    }
    std::string Error(const std::string& chunk) { return LuaError(L, chunk); }
    std::string Eval(const std::string& expression) { return LuaTostring(L, expression); }

    // Relies on the manager adding new instances at the end of its list. Gives null when no
    // instance is in use.
    static FxOne* Newest()
    {
        const std::vector<FxOne*> list = FxCacheMan::Instance()->GetFxList();
        return list.empty() ? nullptr : list.back();
    }

    lua_State* L = nullptr;
};

TEST_F(GameUtilEffects, RequestFxTakesAnInstanceWithoutPlayingIt)
{
    // The second result tells whether the cache was there before the call: true for the path
    // loaded in SetUp, false for one asked for the first time.
    Run("a, inCache = GameUtil.RequestFx(path, 3) b, fresh = GameUtil.RequestFx('arts/none.rzbext', 3)");
    EXPECT_EQ(Eval("a.name"), "fx");
    EXPECT_EQ(Eval("inCache"), "true");
    EXPECT_EQ(Eval("fresh"), "false");
    EXPECT_FALSE(FxCacheMan::Instance()->GetFxList().front()->IsPlaying());
}

TEST_F(GameUtilEffects, PlayFxWithAndWithoutAParent)
{
    Ostrel::SceneObject* parent = Ostrel::SceneObject::Create("Host");
    // Moving the parent away from the origin makes local and world positions differ. With pos at x
    // = 1 the expected local x is 1; had pos been taken as a world position, it would be 1 - 10 =
    // -9.
    parent->GetTransform()->SetPosition({10.0f, 0.0f, 0.0f});
    LuaStatic::AddSceneObject2Lua(L, parent);
    LuaDLL::lua_setglobal(L, "host");

    struct Case
    {
        const char* call;
        bool playing;
        bool parented;
        Ostrel::Vector3 localPosition;
    };
    // The rows differ in how a missing parent is treated. PlayFx plays without one and keeps pos,
    // while PlayFxAsChild still gives an instance but leaves it unplayed, unparented and at the
    // origin.
    const Case cases[] = {
        {"GameUtil.PlayFx(path, host, pos, rot, 5, 0, 3, 1)", true, true, {1, 2, 3}},
        {"GameUtil.PlayFx(path, nil, pos, rot, 5, 0, 3, 1)", true, false, {1, 2, 3}},
        {"GameUtil.PlayFxAsChild(path, host, pos, rot, 5, 0, 3, 1)", true, true, {1, 2, 3}},
        {"GameUtil.PlayFxAsChild(path, nil, pos, rot, 5, 0, 3, 1)", false, false, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        Run(std::string("fx = ") + c.call);
        FxOne* fxone = Newest();
        ASSERT_NE(fxone, nullptr);
        EXPECT_EQ(Eval("fx == nil"), "false");
        EXPECT_EQ(fxone->IsPlaying(), c.playing);
        EXPECT_EQ(fxone->GetTransform()->Parent() == parent->GetTransform(), c.parented);
        EXPECT_EQ(fxone->GetTransform()->LocalPosition(), c.localPosition);
        if (c.playing)
        {
            // The seventh and eighth arguments, 3 and 1, must arrive here. They are checked only
            // for a played instance, as is the attached effect object.
            EXPECT_EQ(fxone->LodLevel(), 3);
            EXPECT_EQ(fxone->PlayFlags(), 1);
            EXPECT_TRUE(fxone->mFx);
        }
        // Stopping gives the instance back, so the next row starts with none in use.
        fxone->Stop();
    }
}

TEST_F(GameUtilEffects, RefusedRequestGivesNil)
{
    // The added cost pushes the manager over its limit. Requests are then refused even though the
    // cache is loaded and a pooled instance is free.
    FxCacheMan::Instance()->onCostInc(1000.0f);
    EXPECT_EQ(Eval("GameUtil.PlayFx(path, nil, pos, rot, 5, 0, 3, 1)"), "nil");
    EXPECT_EQ(Eval("GameUtil.PlayFxAsChild(path, nil, pos, rot, 5, 0, 3, 1)"), "nil");
    // The outer parentheses cut the two results down to the first, the instance.
    EXPECT_EQ(Eval("(GameUtil.RequestFx(path, 0))"), "nil");
}

TEST_F(GameUtilEffects, PoolsAndEmissionRate)
{
    Run("GameUtil.CreateUnusedFxCache(2)");
    EXPECT_EQ(FxCacheMan::Instance()->UnusedFxOneRoot()->ChildCount(), 41);
    Run("fx = GameUtil.PlayFx(path, nil, pos, rot, -1, 0, 3, 0)");
    // The bundle puts the ParticleSystem on the prefab's root node, so GetComponent finds it
    // directly on the attached object without a search through children.
    Ostrel::SceneObject* attached = Newest()->mFx.Get();
    LuaStatic::AddSceneObject2Lua(L, attached->GetComponent<Ostrel::ParticleSystem>());
    LuaDLL::lua_setglobal(L, "ps");
    // select('#', ...) counts the results, so "0" means that the function returns nothing at all,
    // which is different from returning nil.
    EXPECT_EQ(Eval("select('#', GameUtil.SetParticleSystemEmissionConstant(ps, 25))"), "0");
    EXPECT_FLOAT_EQ(attached->GetComponent<Ostrel::ParticleSystem>()->RateOverTime(), 25.0f);
    // Reads the rate back through the Lua face of the emission module, after the C++ getter has
    // shown the same value.
    EXPECT_EQ(Eval("ps.emission.rateOverTime"), "25.0");
}

TEST_F(GameUtilEffects, EffectClassesAreRegisteredUnderTheirLuaNames)
{
    // Classes are looked up in package.loaded by their full Lua names. The nested HangToInfo must
    // in addition be reachable as a global under its short name.
    for (const char* name :
         {"FxOne", "FxLOD", "FxMultiParts", "FxMultiParts.HangToInfo", "FxCacheMan", "Ostrel.ParticleSystem",
          "Ostrel.ParticleSystem.EmissionModule", "Ostrel.Material"})
        EXPECT_EQ(Eval(std::string("package.loaded['") + name + "'] ~= nil"), "true") << name;
    EXPECT_EQ(Eval("HangToInfo ~= nil"), "true");
    EXPECT_EQ(Eval("FxCacheMan.Instance.lodLevel"), "10");
    // PlayFx returns the scene object, so the FxOne component has to be fetched from it by class
    // name.
    Run("fx = GameUtil.PlayFx(path, nil, pos, rot, -1, 0, 3, 0) one = fx:GetComponent('FxOne')");
    EXPECT_EQ(Eval("one:IsPlaying()"), "true");
    EXPECT_EQ(Eval("one.mName"), "arts/spark.rzbext");
    Run("one:Stop()");
    // The pooled instance's handles no longer resolve.
    EXPECT_EQ(Eval("pcall(function() return fx.name end)"), "false");
    EXPECT_EQ(Eval("pcall(function() return one.mName end)"), "false");
    EXPECT_FALSE(Newest());
}

TEST_F(GameUtilEffects, ArgumentErrorsComeInArgumentOrderBeforeAnythingStarts)
{
    // Each row has exactly one wrong argument, and the error must name its position. A nil parent
    // is valid, which is why the second argument is tested with 5 instead. The eighth argument has
    // no default: leaving it out is an error as well.
    const struct
    {
        const char* call;
        const char* error;
    } kCases[] = {
        {"GameUtil.RequestFx(nil, 0)", "#1"},
        {"GameUtil.RequestFx(path, 'x')", "#2"},
        {"GameUtil.PlayFx({}, nil, pos, rot, 5, 0, 3, 1)", "#1"},
        {"GameUtil.PlayFx(path, 5, pos, rot, 5, 0, 3, 1)", "#2"},
        {"GameUtil.PlayFx(path, nil, 7, rot, 5, 0, 3, 1)", "#3"},
        {"GameUtil.PlayFx(path, nil, pos, nil, 5, 0, 3, 1)", "expected, got nil"},
        {"GameUtil.PlayFx(path, nil, pos, rot, 5, 'p', 3, 1)", "#6"},
        {"GameUtil.PlayFxAsChild(path, nil, pos, rot, 5, 0, nil, 1)", "#7"},
        {"GameUtil.PlayFxAsChild(path, nil, pos, rot, 5, 0, 3)", "#8"},
        {"GameUtil.CreateUnusedFxCache('many')", "#1"},
        {"GameUtil.SetParticleSystemEmissionConstant(nil, 3)", "#1"},
    };
    for (const auto& c : kCases)
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
        // The list must stay empty even when the last argument is the bad one, so all arguments
        // have to be read before an instance is taken.
        EXPECT_TRUE(FxCacheMan::Instance()->GetFxList().empty()) << c.call;
    }
}

} // namespace
