// Timers of world objects: the timer-only component's two lists, the timer
// part of the world-object component, and removal and reset through either
// component of an object.
#include "host/TimerTestFixture.h"

#include "platform/engine/SceneObject.h"
#include "world/KTObjectComponent.h"
#include "world/KTObjectTimer.h"
#include "world/ObjectTimerAccess.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Keeps every object it makes so that none outlives the test with timers still running.
class ObjectTimersTest : public TimerTestFixture
{
protected:
    void TearDown() override
    {
        // Objects go before the base is torn down, since their timers hold Lua references that
        // have to be released while Lua is still there. A test that destroys an object itself must
        // empty this list, or it would be destroyed twice.
        for (Ostrel::SceneObject* obj : m_objects)
            Ostrel::Object::DestroyImmediate(obj);
        TimerTestFixture::TearDown();
    }

    // The flags choose the timer-only component and the world-object component separately; with
    // both false the object has no timers at all.
    Ostrel::SceneObject* MakeObject(bool withTimer, bool withComponent)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Obj");
        if (withTimer)
            obj->AddComponent<KTObjectTimer>();
        if (withComponent)
            obj->AddComponent<KTObjectComponent>();
        m_objects.push_back(obj);
        return obj;
    }

    std::vector<Ostrel::SceneObject*> m_objects;
};

