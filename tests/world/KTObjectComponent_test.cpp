// The world-object component: binding and its Lua calls, regions through the
// frame, move styles, the cursor id's conversion, behaviours, references at
// destruction, the bound class with GetKTObject, id classes from Lua, the
// local pose read by the worker-thread job.
#include "WorldObjectFixture.h"

#include "luabridge/LuaStatic.h"
#include "luabridge/ThreadJobForLua.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{

// Behaviours log as type name plus serial. The serial is shared by the types, so caching Move,
// Move, Turn gives Move1, Move2 and Turn3.
class KTObjectComponentTest : public WorldObjectFixture
{
protected:
    void TearDown() override
    {
        // The cache is static and its behaviours point to this fixture's log, so it must not carry
        // them into the next test.
        KTBehaviorCache::ClearStaticState();
        WorldObjectFixture::TearDown();
    }

    // Puts a test behaviour of the type into the cache; returns it.
    std::shared_ptr<TestBehavior> CacheTestBehavior(BehaviorType type, int ticksToFinish = 0)
    {
        // With ticksToFinish 0 the behaviour runs until it is removed; with 2 it finishes in its
        // second tick.
        auto behavior = std::make_shared<TestBehavior>(type, &m_behaviorLog, ticksToFinish);
        behavior->SetSerial(++m_serial);
        KTBehaviorCache::Instance().CacheBehavior(behavior);
        return behavior;
    }

    // A finish callback printing its name and state.
    static std::shared_ptr<LuaRegistryRef> Finish(const std::string& name)
    {
        // The global is just a passage to the registry: the next call overwrites it, while each
        // reference keeps its own function. The name is pasted into a single-quoted Lua string, so
        // it must hold no quote.
        Run("__finish = function(state) print('" + name + " finished ' .. state) end");
        LuaDLL::lua_getglobal(L(), "__finish");
        return LuaRegistryRef::CreateRef(L());
    }

    std::vector<std::string> m_behaviorLog;
    int m_serial = 0;
};

TEST_F(KTObjectComponentTest, UnboundComponentMakesNoLuaCallAndAnswersZero)
{
    KTObjectComponent* component = MakeComponent(false);
    // These values are what Lua would answer, so the zeros expected below show that Lua was not
    // asked.
    Run("radius = 7 cursor = 9");
    component->OnClick();
    component->OnClickEx(InputType::MouseRight);
    component->SetMoveStyle(KTObjectMoveStyle::InSky);
    component->OnJumpingChang(true);
    component->CalcDistToHost();
    component->AddRegion(1, -10.0f, -10.0f, 10.0f, 10.0f);
    RunFrames(1);
    EXPECT_EQ(component->GetModelRadius(), 0.0f);
    EXPECT_EQ(component->GetCursorID(), 0);
    EXPECT_EQ(component->GetLuaKTObjectRef(), KTTimerList::NoRef);
    EXPECT_THAT(Calls(), IsEmpty());
    // The region is still tracked without a Lua object; only the report is left out.
    EXPECT_EQ(component->Regions()->CurRegion(), 1);
}

TEST_F(KTObjectComponentTest, BoundComponentCallsItsLuaObjectAsMethods)
{
    KTObjectComponent* component = MakeComponent();
    Run("radius = 2.5");
    component->OnClick();
    component->OnClickEx(InputType::MouseMiddle);
    component->OnJumpingChang(false);
    EXPECT_EQ(component->GetModelRadius(), 2.5f);
    // Distance is measured in the x-z plane: from the origin to (3, 100, 4) it is sqrt(9 + 16) =
    // 5, whatever the height. The override then takes the place of HostPos and gives 1.
    KTObjectComponent::HostPos = Ostrel::Vector3(3.0f, 100.0f, 4.0f);
    component->CalcDistToHost();
    KTObjectComponent::OverrideHostPos(true, Ostrel::Vector3(0.0f, 0.0f, 1.0f));
    component->CalcDistToHost();
    // OnClick has no Lua method of its own here; it arrives as OnClickEx with input 0.
    EXPECT_THAT(Calls(), ElementsAre("OnClickEx 0", "OnClickEx 3", "OnJumpingChange false", "GetModelRadius",
                                     "SetDistToHost 5.0", "SetDistToHost 1.0"));
}

