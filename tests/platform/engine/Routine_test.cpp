// Routines: the first step at once, nested routines, every wait kind with
// game, unscaled and real time apart, stopping (also from inside), and what
// deactivation, disabling and destruction do to them.
#include "EngineFixture.h"

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"

#include <gmock/gmock.h>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// A behaviour with no callbacks of its own, to run routines on.
class Host : public Behaviour
{
};

class RoutineTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the host is created in an engine the fixture has already
        // prepared.
        EngineFixture::SetUp();
        m_host = SceneObject::Create("Host")->AddComponent<Host>();
    }

    // Belongs to its scene object, not to the fixture; a test that destroys it must not use it
    // afterwards.
    Host* m_host = nullptr;
};

void Mark(const std::string& what)
{
    // Writes to the same list as the Recorder callbacks, so one ElementsAre can check the order of
    // both. The suffix is the frame count: "step1@0" means before the first frame ran.
    Events().push_back(what + "@" + std::to_string(Time::FrameCount()));
}

// Sets *flag when the coroutine frame holding it is destroyed.
struct FrameTracker
{
    // Not owned: the bool must outlive the coroutine frame, because the destructor writes through
    // this pointer.
    bool* destroyed;
    ~FrameTracker() { *destroyed = true; }
};

Routine TwoSteps()
{
    Mark("step1");
    co_yield nullptr;
    Mark("step2");
}

TEST_F(RoutineTest, TheFirstStepRunsInsideStartRoutine)
{
    const RoutineHandle handle = m_host->StartRoutine(TwoSteps());
    // Logged at frame 0, before RunFrames, so StartRoutine itself ran the body up to its first
    // yield.
    EXPECT_THAT(TakeEvents(), ElementsAre("step1@0"));
    EXPECT_TRUE(handle.IsRunning());
    RunFrames(2);
    EXPECT_THAT(TakeEvents(), ElementsAre("step2@1"));
    EXPECT_FALSE(handle.IsRunning());
}

Routine Inner()
{
    Mark("inner1");
    co_yield nullptr;
    Mark("inner2");
    co_yield WaitSeconds{0.5f};
    Mark("inner3");
}

Routine Outer()
{
    Mark("outer1");
    // Yielding a routine starts it on the spot, so inner1 is logged in the same frame as outer1.
    // No frame is lost on the way back either: outer2 shares frame 3 with inner3.
    co_yield Inner();
    Mark("outer2"); // straight after the inner routine ends
    co_yield nullptr;
    Mark("outer3");
}

TEST_F(RoutineTest, ANestedRoutineRunsToItsEndWithItsYieldsAsTheCallersOwn)
{
    m_host->StartRoutine(Outer());
    EXPECT_THAT(TakeEvents(), ElementsAre("outer1@0", "inner1@0"));
    RunFrames(5);
    // inner2 at 0.25 s waits until 0.75 s, which is frame 3.
    EXPECT_THAT(TakeEvents(), ElementsAre("inner2@1", "inner3@3", "outer2@3", "outer3@4"));
}

// The wait is taken by value so that it lives in the coroutine frame; it is then moved into the
// yield.
Routine WaitThenMark(YieldValue wait)
{
    co_yield std::move(wait);
    Mark("resumed");
}

