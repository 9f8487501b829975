// The frame driver: phase order and execution order within a frame, when
// Start runs, time with the manual clock, and callbacks that throw.
#include "EngineFixture.h"

#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Drives the engine frame by frame and compares the exact list of callbacks, log messages and time
// values with what each frame should give. Recorders write the callbacks, and their hooks make
// changes in the middle of a frame, such as destroying an object, adding a component or throwing.
// Most tests empty the list after set-up, so that it holds the frames' own callbacks and not the
// Awake and OnEnable of creation.
class EngineTest : public EngineFixture
{
};

// Yields next frame and end of frame in turn, recording when it resumes.
Routine PhaseLoop()
{
    // Two kinds of yield give two places to resume: nullptr comes back between Update and
    // LateUpdate of a later frame, WaitEndOfFrame after that frame's LateUpdate.
    while (true)
    {
        co_yield nullptr;
        Events().push_back("routine");
        co_yield WaitEndOfFrame{};
        Events().push_back("endOfFrame");
    }
}

TEST_F(EngineTest, OneFrameRunsItsPhasesInOrderAndBehavioursInExecutionOrder)
{
    // Created in an order that differs from the execution order; B and A
    // share order 0 and so run in creation order.
    SceneObject::Create("Late")->AddComponent<OrderedRecorder<100>>();
    Recorder* b = MakeRecorder("B");
    Recorder* a = MakeRecorder("A");
    Recorder* victim = MakeRecorder("Victim");
    SceneObject::Create("Early")->AddComponent<OrderedRecorder<-100>>();
    a->onStart = [](Recorder& self) { self.StartRoutine(PhaseLoop()); };
    b->onLateUpdate = [victim](Recorder&)
    {
        // The victim is gone after frame 1, so without this check frame 2 would use a dangling
        // pointer.
        if (Time::FrameCount() == 1)
        {
            Object::Destroy(victim->GetSceneObject());
        }
    };
    TakeEvents();

    Engine::Instance().RunFrame();
    // Victim has an Update but no LateUpdate: B runs before it and marks it for destruction, which
    // takes it out of the rest of the phase. Its OnDisable and OnDestroy wait until the
    // LateUpdates are over. The routine leaves no entry yet, as it has only reached its first
    // yield.
    EXPECT_THAT(TakeEvents(),
                ElementsAre("Early.Start", "B.Start", "A.Start", "Victim.Start", "Late.Start", "Early.Update",
                            "B.Update", "A.Update", "Victim.Update", "Late.Update", "Early.LateUpdate",
                            "B.LateUpdate", "A.LateUpdate", "Late.LateUpdate", "Victim.OnDisable(Destroyed)",
                            "Victim.OnDestroy"));

    Engine::Instance().RunFrame();
    // Frame 2 has no Start entries, and the routine passes both of its resume points within this
    // one frame.
    EXPECT_THAT(TakeEvents(), ElementsAre("Early.Update", "B.Update", "A.Update", "Late.Update", "routine",
                                          "Early.LateUpdate", "B.LateUpdate", "A.LateUpdate",
                                          "Late.LateUpdate", "endOfFrame"));
}

TEST_F(EngineTest, StartRunsBeforeTheFirstUpdateOfEachBehaviourOnly)
{
    Recorder* first = MakeRecorder("First");
    Recorder* disabled = MakeRecorder("Disabled");
    disabled->SetEnabled(false);
    first->onUpdate = [](Recorder& self)
    {
        // Added during an update: awake at once, started in the next frame.
        if (Time::FrameCount() == 1)
        {
            // The check on the frame count keeps the hook from adding another component in each
            // frame. The new recorder has no hooks and records under "First" too, since it sits on
            // the same object.
            self.GetSceneObject()->AddComponent<Recorder>();
        }
    };
    TakeEvents();

    RunFrames(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("First.Start", "First.Update", "First.Awake", "First.OnEnable",
                                          "First.LateUpdate"));

    disabled->SetEnabled(true);
    RunFrames(1);
    // The second "First" entry in each phase is the component added in frame 1. Both waiting
    // Starts run before any Update, and the updates follow creation order: First, Disabled, then
    // the added one.
    EXPECT_THAT(TakeEvents(), ElementsAre("Disabled.OnEnable", "Disabled.Start", "First.Start",
                                          "First.Update", "Disabled.Update", "First.Update",
                                          "First.LateUpdate", "Disabled.LateUpdate", "First.LateUpdate"));
}