TEST_F(KTObjectComponentTest, FailingLuaMethodIsLoggedAndReadsZero)
{
    KTObjectComponent* component = MakeComponent();
    // Two kinds of failure: a method that raises an error and one that does not exist. Each must
    // read as zero and leave one log entry.
    Run("function obj:GetModelRadius() error('no radius') end obj.GetCursorID = nil");
    EXPECT_EQ(component->GetModelRadius(), 0.0f);
    EXPECT_EQ(component->GetCursorID(), 0);
    const std::vector<std::string> errors = Errors();
    // An assertion that stops the test, since both entries are indexed next.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("LuaError: "));
    EXPECT_THAT(errors[0], HasSubstr("no radius"));
    EXPECT_THAT(errors[1], HasSubstr("LuaError: "));
}

TEST_F(KTObjectComponentTest, CursorIdIsTruncatedWithSaturation)
{
    KTObjectComponent* component = MakeComponent();
    struct Case
    {
        const char* value;
        int expected;
    };
    // Fractions are cut towards zero (-3.9 gives -3), values beyond int stop at its limits, and
    // NaN (0/0) gives 0. A numeric string converts as Lua does it; text and nil give 0.
    for (const Case c : {Case{"3.9", 3}, Case{"-3.9", -3}, Case{"1e12", std::numeric_limits<int>::max()},
                         Case{"-1e12", std::numeric_limits<int>::min()}, Case{"0/0", 0},
                         Case{"math.huge", std::numeric_limits<int>::max()}, Case{"'12'", 12}, Case{"'x'", 0},
                         Case{"nil", 0}})
    {
        // The value is pasted as Lua source, so expressions such as 0/0 are computed by Lua.
        Run(std::string("cursor = ") + c.value);
        EXPECT_EQ(component->GetCursorID(), c.expected) << c.value;
    }
}

TEST_F(KTObjectComponentTest, MoveStyleChangesAreToldOnceAndOnEnable)
{
    KTObjectComponent* component = MakeComponent();
    component->SetMoveStyle(KTObjectMoveStyle::InWater);
    // Setting the style it already has makes no call.
    component->SetMoveStyle(KTObjectMoveStyle::InWater);
    component->SetMoveStyle(KTObjectMoveStyle::Jump);
    component->SetEnabled(false);
    // Enabling tells the current style as both old and new, hence "3 3"; disabling tells nothing.
    component->SetEnabled(true);
    EXPECT_THAT(Calls(),
                ElementsAre("OnMoveStyleChange 0 2", "OnMoveStyleChange 2 3", "OnMoveStyleChange 3 3"));
    EXPECT_EQ(component->GetMoveStyle(), KTObjectMoveStyle::Jump);
}

TEST_F(KTObjectComponentTest, SecondBindingReleasesTheFirstAndLogs)
{
    KTObjectComponent* component = MakeComponent();
    // Kept now, because the component holds the new reference after the second binding.
    const int first = component->GetLuaKTObjectRef();
    // The second binding is logged as an error but still takes effect, the host flag included. The
    // new reference is made while the first is still held, so it cannot land in the slot checked
    // below.
    component->InitObjRef(Ref("obj"), true);
    EXPECT_TRUE(component->IsHost);
    EXPECT_THAT(Errors(), ElementsAre("LuaError: set ObjRef only once"));
    LuaDLL::lua_rawgeti(L(), LUA_REGISTRYINDEX, first);
    // A released slot need not be nil, as Lua may keep a free-list number there; what counts is
    // that the table is gone.
    EXPECT_FALSE(LuaDLL::lua_istable(L(), -1));
    LuaDLL::lua_pop(L(), 1);
}

