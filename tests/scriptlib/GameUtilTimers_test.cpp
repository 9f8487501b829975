// The timer functions of "GameUtil" over the entry component's lists, driven
// by its frame loop: changes made by callbacks during a pass, once and
// unscaled timers with the manual clock, ids across lists, the late list
// after LateTickGame, argument errors.
#include "host/TimerTestFixture.h"

#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/LuaText.h"
#include "util/TaskQueue.h"
#include "world/KTObjectComponent.h"
#include "world/KTObjectTimer.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{

// Adds timers from Lua chunks, steps the frame loop by hand, and compares the names the callbacks
// logged, in firing order, with what is left in the lists. Reading Fired() starts its record anew,
// so each check covers just the frames since the last one. The global functions work on the entry
// component's update and late lists, the object functions on lists held by a scene object's
// components. The base SetUp has to run first, since registering needs its Lua state, and the
// chunks reach the library through the short global G.
class GameUtilTimersTest : public TimerTestFixture
{
protected:
    void SetUp() override
    {
        TimerTestFixture::SetUp();
        LuaProtectedCall(L(), 0, 0,
                         [](lua_State* L)
                         {
                             GameLuaInterface::Register(L);
                             return 0;
                         });
        Run("G = GameUtil");
    }

    // The error text of a chunk that must fail.
    static std::string Error(const std::string& chunk) { return LuaError(L(), chunk); }
};

TEST_F(GameUtilTimersTest, RemovalByACallbackSkipsTheLaterTimerOnly)
{
    // All three are due in every pass because their interval is 0. A runs first and removes B,
    // which the same pass has not reached yet, so B must be skipped without C being lost.
    Run("a = G.AddGlobalTimer(0, false, function() print('A') G.RemoveGlobalTimer(b) end)"
        "b = G.AddGlobalTimer(0, false, rec('B'))"
        "c = G.AddGlobalTimer(0, false, rec('C'))");
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("A", "C nil"));
    EXPECT_EQ(LiveCount(), 2);
    // A now removes an id that is already gone, which must change nothing.
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("A", "C nil"));
}

TEST_F(GameUtilTimersTest, TimerAddedByACallbackJoinsAtTheEndOfThePass)
{
    Run("G.AddGlobalTimer(0, true, function()"
        "  G.AddGlobalTimer(0.001, true, rec('new'))"
        "  print('count in pass ' .. G.GetTotalTimerCount())"
        "end)");
    // The new timer's 0.001 s would be over by any later frame, so its absence here shows that a
    // pass does not run what was added during it.
    RunFrames(1);
    // The firing one-shot still counts, the new one not yet.
    EXPECT_THAT(Fired(), ElementsAre("count in pass " + std::to_string(m_baseCount + 1)));
    // One timer is left: the one-shot has gone and the new one has joined.
    EXPECT_EQ(LiveCount(), 1);
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("new nil"));
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(GameUtilTimersTest, TimerAddedAndRemovedInOnePassNeverFires)
{
    // At the time of the removal the new timer has not joined the list yet, so removal has to find
    // it among the waiting ones too. It repeats, so the three frames would show it if it had
    // survived.
    Run("G.AddGlobalTimer(0, true, function()"
        "  local id = G.AddGlobalTimer(0.001, false, rec('never'))"
        "  G.RemoveGlobalTimer(id)"
        "end)");
    RunFrames(3);
    EXPECT_THAT(Fired(), IsEmpty());
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(GameUtilTimersTest, OneShotRemovingItselfFiresOnce)
{
    // The callback removes a timer that is to be dropped after firing anyway; the two removals
    // together must still count as one. The trailing 7 is the parameter handed to the callback.
    Run("self_id = G.AddGlobalTimer(0, true, function(p) print('self ' .. p) G.RemoveGlobalTimer(self_id) "
        "end, 7)");
    RunFrames(3);
    EXPECT_THAT(Fired(), ElementsAre("self 7"));
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(GameUtilTimersTest, ResetByACallbackDecidesForTheTimersStillToCome)
{
    // Frames are 0.25 s: both are due in the next pass, but the first
    // re-arms the second before the pass comes to it.
    Run("G.AddGlobalTimer(0.25, true, function() print('first') G.ResetGlobalTimer(t) end)"
        "t = G.AddGlobalTimer(0.25, false, rec('reset'))");
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("first"));
    // The reset at 0.25 s moved the second timer's due time to 0.5 s, which is this frame.
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("reset nil"));
}