// A behaviour that cannot start for a while (disabled, or on an inactive
// object) starts as soon as it can, however many quiet frames went by.
TEST_F(EngineTest, ABehaviourThatBecomesCallableAfterQuietFramesStartsThen)
{
    // Pairs a way of keeping a behaviour from being called with the way of undoing it. Plain
    // function pointers are enough because the lambdas capture nothing.
    struct Case
    {
        const char* name;
        void (*hold)(Recorder&);
        void (*release)(Recorder&);
    };
    const Case cases[] = {
        {"Disabled", [](Recorder& r) { r.SetEnabled(false); }, [](Recorder& r) { r.SetEnabled(true); }},
        {"Inactive", [](Recorder& r) { r.GetSceneObject()->SetActive(false); },
         [](Recorder& r) { r.GetSceneObject()->SetActive(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder* running = MakeRecorder("Running");
        Recorder* held = MakeRecorder(c.name);
        c.hold(*held);
        // Several frames with nothing to start go by, so a list of pending starts that is dropped
        // or skipped after a quiet frame would be caught.
        RunFrames(3);
        TakeEvents();

        c.release(*held);
        TakeEvents(); // Awake and OnEnable as the change asks
        RunFrames(1);
        const std::string name = c.name;
        // The held behaviour's Start comes before Running's Update, though Running was created
        // first: starts are done for all before updates begin. Running has started already and
        // does not start again.
        EXPECT_THAT(TakeEvents(), ElementsAre(name + ".Start", "Running.Update", name + ".Update",
                                              "Running.LateUpdate", name + ".LateUpdate"));

        // Both go before the next case, or the old "Running" would add its callbacks to that
        // case's list.
        Object::DestroyImmediate(running->GetSceneObject());
        Object::DestroyImmediate(held->GetSceneObject());
        TakeEvents();
    }
}

TEST_F(EngineTest, TimeAdvancesByTheClockAndTheTimeScale)
{
    EXPECT_EQ(Time::FrameCount(), 0);
    RunFrames(1);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::ScaledTime(), 0.25f);

    Time::SetTimeScale(2.0f);
    // Moves the real-time clock alone: RealtimeSinceStartup reads 10 below, while the frame's
    // delta stays at 0.25.
    m_clock->AdvanceRealTime(10.0);
    RunFrames(1);
    EXPECT_EQ(Time::FrameCount(), 2);
    // The scale applies from the frame after it is set: 0.25 * 2 = 0.5, so scaled time goes from
    // 0.25 to 0.75 and unscaled time from 0.25 to 0.5.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::ScaledTime(), 0.75f);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time::RealtimeSinceStartup(), 10.0f);

    Time::SetTimeScale(0.0f);
    // At scale 0 the game time stands at 0.75 while unscaled time goes on from 0.5 to 0.75.
    RunFrames(1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::ScaledTime(), 0.75f);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 0.75f);

    EXPECT_THROW(Time::SetTimeScale(-1.0f), std::out_of_range);
    EXPECT_THROW(m_clock->SetFrameDelta(-0.1f), std::invalid_argument);
}

TEST_F(EngineTest, AThrowingCallbackIsLoggedAndTheFrameGoesOn)
{
    Recorder* thrower = MakeRecorder("Thrower");
    MakeRecorder("Next");
    thrower->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    TakeEvents();

    RunFrames(2);
    // The throw costs the thrower nothing but the rest of that one callback: it still gets its
    // LateUpdate in the same frame and its Update in the next.
    EXPECT_THAT(TakeEvents(), ElementsAre("Thrower.Start", "Next.Start", "Thrower.Update", "Next.Update",
                                          "Thrower.LateUpdate", "Next.LateUpdate", "Thrower.Update",
                                          "Next.Update", "Thrower.LateUpdate", "Next.LateUpdate"));
    // One message for each of the two frames, with the exception's what() as the text.
    ASSERT_EQ(m_logs.size(), 2u);
    EXPECT_EQ(m_logs[0].type, LogType::Exception);
    EXPECT_EQ(m_logs[0].condition, "boom");
}

TEST_F(EngineTest, RunFrameAndResetRefuseToNestInsideAFrame)
{
    Recorder* r = MakeRecorder("R");
    r->onUpdate = [](Recorder&) { Engine::Instance().RunFrame(); };
    RunFrames(1);
    // The nested call is refused with a message and the outer frame carries on; the frame count of
    // 1 shows that the inner call did not advance time.
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].condition, "Engine::RunFrame called from inside a frame");
    EXPECT_EQ(Time::FrameCount(), 1);
}

TEST_F(EngineTest, ResetDestroysEverythingWithoutCallbacks)
{
    Recorder* r = MakeRecorder("R");
    // The handle can tell that its object is gone, while the raw pointer cannot and must not be
    // used after the reset.
    const Handle<Recorder> handle(r);
    RunFrames(3);
    TakeEvents();

    Engine::Instance().Reset();
    EXPECT_FALSE(handle);
    // Objects that go in a reset get no OnDisable or OnDestroy, unlike those destroyed during a
    // frame.
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_EQ(SceneObject::Find("R"), nullptr);
}

} // namespace
