// The timer list on its own: stored values, ids and counts, failures, the
// release of the registry references, and a list cleared by its own callback.
#include "TimerTestFixture.h"

#include "luabridge/LuaCFunction.h"

#include <gmock/gmock.h>

#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

class KTTimerListTest : public TimerTestFixture
{
protected:
    // The list the Lua global clear_list() clears.
    static inline KTTimerList* s_listToClear = nullptr;

    // Lua calls a plain function that knows nothing of the fixture, so the list comes from
    // s_listToClear, which the test must set before any script calls clear_list(). Returning 0
    // tells Lua that there are no results.
    static int ClearListBody(lua_State*)
    {
        s_listToClear->Clear();
        return 0;
    }

    void SetUp() override
    {
        TimerTestFixture::SetUp();
        // Needs the Lua state that L() returns, so the base set-up has to run first.
        LuaDLL::lua_pushcfunction(L(), LuaCFunction<&ClearListBody>);
        LuaDLL::lua_setglobal(L(), "clear_list");
    }

    void TearDown() override
    {
        // The list is emptied before the base tear-down, while there is still a Lua state in which
        // to release the references.
        m_list.Clear();
        TimerTestFixture::TearDown();
    }

    KTTimerList m_list;
};

TEST_F(KTTimerListTest, TtlIsRaisedToOneMillisecond)
{
    struct Case
    {
        float ttl;
        float stored;
    };
    for (const Case c :
         {Case{0.0f, 0.001f}, Case{-1.0f, 0.001f}, Case{0.0005f, 0.001f}, Case{0.002f, 0.002f}})
    {
        const int id = m_list.AddTimer(c.ttl, false, Ref("rec('t')"), KTTimerList::NoRef, false);
        KTTimerList::Timer tm;
        ASSERT_GE(m_list.InnerFindTimer(id, tm), 0);
        EXPECT_EQ(tm.ttl, c.stored) << c.ttl;
        // The end time is counted from the raised value, so a timer given 0 or a negative time
        // also ends one millisecond after the current time.
        EXPECT_EQ(tm.end_time, c.stored + EntryPoint::CurTime()) << c.ttl;
    }
}

TEST_F(KTTimerListTest, IdsCountAcrossListsAndFindCopiesOrZeroes)
{
    // A second list takes the id between two timers of the first, which shows that ids come from
    // one counter. LiveCount() likewise counts over both lists: three here, and two after `other`
    // is cleared.
    KTTimerList other;
    const int a = m_list.AddTimer(1.0f, true, Ref("rec('a')"), KTTimerList::NoRef, false);
    const int b = other.AddTimer(1.0f, false, Ref("rec('b')"), KTTimerList::NoRef, true);
    const int c = m_list.AddTimer(2.0f, false, Ref("rec('c')"), KTTimerList::NoRef, false);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(LiveCount(), 3);

    KTTimerList::Timer tm;
    // The result is the position in the list, not the id, so the second timer is at 1.
    EXPECT_EQ(m_list.InnerFindTimer(c, tm), 1);
    EXPECT_EQ(tm.id, c);
    EXPECT_EQ(tm.ttl, 2.0f);
    EXPECT_FALSE(tm.bOnce);
    // The id exists, but in the other list. The search fails with -1 and overwrites `tm`, which
    // still held the values of timer c, with zeros.
    EXPECT_EQ(m_list.InnerFindTimer(b, tm), -1);
    EXPECT_EQ(tm.id, 0);
    EXPECT_EQ(tm.callback, 0);
    EXPECT_EQ(tm.end_time, 0.0f);

    other.Clear();
    EXPECT_EQ(LiveCount(), 2);
}