TEST_F(GameUtilTimersTest, OnceAndRepeatingTimersOnTheirClocks)
{
    // With frames of 0.25 s, all three come due in the second frame and fire in the order they
    // were added.
    Run("G.AddGlobalTimer(0.5, true, rec('once'))"
        "G.AddGlobalTimer(0.5, false, rec('repeat'))"
        "G.AddUnscaledGlobalTimer(0.5, false, rec('unscaled'))");
    RunFrames(1);
    EXPECT_THAT(Fired(), IsEmpty());
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("once nil", "repeat nil", "unscaled nil"));

    // Scaled time stops here, so the repeating timer no longer comes due, while the unscaled one
    // still fires every second frame.
    Ostrel::Time::SetTimeScale(0.0f);
    RunFrames(2);
    EXPECT_THAT(Fired(), ElementsAre("unscaled nil"));
    RunFrames(2);
    EXPECT_THAT(Fired(), ElementsAre("unscaled nil"));
    // The repeating and the unscaled timer remain; the one-shot left after it fired.
    EXPECT_EQ(LiveCount(), 2);
}

TEST_F(GameUtilTimersTest, ResetOfAnUnscaledTimerWhileTimeStands)
{
    Ostrel::Time::SetTimeScale(0.0f);
    Run("u = G.AddUnscaledGlobalTimer(0.5, true, rec('unscaled'))");
    RunFrames(1);
    // Comes 0.25 s into the wait and moves the due time from 0.5 s to 0.75 s of unscaled time,
    // hence nothing in the second frame and the firing in the third.
    Run("G.ResetGlobalTimer(u)");
    RunFrames(1);
    EXPECT_THAT(Fired(), IsEmpty());
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("unscaled nil"));
}

TEST_F(GameUtilTimersTest, RepeatingTimerAfterAStallFiresOnceAndRearmsFromThePass)
{
    Run("G.AddGlobalTimer(1, false, rec('tick'))");
    // One frame covers five intervals, yet the callback runs once. The next due time is counted
    // from this pass, 5 + 1 = 6 s, so the frame at 5.5 s stays quiet and the one at 6 s fires.
    // Counting from the missed due time would fire again at once.
    m_clock->SetFrameDelta(5.0f);
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("tick nil"));
    m_clock->SetFrameDelta(0.5f);
    RunFrames(1);
    EXPECT_THAT(Fired(), IsEmpty());
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("tick nil"));
}

TEST_F(GameUtilTimersTest, LateListFiresAfterLateTickGame)
{
    Run("G.AddGlobalLateTimer(0, true, rec('late'))"
        "G.AddUnScaledGlobalLateTimer(0, true, rec('unscaled late'))"
        "G.AddGlobalTimer(0, true, rec('update'))");
    m_logs.clear();
    RunFrames(1);
    // The update timer was added last but fires first, because each list has its own place in the
    // frame. The late timers follow in the order they were added, the scaled and the unscaled one
    // sharing a list.
    EXPECT_THAT(Trace(),
                ElementsAre("update nil", "TickGame", "LateTickGame", "late nil", "unscaled late nil"));
}

TEST_F(GameUtilTimersTest, IdsCountAcrossListsAndGlobalRemovalFindsEitherEntryList)
{
    // One counter serves all lists, so an id names at most one timer and RemoveGlobalTimer can
    // look in both entry lists without being told which.
    Run("ids = { G.AddGlobalTimer(1, false, rec('u')), G.AddGlobalLateTimer(1, false, rec('l')),"
        "        G.AddUnscaledGlobalTimer(1, false, rec('uu')) }"
        "for i = 2, #ids do assert(ids[i] == ids[i - 1] + 1, 'ids ' .. ids[i - 1] .. ' ' .. ids[i]) end");
    KTTimerList objectList;
    // This list is not one of the entry component's, so removing its id through the global
    // function must leave it alone.
    const int objectId = objectList.AddTimer(1.0f, false, Ref("rec('obj')"), KTTimerList::NoRef, false);
    // Only ids[2], the late timer, is really removed. The foreign id, the text and nil are
    // accepted without an error and remove nothing.
    Run("G.RemoveGlobalTimer(ids[2]) G.RemoveGlobalTimer(" + std::to_string(objectId) +
        ") G.RemoveGlobalTimer('x') G.RemoveGlobalTimer(nil)");
    EXPECT_EQ(EntryPointTimers::LateList().Count(), 0);
    EXPECT_EQ(EntryPointTimers::UpdateList().Count(), 2);
    EXPECT_EQ(objectList.Count(), 1);
    objectList.Clear();
}