struct WaitCase
{
    // Becomes the last part of the test's name, so it must be unique and use only characters that
    // GoogleTest accepts there.
    const char* name;
    // A factory, not a stored value, so that a fresh wait is built when the test runs.
    std::function<YieldValue()> wait;
    float timeScale;
    double realSecondsPerFrame;
    const char* expected; // "resumed@N", or "" for not within 20 frames
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase>
{
};

// Frames are 0.25 s unscaled throughout; game time and real time are set
// apart by the time scale and the real seconds added before each frame.
const WaitCase kWaitCases[] = {
    {"NextFrame", [] { return YieldValue(NextFrame{}); }, 1.0f, 0.0, "resumed@1"},
    {"OpaqueValueActsAsNextFrame", [] { return YieldValue(OpaqueYield(3.5f)); }, 1.0f, 0.0, "resumed@1"},
    {"GameSecondsAtHalfSpeed", [] { return YieldValue(WaitSeconds{1.0f}); }, 0.5f, 10.0, "resumed@8"},
    {"GameSecondsAtDoubleSpeed", [] { return YieldValue(WaitSeconds{1.0f}); }, 2.0f, 0.0, "resumed@2"},
    {"GameSecondsWhileTimeStands", [] { return YieldValue(WaitSeconds{1.0f}); }, 0.0f, 10.0, ""},
    {"RealSecondsWhileGameTimeStands", [] { return YieldValue(WaitRealSeconds{1.0f}); }, 0.0f, 0.25,
     "resumed@4"},
    {"RealSecondsIgnoreUnscaledTime", [] { return YieldValue(WaitRealSeconds{1.0f}); }, 1.0f, 0.0, ""},
};

TEST_P(RoutineWaitTest, ResumesInTheFrameItsWaitEnds)
{
    const WaitCase& c = GetParam();
    Time::SetTimeScale(c.timeScale);
    // Started at frame 0, before any real time is added, so the first pass of the loop is frame 1.
    m_host->StartRoutine(WaitThenMark(c.wait()));
    // At half speed a frame gives 0.25 x 0.5 = 0.125 s of game time, so 1 s ends in frame 8
    // despite 10 real seconds a frame. At double speed it gives 0.5 s and ends in frame 2. Twenty
    // frames are 5 unscaled seconds, well past the wait in the cases that must not resume.
    for (int i = 0; i < 20; ++i)
    {
        m_clock->AdvanceRealTime(c.realSecondsPerFrame);
        Engine::Instance().RunFrame();
    }
    // The empty text needs its own branch: ElementsAre("") would ask for one event with no text,
    // not for no events.
    if (*c.expected == '\0')
    {
        EXPECT_THAT(TakeEvents(), IsEmpty());
    }
    else
    {
        EXPECT_THAT(TakeEvents(), ElementsAre(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, RoutineWaitTest, ::testing::ValuesIn(kWaitCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

Routine EndOfFrameTwice()
{
    co_yield WaitEndOfFrame{};
    Mark("eof1");
    co_yield WaitEndOfFrame{}; // from inside the phase: the next frame's
    Mark("eof2");
}

TEST_F(RoutineTest, EndOfFrameWaitsResumeAfterTheLateUpdates)
{
    Recorder* r = MakeRecorder("R");
    r->onUpdate = [](Recorder& self)
    {
        // Without this check each Update would start another routine. Starting in the Update of
        // frame 1 lets the first wait end in that same frame, after its LateUpdate.
        if (Time::FrameCount() == 1)
        {
            self.StartRoutine(EndOfFrameTwice());
        }
    };
    RunFrames(3);
    EXPECT_THAT(TakeEvents(),
                ElementsAre("R.Awake", "R.OnEnable", "R.Start", "R.Update", "R.LateUpdate", "eof1@1",
                            "R.Update", "R.LateUpdate", "eof2@2", "R.Update", "R.LateUpdate"));
}

// The shared pointer is held by value, so the operation stays alive for as long as the coroutine
// frame does.
Routine WaitForOperation(std::shared_ptr<AsyncOperation> op)
{
    co_yield op;
    Mark("done");
}

TEST_F(RoutineTest, AnAsyncOperationHoldsTheRoutineUntilItIsDone)
{
    auto op = std::make_shared<AsyncOperation>();
    m_host->StartRoutine(WaitForOperation(op));
    // Progress alone must not release the routine; it still waits after three frames. Complete is
    // called between frames, so the routine resumes in the next one, frame 4, and progress then
    // reads 1.
    op->SetProgress(0.5f);
    RunFrames(3);
    EXPECT_THAT(TakeEvents(), IsEmpty());
    EXPECT_FLOAT_EQ(op->Progress(), 0.5f);
    op->Complete();
    RunFrames(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("done@4"));
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
}

// The handle comes by pointer because it does not exist yet when the arguments are built:
// StartRoutine returns it after the first step has run. The yield before StopRoutine puts off
// reading it until frame 1, when the test has assigned it.
Routine StopsItself(Behaviour* owner, const RoutineHandle* self, bool* destroyed)
{
    FrameTracker tracker{destroyed};
    co_yield nullptr;
    owner->StopRoutine(*self);
    Mark("afterStop"); // runs on until the next yield
    co_yield nullptr;
    Mark("never");
}

TEST_F(RoutineTest, ARoutineCanStopItselfAndItsFrameGoesWhenItSuspends)
{
    bool destroyed = false;
    RoutineHandle handle;
    handle = m_host->StartRoutine(StopsItself(m_host, &handle, &destroyed));
    RunFrames(3);
    EXPECT_THAT(TakeEvents(), ElementsAre("afterStop@1"));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(handle.IsRunning());
}

// The name is a copy kept in the coroutine frame; a reference to the caller's temporary would
// dangle from the first resume on.
Routine Counter(std::string name, bool* destroyed)
{
    FrameTracker tracker{destroyed};
    while (true)
    {
        Mark(name);
        co_yield nullptr;
    }
}

Routine StopsAll(Behaviour* owner, bool* destroyed)
{
    FrameTracker tracker{destroyed};
    co_yield nullptr;
    owner->StopAllRoutines();
    Mark("stopper");
    co_yield nullptr;
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideEndsEveryRoutineOfTheBehaviour)
{
    bool counterGone = false;
    bool stopperGone = false;
    bool otherGone = false;
    m_host->StartRoutine(Counter("counter", &counterGone));
    m_host->StartRoutine(StopsAll(m_host, &stopperGone));
    Host* other = SceneObject::Create("Other")->AddComponent<Host>();
    other->StartRoutine(Counter("other", &otherGone));
    // In frame 1 the counter, started first, still gets its turn before the stopper ends both. The
    // stopper runs on to its next yield, so "stopper@1" is logged after the stop, and frame 2
    // belongs to the other host alone.
    RunFrames(2);
    EXPECT_THAT(TakeEvents(),
                ElementsAre("counter@0", "other@0", "counter@1", "stopper@1", "other@1", "other@2"));
    EXPECT_TRUE(counterGone);
    EXPECT_TRUE(stopperGone);
    EXPECT_FALSE(otherGone);
    // Ends the last routine while otherGone is still in scope for its tracker to write to.
    Object::DestroyImmediate(other);
    EXPECT_TRUE(otherGone);
}

TEST_F(RoutineTest, DisablingKeepsRoutinesDeactivatingAndDestroyingStopThem)
{
    bool gone = false;
    const RoutineHandle handle = m_host->StartRoutine(Counter("c", &gone));
    // A disabled behaviour keeps its routines, which gives "c@1" in the next frame.
    m_host->SetEnabled(false);
    RunFrames(1);
    EXPECT_TRUE(handle.IsRunning());

    m_host->GetSceneObject()->SetActive(false);
    // True without another frame having run: deactivation destroys the coroutine frame at once.
    // Activating the object again does not bring the routine back, so there is no "c@2".
    EXPECT_TRUE(gone);
    EXPECT_FALSE(handle.IsRunning());
    m_host->GetSceneObject()->SetActive(true);
    RunFrames(1);
    EXPECT_THAT(TakeEvents(), ElementsAre("c@0", "c@1"));

    bool secondGone = false;
    // The host is still disabled here, yet the routine has to start, since the tracker exists only
    // once the body has been entered.
    m_host->StartRoutine(Counter("d", &secondGone));
    Object::DestroyImmediate(m_host);
    EXPECT_TRUE(secondGone);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused)
{
    m_host->GetSceneObject()->SetActive(false);
    // The refusal gives back a handle that is not running and logs one error; the body is not
    // entered, so "step1" is missing.
    const RoutineHandle handle = m_host->StartRoutine(TwoSteps());
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_THAT(TakeEvents(), IsEmpty());
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Error);
}

Routine YieldsOpaqueThenWaits()
{
    co_yield OpaqueYield(0.75f);
    co_yield WaitSeconds{0.5f};
    Mark("innerEnd");
}

// Forwards every value the inner routine yields, noting the opaque ones.
Routine Forwarder(std::vector<float>* seen)
{
    // Driven by hand with MoveNext and Current, not yielded whole, so this routine sees each value
    // before the engine does.
    Routine inner = YieldsOpaqueThenWaits();
    while (inner.MoveNext())
    {
        if (const auto* opaque = std::get_if<OpaqueYield>(&inner.Current()))
        {
            seen->push_back(std::any_cast<float>(opaque->value));
        }
        // The move empties the inner routine's current value, so the opaque check has to come
        // first. Yielding it here makes the engine apply the inner wait to this routine.
        co_yield std::move(inner.Current());
    }
    Mark("forwarderEnd");
}

TEST_F(RoutineTest, AForwardingRoutineSeesOpaqueValuesAndPassesWaitsOn)
{
    std::vector<float> seen;
    m_host->StartRoutine(Forwarder(&seen));
    // Seen before any frame has run. The 0.75 is mere payload: it costs one frame, not 0.75 s.
    EXPECT_THAT(seen, ElementsAre(0.75f));
    RunFrames(4);
    // Next frame for the opaque value, then 0.5 s from 0.25 s.
    EXPECT_THAT(TakeEvents(), ElementsAre("innerEnd@3", "forwarderEnd@3"));
}

Routine Throws(bool* destroyed)
{
    FrameTracker tracker{destroyed};
    // Puts the throw inside frame 1 instead of inside StartRoutine.
    co_yield nullptr;
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, AThrowingRoutineIsLoggedAndEnds)
{
    bool gone = false;
    const RoutineHandle handle = m_host->StartRoutine(Throws(&gone));
    // The exception must not escape from here; it ends the routine, destroys its frame and turns
    // into one log entry with the what() text.
    RunFrames(2);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(gone);
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Exception);
    EXPECT_EQ(m_logs[0].condition, "routine failed");
}

} // namespace