TEST_F(KTTimerListTest, NegativeCallbackFailsAndUsesNoId)
{
    const int before = m_list.AddTimer(1.0f, true, Ref("rec('a')"), KTTimerList::NoRef, false);
    // EXPECT_THROW checks just the exception's type, so the inner handler compares the text and
    // throws it on.
    EXPECT_THROW(
        {
            try
            {
                m_list.AddTimer(1.0f, true, -1, KTTimerList::NoRef, false);
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_STREQ(e.what(), "AddTimer, cb is wrong");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_EQ(m_list.Count(), 1);
    EXPECT_EQ(LiveCount(), 1);
    // The rejected call took no id: the next timer follows directly on the one made before it.
    EXPECT_EQ(m_list.AddTimer(1.0f, true, Ref("rec('b')"), KTTimerList::NoRef, false), before + 1);
}

TEST_F(KTTimerListTest, ReferencesAreReleasedOnceWhenTimersLeave)
{
    const int onceCb = Ref("rec('once')");
    const int removedCb = Ref("rec('removed')");
    const int clearedCb = Ref("rec('cleared')");
    m_list.AddTimer(0.001f, true, onceCb, Ref("{}"), false);
    const int removed = m_list.AddTimer(5.0f, false, removedCb, KTTimerList::NoRef, false);
    m_list.AddTimer(5.0f, false, clearedCb, KTTimerList::NoRef, false);
    // Lets time pass so that the one-millisecond timer is due, while the two 5 s timers are not.
    RunFrames(1);
    m_list.Tick();
    m_list.RemoveTimer(removed);
    // Removing the same id again must do nothing, and above all must not release its callback a
    // second time.
    m_list.RemoveTimer(removed);
    EXPECT_THAT(Fired(), ElementsAre(::testing::StartsWith("once table:")));
    EXPECT_TRUE(Released(onceCb));
    EXPECT_TRUE(Released(removedCb));
    EXPECT_FALSE(Released(clearedCb));
    m_list.Clear();
    EXPECT_TRUE(Released(clearedCb));
    EXPECT_EQ(LiveCount(), 0);

    // A double release would hand out one slot twice.
    EXPECT_NE(Ref("rec('x')"), Ref("rec('y')"));
    EXPECT_NE(Ref("rec('x')"), Ref("rec('y')"));
}

TEST_F(KTTimerListTest, ClearWithoutLuaStateOnlyEmptiesTheList)
{
    m_list.AddTimer(1.0f, false, Ref("rec('a')"), KTTimerList::NoRef, false);
    m_list.AddTimer(1.0f, false, Ref("rec('b')"), KTTimerList::NoRef, false);
    EntryPointTimers::Clear();
    wLua::L->ClearHLFuncs();
    // From here there is no Lua state to release references in. Clear() must still empty the list
    // and lower the live count, and TearDown() later clears the list once more.
    wLua::L.reset();
    m_list.Clear();
    EXPECT_EQ(m_list.Count(), 0);
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(KTTimerListTest, ListClearedByItsOwnCallbackEndsThePassSoundly)
{
    s_listToClear = &m_list;
    // All three timers are due in the same pass, and this one, added first, empties the list while
    // Tick() is still going through it.
    const int onceCb = Ref("function() print('first') clear_list() end");
    m_list.AddTimer(0.001f, true, onceCb, KTTimerList::NoRef, false);
    const int laterCb = Ref("rec('later')");
    m_list.AddTimer(0.001f, false, laterCb, KTTimerList::NoRef, false);
    m_list.AddTimer(0.001f, false, Ref("rec('added')"), KTTimerList::NoRef, false);
    RunFrames(1);
    // Drops earlier messages, so that Fired() shows just what the pass prints.
    m_logs.clear();

    m_list.Tick();

    // The two timers behind it were due as well, but must not fire once the list is cleared.
    EXPECT_THAT(Fired(), ElementsAre("first"));
    EXPECT_TRUE(Released(onceCb));
    EXPECT_TRUE(Released(laterCb));
    EXPECT_EQ(m_list.Count(), 0);
    EXPECT_EQ(LiveCount(), 0);
    // The one-shot timer leaves the list through Clear() while its own callback runs. If the pass
    // released it again afterwards, these two calls could get the same slot.
    EXPECT_NE(Ref("rec('x')"), Ref("rec('y')"));

    // A further frame and pass show that no timer outlived the clearing.
    RunFrames(1);
    m_list.Tick();
    EXPECT_THAT(Fired(), IsEmpty());
}

} // namespace