TEST_F(GameUtilTimersTest, FailingCallbackIsLoggedAndThePassGoesOn)
{
    Run("G.AddGlobalTimer(0, true, function() error('boom') end)"
        "G.AddGlobalTimer(0, true, rec('after'))");
    RunFrames(1);
    const std::vector<std::string> errors = Messages(Ostrel::LogType::Error);
    EXPECT_THAT(Fired(), ElementsAre("after nil"));
    // An assertion that ends the test, because the checks below index the first message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("LuaError: "));
    EXPECT_THAT(errors[0], HasSubstr("boom"));
    EXPECT_THAT(errors[0], HasSubstr("callback: "));
    // The failed one-shot is dropped like one that succeeded, so it does not fail again in each
    // frame.
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(GameUtilTimersTest, ArgumentErrorsAddNothing)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Each row breaks a different argument, or leaves it out, on a different add function.
    for (const Case c : {Case{"G.AddGlobalTimer('x', true, print)", "number expected, got string"},
                         Case{"G.AddGlobalLateTimer(1, true, 5)", "function expected, got number"},
                         Case{"G.AddUnscaledGlobalTimer(1, true)", "function expected, got no value"},
                         Case{"G.AddUnScaledGlobalLateTimer()", "number expected, got no value"}})
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
    // The arguments are checked before anything goes into a list, so a refused call leaves no
    // timer behind.
    EXPECT_EQ(LiveCount(), 0);
}

// Timers of scene objects: added on the timer component, removed and reset
// through the library whichever timer component of the object holds them.
class GameUtilObjectTimersTest : public GameUtilTimersTest
{
protected:
    void SetUp() override
    {
        GameUtilTimersTest::SetUp();
        // The least of the bound classes that hands scene objects to Lua.
        LuaProtectedCall(L(), 0, 0,
                         [](lua_State* L)
                         {
                             LuaStatic::MakeObjectReferenceTable(L);
                             LuaDLL::lua_newtable(L);
                             // An empty table is enough, since the chunks only pass the objects on
                             // and call no methods on them.
                             LuaStatic::RegisterUserdataMetatable(L, TypeOf<Ostrel::SceneObject>());
                             return 0;
                         });
    }

    void TearDown() override
    {
        // The objects go before the base fixture does, because their timer lists may still hold
        // callbacks from its Lua state.
        for (Ostrel::SceneObject* obj : m_objects)
            Ostrel::Object::DestroyImmediate(obj);
        GameUtilTimersTest::TearDown();
    }

    // A scene object as the Lua global name.
    Ostrel::SceneObject* MakeObject(const std::string& name, bool withTimer, bool withComponent)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
        if (withTimer)
            obj->AddComponent<KTObjectTimer>();
        if (withComponent)
            obj->AddComponent<KTObjectComponent>();
        // Kept so that TearDown can destroy it; the callers never do so themselves.
        m_objects.push_back(obj);
        LuaProtectedCall(L(), 0, 0,
                         [obj, &name](lua_State* L)
                         {
                             LuaStatic::AddSceneObject2Lua(L, obj);
                             // Takes the object off the stack again, so the call leaves nothing
                             // behind and returns 0 results.
                             LuaDLL::lua_setglobal(L, name.c_str());
                             return 0;
                         });
        return obj;
    }

    std::vector<Ostrel::SceneObject*> m_objects;
};