TEST_F(KTObjectComponentTest, RegionsAreReportedAsTheObjectMoves)
{
    KTObjectComponent* component = MakeComponent();
    component->AddRegion(7, 10.0f, 10.0f, 0.0f, 0.0f); // inverted: holds nothing
    component->AddRegion(1, 0.0f, 0.0f, 10.0f, 10.0f);
    component->AddRegion(2, 5.0f, 5.0f, 20.0f, 20.0f); // overlaps 1: the first added wins
    Ostrel::Transform* t = component->GetTransform();
    struct Step
    {
        Ostrel::Vector3 pos;
        const char* reported; // nullptr: nothing
    };
    // Only x and z count. (5, 5) and (6, 6) lie in both regions and stay with 1; (15, 15) is in 2
    // alone; (30, 5) is in none, told once as -1. (10, 20) lies on the upper z edge of region 2,
    // and the silence shows that this edge is outside.
    for (const Step s :
         {Step{{5.0f, 99.0f, 5.0f}, "OnChangeRegion 1"}, Step{{6.0f, 0.0f, 6.0f}, nullptr},
          Step{{15.0f, 0.0f, 15.0f}, "OnChangeRegion 2"}, Step{{30.0f, 0.0f, 5.0f}, "OnChangeRegion -1"},
          Step{{31.0f, 0.0f, 5.0f}, nullptr}, Step{{10.0f, 0.0f, 20.0f}, nullptr}})
    {
        t->SetPosition(s.pos);
        RunFrames(1);
        // Calls() also empties the record, so each step sees its own reports alone.
        const std::vector<std::string> calls = Calls();
        if (s.reported == nullptr)
            EXPECT_THAT(calls, IsEmpty()) << s.pos;
        else
            EXPECT_THAT(calls, ElementsAre(s.reported)) << s.pos;
    }
    // A cleared list starts anew with no current region.
    component->ClearRegions();
    EXPECT_EQ(component->Regions(), nullptr);
    t->SetPosition({1.0f, 0.0f, 1.0f});
    // Adding a region after the clear makes a new list.
    component->AddRegion(3, 0.0f, 0.0f, 2.0f, 2.0f);
    RunFrames(1);
    EXPECT_THAT(Calls(), ElementsAre("OnChangeRegion 3"));
}

TEST_F(KTObjectComponentTest, HostWritesItsWorldPositionEveryFrame)
{
    KTObjectComponent* other = MakeComponent(true, "Other");
    other->GetTransform()->SetPosition({9.0f, 9.0f, 9.0f});
    KTObjectComponent* host = MakeComponent(true, "Host");
    // MakeComponent has already bound this object, so the call serves to set the host flag; the
    // error it logs is not checked here.
    host->InitObjRef(Ref("obj"), true);
    host->GetTransform()->SetPosition({1.0f, 2.0f, 3.0f});
    RunFrames(1);
    EXPECT_EQ(KTObjectComponent::HostPos, Ostrel::Vector3(1.0f, 2.0f, 3.0f));
    KTObjectComponent::ClearStaticState();
    EXPECT_EQ(KTObjectComponent::HostPos, Ostrel::Vector3::Zero());
}

TEST_F(KTObjectComponentTest, AddBehaviorOfAnUncachedTypeLogsItsName)
{
    KTObjectComponent* component = MakeComponent();
    // Nothing is cached in this test, so each type fails, Invalid in the same way as the real
    // ones.
    for (const auto& [type, name] :
         {std::pair{BehaviorType::Move, "Move"}, std::pair{BehaviorType::Fly, "Fly"},
          std::pair{BehaviorType::AutoMove, "AutoMove"}, std::pair{BehaviorType::Invalid, "Invalid"}})
    {
        m_logs.clear();
        const std::shared_ptr<LuaRegistryRef> onFinish = Finish("f");
        EXPECT_EQ(component->AddBehavior(type, onFinish), nullptr);
        EXPECT_THAT(Errors(), ElementsAre(std::string("bad behaviorType: ") + name));
        // The callback is left alone.
        EXPECT_TRUE(onFinish->hasNonNilRef());
        // A failed AddBehavior does not take over the callback, so the caller must release it.
        onFinish->Unref(L());
    }
    EXPECT_TRUE(component->Behaviors().empty());
}