TEST_F(ObjectTimersTest, TimerComponentMakesEachListOnFirstUseAndTicksBoth)
{
    Ostrel::SceneObject* obj = MakeObject(true, false);
    KTObjectTimer* timer = obj->GetComponent<KTObjectTimer>();
    EXPECT_EQ(timer->TimerList(), nullptr);
    // The fifth argument selects the late list. The delay is far below one frame, so the timer is
    // due in the first frame, and the true after it makes it fire once.
    timer->AddTimer(0.001f, true, Ref("rec('late')"), KTTimerList::NoRef, true, false);
    EXPECT_EQ(timer->TimerList(), nullptr);
    ASSERT_NE(timer->LateTimerList(), nullptr);
    // A list is registered under the object that carries the component, not under the component.
    EXPECT_EQ(KTTimerList::RegisteredOwner(timer->LateTimerList()), obj);
    timer->AddTimer(0.001f, true, Ref("rec('update')"), KTTimerList::NoRef, false, true);
    EXPECT_EQ(KTTimerList::RegisteredOwner(timer->TimerList()), obj);

    // Drops what was logged so far, so the trace holds this one frame.
    m_logs.clear();
    RunFrames(1);
    // The object comes after the entry component in both steps.
    EXPECT_THAT(Trace(), ElementsAre("TickGame", "update nil", "LateTickGame", "late nil"));
    // Both timers fired once and are gone from their lists.
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(ObjectTimersTest, TimerComponentRemovesAndResetsInEitherList)
{
    KTObjectTimer* timer = MakeObject(true, false)->GetComponent<KTObjectTimer>();
    const int late = timer->AddTimer(0.25f, true, Ref("rec('late')"), KTTimerList::NoRef, true, false);
    const int update = timer->AddTimer(0.25f, true, Ref("rec('update')"), KTTimerList::NoRef, false, false);
    // The caller gives just the number; the component finds out which of its two lists holds it.
    timer->RemoveTimer(late);
    EXPECT_EQ(timer->LateTimerList()->Count(), 0);
    EXPECT_EQ(timer->TimerList()->Count(), 1);
    // An unknown number is ignored and leaves the other timer alone.
    timer->RemoveTimer(12345678);
    EXPECT_EQ(LiveCount(), 1);

    RunFrames(1); // the component starts and its first update runs at 0.25 s
    EXPECT_THAT(Fired(), ElementsAre("update nil"));
    (void)update;
}

TEST_F(ObjectTimersTest, DestroyedComponentsClearAndUnregisterTheirLists)
{
    // With both components the object owns three lists: two in the timer component and one in the
    // world-object component.
    Ostrel::SceneObject* obj = MakeObject(true, true);
    KTObjectTimer* timer = obj->GetComponent<KTObjectTimer>();
    KTObjectComponent* component = obj->GetComponent<KTObjectComponent>();
    const int cb = Ref("rec('gone')");
    timer->AddTimer(1.0f, false, cb, KTTimerList::NoRef, false, false);
    timer->AddTimer(1.0f, false, Ref("rec('gone late')"), KTTimerList::NoRef, true, false);
    component->AddTimer(1.0f, false, Ref("rec('gone component')"), KTTimerList::NoRef);
    // Taken before the destruction. Afterwards these pointers serve as keys for the owner lookup
    // and must not be dereferenced, because the lists are gone.
    const KTTimerList* lists[] = {timer->TimerList(), timer->LateTimerList(), component->TimerList()};
    EXPECT_EQ(LiveCount(), 3);

    Ostrel::Object::DestroyImmediate(obj);
    // Already destroyed above, so TearDown must not do it again.
    m_objects.clear();

    EXPECT_EQ(LiveCount(), 0);
    EXPECT_TRUE(Released(cb));
    for (const KTTimerList* list : lists)
        EXPECT_EQ(KTTimerList::RegisteredOwner(list), nullptr);
}

TEST_F(ObjectTimersTest, ObjectDestroyedByItsOwnTimerEndsThePassSoundly)
{
    Ostrel::SceneObject* obj = MakeObject(true, false);
    KTObjectTimer* timer = obj->GetComponent<KTObjectTimer>();
    const int removedCb = Ref("rec('never')");
    // The destroying callback is a host function reached through Lua.
    static Ostrel::SceneObject* s_target = nullptr;
    s_target = obj;
    LuaDLL::lua_pushcfunction(L(),
                              [](lua_State*) -> int
                              {
                                  Ostrel::Object::DestroyImmediate(s_target);
                                  return 0;
                              });
    LuaDLL::lua_setglobal(L(), "destroy_obj");
    // Prints before destroying, which leaves a mark that the callback ran.
    timer->AddTimer(0.001f, true, Ref("function() print('destroying') destroy_obj() end"), KTTimerList::NoRef,
                    false, false);
    // Due in the same pass but placed after the destroying timer. It must not fire once its owner
    // is gone, yet its reference has to be released.
    timer->AddTimer(0.001f, false, removedCb, KTTimerList::NoRef, false, false);
    m_objects.clear();

    // The second frame shows that nothing of the destroyed object is still ticked.
    RunFrames(2);

    EXPECT_THAT(Fired(), ElementsAre("destroying"));
    EXPECT_TRUE(Released(removedCb));
    EXPECT_EQ(LiveCount(), 0);
}

// The library's removal and reset reach the timers of both components; an
// object with neither is the only failure.
TEST_F(ObjectTimersTest, RemovalAndResetActOnBothComponentsOfTheObject)
{
    struct Case
    {
        bool withTimer;
        bool withComponent;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(::testing::Message() << "timer " << c.withTimer << ", component " << c.withComponent);
        Ostrel::SceneObject* obj = MakeObject(c.withTimer, c.withComponent);
        std::vector<int> ids;
        if (c.withTimer)
        {
            // Goes into the late list, so removal and reset are also tried outside the ordinary
            // one.
            const std::optional<int> id = ObjectTimerAccess::AddTimer(*obj, 1.0f, false, Ref("rec('t')"),
                                                                      KTTimerList::NoRef, true, false);
            ASSERT_TRUE(id.has_value());
            ids.push_back(*id);
        }
        else
        {
            // Adding needs the timer-only component; having the world-object component is not
            // enough.
            EXPECT_FALSE(ObjectTimerAccess::AddTimer(*obj, 1.0f, false, 0, KTTimerList::NoRef, false, false));
        }
        if (c.withComponent)
            ids.push_back(obj->GetComponent<KTObjectComponent>()->AddTimer(1.0f, false, Ref("rec('c')"),
                                                                           KTTimerList::NoRef));
        // The result tells whether the object has a component that can hold timers, not whether
        // the number was found.
        const bool found = c.withTimer || c.withComponent;
        for (int id : ids)
            EXPECT_TRUE(ObjectTimerAccess::ResetTimer(*obj, id));
        // A reset keeps the timers, so each one added is still counted.
        EXPECT_EQ(LiveCount(), static_cast<int>(ids.size()));
        for (int id : ids)
            EXPECT_TRUE(ObjectTimerAccess::RemoveTimer(*obj, id));
        EXPECT_EQ(LiveCount(), 0);
        // All timers are removed by now, and the answer is still true when a component exists.
        EXPECT_EQ(ObjectTimerAccess::RemoveTimer(*obj, 1), found);
        EXPECT_EQ(ObjectTimerAccess::ResetTimer(*obj, 1), found);
    }
}

// A frame is 0.25 s. The timer is reset at 0.25 s, so it becomes due at 0.25 + 0.5 = 0.75 s, in
// the third frame.
TEST_F(ObjectTimersTest, ResetThroughTheObjectRearmsFromNow)
{
    Ostrel::SceneObject* obj = MakeObject(true, false);
    const int id =
        *ObjectTimerAccess::AddTimer(*obj, 0.5f, true, Ref("rec('t')"), KTTimerList::NoRef, false, false);
    RunFrames(1);
    ObjectTimerAccess::ResetTimer(*obj, id);
    RunFrames(1);
    // Without the reset it would have fired at 0.5 s, in this second frame.
    EXPECT_THAT(Fired(), IsEmpty());
    RunFrames(1);
    EXPECT_THAT(Fired(), ElementsAre("t nil"));
}

} // namespace