TEST_F(GameUtilObjectTimersTest, AddTimerUsesTheTimerComponentsLists)
{
    KTObjectTimer* timer = MakeObject("obj", true, false)->GetComponent<KTObjectTimer>();
    // After the callback come its parameter, the flag for the late list and the flag for unscaled
    // time. The first and third timer therefore share the update list and the second is alone on
    // the late one.
    Run("G.AddTimer(obj, 1, true, rec('update'))"
        "G.AddTimer(obj, 1, false, rec('late'), 'p', true)"
        "G.AddTimer(obj, 1, false, rec('unscaled'), nil, false, true)");
    ASSERT_NE(timer->TimerList(), nullptr);
    ASSERT_NE(timer->LateTimerList(), nullptr);
    EXPECT_EQ(timer->TimerList()->Count(), 2);
    EXPECT_EQ(timer->LateTimerList()->Count(), 1);
    // Four frames of 0.25 s make every timer due in the last one. The late timer was added second
    // but fires last, after the whole update list.
    RunFrames(4);
    EXPECT_THAT(Fired(), ElementsAre("update nil", "unscaled nil", "late p"));
}

// The library's removal and reset reach timers added through it (on the
// timer component) as well as those of the world-object component.
TEST_F(GameUtilObjectTimersTest, RemoveAndResetReachEitherComponent)
{
    MakeObject("t", true, false);
    KTObjectComponent* component = MakeObject("c", false, true)->GetComponent<KTObjectComponent>();
    // Added directly on the component, not through the library, so that the chunk below has to
    // find a timer it did not add.
    component->AddTimer(0.25f, true, Ref("rec('component')"), KTTimerList::NoRef);
    const int removed = component->AddTimer(0.25f, true, Ref("rec('removed')"), KTTimerList::NoRef);
    // Works on both lists of the timer component and on the world-object component. Id 0 belongs
    // to none of the timers, so resetting or removing it changes nothing.
    Run("tid = G.AddTimer(t, 0.25, true, rec('t'))"
        "G.AddTimer(t, 0.25, true, rec('kept'), nil, true)"
        "late = G.AddTimer(t, 0.25, true, rec('late removed'), nil, true)"
        "G.ResetTimer(t, tid) G.RemoveTimer(t, tid) G.RemoveTimer(t, late)"
        "G.RemoveTimer(c, " +
        std::to_string(removed) + ") G.ResetTimer(c, 0) G.RemoveTimer(t, 0)");
    // Five timers were added and three removed: "t", "late removed" and "removed".
    EXPECT_EQ(LiveCount(), 2);
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("component nil", "kept nil"));
}