TEST_F(KTObjectComponentTest, BehaviorsReplaceTickFinishAndGoBackToTheCache)
{
    KTObjectComponent* component = MakeComponent();
    CacheTestBehavior(BehaviorType::Move);
    CacheTestBehavior(BehaviorType::Move);
    CacheTestBehavior(BehaviorType::Turn, 2);
    ASSERT_NE(component->AddBehavior(BehaviorType::Move, Finish("move a")),
              nullptr); // the last cached: Move2
    ASSERT_NE(component->AddBehavior(BehaviorType::Turn, Finish("turn")), nullptr);
    // The flag in OnRemoved and OnAdded tells a replacement: true for the outgoing Move2 and the
    // incoming Move1, false for a plain add or removal.
    ASSERT_NE(component->AddBehavior(BehaviorType::Move, Finish("move b")), nullptr); // replaces Move2
    EXPECT_THAT(m_behaviorLog, ElementsAre("Move2.OnAdded false", "Turn3.OnAdded false",
                                           "Move2.OnRemoved true", "Move1.OnAdded true"));
    // The callback's state is 0 when the behaviour is replaced or removed, 1 when it finishes by
    // itself and 2 when it is cleared.
    EXPECT_THAT(Calls(), ElementsAre("move a finished 0"));
    // Both Moves had been taken out, so the one counted is Move2, back after its replacement.
    EXPECT_EQ(KTBehaviorCache::Instance().Count(BehaviorType::Move), 1);
    m_behaviorLog.clear();

    RunFrames(2);
    // Move1 ticks before Turn3 although it was added later.
    EXPECT_THAT(m_behaviorLog,
                ElementsAre("Move1.Tick", "Turn3.Tick", "Move1.Tick", "Turn3.Tick", "Turn3.OnRemoved false"));
    EXPECT_THAT(Calls(), ElementsAre("turn finished 1"));
    EXPECT_EQ(component->Behaviors().size(), 1u); // swept in the same frame
    EXPECT_EQ(KTBehaviorCache::Instance().Count(BehaviorType::Turn), 1);
    m_behaviorLog.clear();

    component->SetAnimationObj(component->GetSceneObject());
    // Removal ends the behaviour at once, with OnRemoved and its callback; the list is checked
    // after the next frame, which sweeps it.
    component->RemoveBehavior(BehaviorType::Move);
    EXPECT_EQ(component->GetBehavior(BehaviorType::Move), nullptr);
    EXPECT_THAT(m_behaviorLog, ElementsAre("Move1.OnAnimationModelChange", "Move1.OnRemoved false"));
    EXPECT_THAT(Calls(), ElementsAre("move b finished 0"));
    RunFrames(1);
    EXPECT_TRUE(component->Behaviors().empty());
    EXPECT_EQ(KTBehaviorCache::Instance().Count(BehaviorType::Move), 2);
}

TEST_F(KTObjectComponentTest, ClearAllBehaviorFinishesEachAsClear)
{
    KTObjectComponent* component = MakeComponent();
    CacheTestBehavior(BehaviorType::Move);
    CacheTestBehavior(BehaviorType::Fly);
    component->AddBehavior(BehaviorType::Move, Finish("move"));
    // A behaviour may go without a finish callback; clearing must cope with the null.
    component->AddBehavior(BehaviorType::Fly, nullptr);
    m_behaviorLog.clear();
    component->ClearAllBehavior();
    EXPECT_THAT(m_behaviorLog, ElementsAre("Move1.OnRemoved false", "Fly2.OnRemoved false"));
    EXPECT_THAT(Calls(), ElementsAre("move finished 2"));
    // No frame has run: clearing empties the list and refills the cache within the call.
    EXPECT_TRUE(component->Behaviors().empty());
    EXPECT_EQ(KTBehaviorCache::Instance().Count(BehaviorType::Move), 1);
    EXPECT_EQ(KTBehaviorCache::Instance().Count(BehaviorType::Fly), 1);
}