TEST_F(GameUtilObjectTimersTest, ObjectsWithoutTimerComponentsAreErrors)
{
    MakeObject("bare", false, false);
    MakeObject("onlycomponent", false, true);
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Adding needs a KTObjectTimer, so an object with only the other component is refused, while
    // removal and reset fail only when it has neither. A value that is no scene object fails in
    // all three functions, with a type message from AddTimer and RemoveTimer.
    for (const Case c :
         {Case{"G.AddTimer(bare, 1, true, print)", "barehas no KTObjectTimer"},
          Case{"G.AddTimer(onlycomponent, 1, true, print)", "onlycomponenthas no KTObjectTimer"},
          Case{"G.RemoveTimer(bare, 1)", "param 1 has no KTObjectComponent"},
          Case{"G.ResetTimer(bare, 1)", "Lua traceback:"}, Case{"G.ResetTimer(5, 1)", "Lua traceback:"},
          Case{"G.AddTimer(5, 1, true, print)", "(Ostrel.SceneObject expected, got"},
          Case{"G.RemoveTimer('x', 1)", "(Ostrel.SceneObject expected, got"}})
    {
        const std::string error = Error(c.call);
        EXPECT_THAT(error, HasSubstr(c.error)) << c.call;
    }
    EXPECT_THAT(Error("G.AddTimer(bare, 1, true, print)"), HasSubstr("stack traceback:"));
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(GameUtilObjectTimersTest, AddTimerWithoutCallbackFailsAndAddsNothing)
{
    MakeObject("obj", true, false);
    // A parameter does not make up for the nil callback, and leaving the callback out altogether
    // gives the same error.
    EXPECT_THAT(Error("G.AddTimer(obj, 1, true, nil, {})"), HasSubstr("AddTimer, cb is wrong"));
    EXPECT_THAT(Error("G.AddTimer(obj, 1, true)"), HasSubstr("AddTimer, cb is wrong"));
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(GameUtilTimersTest, DebugInfoListsLiveOwnersAndDuplicatedCallbacks)
{
    // The line breaks matter: the report names callbacks through this global function, which uses
    // the line of their definition, so shared becomes fn@2 and other fn@3.
    Run("function FormatFunctionInfo(f) return 'fn@' .. debug.getinfo(f, 'S').linedefined end\n"
        "shared = function() end\n"
        "other = function() end\n"
        "a = G.AddGlobalTimer(1, false, shared) G.AddGlobalLateTimer(2, true, shared)\n"
        "G.AddGlobalTimer(1, false, other)");
    // A list whose owner is destroyed while it is still registered. Its timer uses the same
    // callback as one on the entry list, so counting it would add a line for fn@3 to the
    // duplicates.
    KTTimerList orphan;
    orphan.AddTimer(1.0f, false, Ref("other"), KTTimerList::NoRef, false);
    Ostrel::SceneObject* gone = Ostrel::SceneObject::Create("Gone");
    KTTimerList::RegisterTimerList(&orphan, gone);
    Ostrel::Object::DestroyImmediate(gone);

    Run("info = G.GetAllTimerDebugInfo()");
    const std::string info = Eval("info");
    const std::string id = Eval("a");
    EXPECT_THAT(info, HasSubstr("Entry: \n  id: " + id + ", ttl: 1, end_time: "));
    EXPECT_THAT(info, HasSubstr(", once: False, cb: fn@2\n"));
    EXPECT_THAT(info, HasSubstr(", once: True, cb: fn@2\n"));
    EXPECT_THAT(info, HasSubstr(", once: False, cb: fn@3\n"));
    // Matching the end of the text proves that fn@2 is the only duplicate, counted once on the
    // update list and once on the late list.
    EXPECT_THAT(
        info, ::testing::EndsWith("------------------------------\n-- duplicated callbacks: \n  fn@2 = 2\n"));
    EXPECT_THAT(info, ::testing::Not(HasSubstr("Gone")));
    // The registry still points to this local list, so it has to be taken out before the list goes
    // out of scope.
    KTTimerList::UnregisterTimerList(&orphan);
    orphan.Clear();
}

TEST_F(GameUtilTimersTest, RegisteringTwiceKeepsOneTableAndItsOtherFields)
{
    // A field the library does not know marks the table; it and the alias G survive only if the
    // second registration fills the existing table instead of making a new one.
    Run("G.extra = 1");
    LuaProtectedCall(L(), 0, 0,
                     [](lua_State* L)
                     {
                         GameLuaInterface::Register(L);
                         return 0;
                     });
    Run("assert(GameUtil == G and G.extra == 1)");
    for (const char* name : {"SetLoadTimeLimit", "AddGlobalTimer", "AddUnscaledGlobalTimer",
                             "AddUnScaledGlobalLateTimer", "AddGlobalLateTimer", "RemoveGlobalTimer",
                             "ResetGlobalTimer", "GetTotalTimerCount", "GetAllTimerDebugInfo"})
    {
        Run(std::string("assert(type(G.") + name + ") == 'function', '" + name + "')");
        // Registering again must not append the functions to the shared list a second time, so
        // each name has to occur exactly once.
        EXPECT_EQ(std::count_if(GameLuaInterface::Lua_funcs().begin(), GameLuaInterface::Lua_funcs().end(),
                                [name](const LuaL_Reg& reg) { return reg.name == name; }),
                  1)
            << name;
    }
}

TEST_F(GameUtilTimersTest, SetLoadTimeLimitSetsTheTaskQueueBudget)
{
    Run("G.SetLoadTimeLimit(0.125)");
    // 0.125 is exact as a float, so the value can be compared without a tolerance.
    EXPECT_EQ(TaskQueue::Instance().TaskTimeLimit(), 0.125f);
    // Text that is no number sets the limit to 0 rather than keeping the earlier one.
    Run("G.SetLoadTimeLimit('no number')");
    EXPECT_EQ(TaskQueue::Instance().TaskTimeLimit(), 0.0f);
}

} // namespace