TEST_F(KTObjectComponentTest, DestructionReleasesEveryReference)
{
    KTObjectComponent* component = MakeComponent();
    CacheTestBehavior(BehaviorType::Move);
    component->AddBehavior(BehaviorType::Move, Finish("move"));
    // The reference numbers and the list pointer are taken now, since the component cannot be
    // asked after its destruction.
    const int objRef = component->GetLuaKTObjectRef();
    const int cb = Ref("rec('timer')");
    // No frame runs in this test, so the timer is still waiting when the object goes.
    component->AddTimer(5.0f, false, cb, KTTimerList::NoRef);
    const KTTimerList* list = component->TimerList();
    EXPECT_EQ(LiveCount(), 1);

    Ostrel::Object::DestroyImmediate(component->GetSceneObject());
    // The object is already destroyed, so the fixture must not keep its pointer.
    m_objects.clear();

    // Destruction ends running behaviours with state 2, like ClearAllBehavior.
    EXPECT_THAT(Calls(), ElementsAre("move finished 2"));
    EXPECT_EQ(LiveCount(), 0);
    EXPECT_TRUE(Released(cb));
    EXPECT_EQ(KTTimerList::RegisteredOwner(list), nullptr);
    LuaDLL::lua_rawgeti(L(), LUA_REGISTRYINDEX, objRef);
    EXPECT_FALSE(LuaDLL::lua_istable(L(), -1));
    LuaDLL::lua_pop(L(), 1);
}

TEST_F(KTObjectComponentTest, ObjectDestroyedByItsTimerSkipsTheRestOfTheFrame)
{
    KTObjectComponent* component = MakeComponent();
    // Holds the origin, so a region step that did run would report region 1.
    component->AddRegion(1, -1.0f, -1.0f, 1.0f, 1.0f);
    // Static because a lambda passed as a C function cannot capture. It is assigned separately, as
    // a static's initialiser runs just once per process.
    static Ostrel::SceneObject* s_target = nullptr;
    s_target = component->GetSceneObject();
    LuaDLL::lua_pushcfunction(L(),
                              [](lua_State*) -> int
                              {
                                  Ostrel::Object::DestroyImmediate(s_target);
                                  return 0;
                              });
    LuaDLL::lua_setglobal(L(), "destroy_obj");
    // The callback destroys the component whose timer list is calling it. It must come due in the
    // first frame, or the region step would run and report.
    component->AddTimer(0.001f, true, Ref("function() destroy_obj() end"), KTTimerList::NoRef);
    // Cleared beforehand, because the object dies inside RunFrames.
    m_objects.clear();
    RunFrames(2);
    // The region step never ran.
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(KTObjectComponentTest, BoundClassReachesTheComponentAndItsLuaObject)
{
    KTObjectComponent* unbound = MakeComponent(false, "Unbound");
    // The literals join without blanks, so a piece ending in a name needs its trailing space.
    // Assigning moveStyle goes through the setter, which is why a call "0 1" is recorded between
    // the two prints.
    Run("G = GameUtil "
        "go = SceneObject.SceneObject('Lua')"
        "c = G.AddKTObjectComponent(obj, go, true)"
        "print(c:GetKTObject() == obj, c.IsHost, c:GetLuaKTObjectRef() >= 0)"
        "c.IsFourfeet = true c.moveStyle = 1 c:AddRegion(4, 0, 0, 1, 1)"
        "print(c.IsFourfeet, c.moveStyle, c.MaxUpAdjustSpeed, c.EnableHudText)");
    LuaStatic::AddSceneObject2Lua(L(), unbound);
    LuaDLL::lua_setglobal(L(), "unbound");
    // Counts the returned values: 0 means that an unbound component returns nothing at all, where
    // a nil would count as 1.
    Run("print(select('#', unbound:GetKTObject()))");
    EXPECT_THAT(Calls(),
                ElementsAre("true\ttrue\ttrue", "OnMoveStyleChange 0 1", "true\t1\t90.0\ttrue", "0"));
    // This object was made from Lua and not by MakeComponent, so the test destroys it itself.
    Run("package.loaded['Ostrel.Object'].DestroyImmediate(go)");
}

} // namespace

namespace
{

TEST_F(KTObjectComponentTest, IdClassesFromLuaReadTheFloatsBits)
{
    // Packing as an integer and unpacking as a double keeps the 64 bits unchanged; the parentheses
    // drop unpack's second result. The class sits in the top byte: 0x80 for the proxy, 0x01 for
    // the NPC, 0 for a player. The float 5.0 has 0x40 there, so it is no player id.
    Run("local function bits(i) return (string.unpack('<d', string.pack('<i8', i))) end "
        "proxy = bits(0x8000000000000007) npc = bits(0x0100000000000001) "
        "print(ID_FILTER.ISMODELPROXYRENDERMODEL(proxy), ID_FILTER.ISPLAYERID(proxy), "
        "ID_FILTER.ISNPCID(npc)) "
        // An integer is first converted to a float: 0 stays all zero bits,
        // 5 becomes 0x4014...
        "print(ID_FILTER.ISPLAYERID(0), ID_FILTER.ISPLAYERID(5), ID_FILTER.ISPLAYERID(5.0)) "
        "print(ID_FILTER.OBJPREFLAG_NPC == 1 << 56, ID_FILTER.OBJPREFLAG_ALL == -(1 << 56))");
    EXPECT_THAT(Calls(), ElementsAre("true\tfalse\ttrue", "true\tfalse\tfalse", "true\ttrue"));
}

} // namespace

namespace
{

class KTObjectComponentThreadTest : public KTObjectComponentTest
{
protected:
    void TearDown() override
    {
        // The worker runs Lua code on the component, so the job goes before the base fixture takes
        // its things down.
        ThreadJobForLua::Destroy();
        KTObjectComponentTest::TearDown();
    }
};

// The worker-thread job reads the cached pose while the main thread keeps
// publishing new ones: every read is one whole pose (k, 2k, 3k) facing
// along one published forward, never parts of two.
TEST_F(KTObjectComponentThreadTest, WorkerJobReadsWholePosesOnly)
{
    KTObjectComponent* component = MakeComponent();
    LuaStatic::AddSceneObject2Lua(L(), component);
    LuaDLL::lua_setglobal(L(), "c");
    Run("ThreadJobForLua.Init(false)");
    RunFrames(1);
    // Exact comparison works because k, 2k and 3k, up to 60000, are whole numbers a float holds
    // exactly. Position and forward come from two calls, so each is checked by itself. The loop
    // tests its limit last, so at least one read happens.
    Run("reads, torn = 0, 0 "
        "function DoThreadJob() "
        "  repeat "
        "    local p = c:GetLocalPosThreadSafe() "
        "    local f = c:GetLocalForwardThreadSafe() "
        "    reads = reads + 1 "
        "    if p.y ~= 2 * p.x or p.z ~= 3 * p.x then torn = torn + 1 end "
        "    if math.abs(f.x) > 1e-4 or math.abs(f.z - 1) > 1e-4 then torn = torn + 1 end "
        "  until ThreadJobForLua.JobTimeLimitReached "
        "end");
    // Published before the job starts, so that the first forward read is already +z.
    component->SetLocalForward({0.0f, 0.0f, 1.0f});
    ThreadJobForLua::SetHasPendingJob();
    ThreadJobForLua::Instance()->StartJob();
    // Without a running job the loop below would overlap with no reader and prove nothing.
    ASSERT_TRUE(ThreadJobForLua::Processing());
    // The main thread makes no Lua call in this loop, as the worker is using Lua meanwhile.
    for (int k = 1; k <= 20000; ++k)
    {
        const auto f = static_cast<float>(k);
        component->SetLocalPos({f, 2.0f * f, 3.0f * f});
        component->SetLocalForward({0.0f, 0.0f, 1.0f});
    }
    // The main thread's read while the job runs is the cache too.
    EXPECT_EQ(component->GetLocalPosThreadSafe(), Ostrel::Vector3(20000.0f, 40000.0f, 60000.0f));
    // Must come before the next Run: only then is Lua free again and are the counters final.
    ThreadJobForLua::WaitForRunningJob();
    EXPECT_FALSE(ThreadJobForLua::Processing());
    Run("print(torn, reads > 0)");
    EXPECT_THAT(Calls(), ElementsAre("0\ttrue"));
}

TEST_F(KTObjectComponentThreadTest, ReadsOutsideAJobAreFresh)
{
    KTObjectComponent* component = MakeComponent();
    // Set on the transform itself, past the component's own setters, so a read of the cached pose
    // would miss it.
    component->GetTransform()->SetLocalPosition({1.0f, 2.0f, 3.0f});
    component->GetTransform()->SetLocalRotation(Ostrel::Quaternion::LookRotation({1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(component->GetLocalPosThreadSafe(), Ostrel::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(component->GetLocalForwardThreadSafe(), Ostrel::Vector3(1.0f, 0.0f, 0.0f));
}

} // namespace
