// The drive: the four updater kinds with TimeOffset and a time scale, the
// fixed steps a frame runs, removal and addition while a list runs, and the
// one shared drive across a scene load and after its destruction.
#include "tests/anim/TweenFixture.h"

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <functional>
#include <string>

using namespace TarlinAnimation::Core;

namespace
{

// Counts its calls and sums the times it is given, so a test can tell how often a drive called it
// and with what total. The optional callback lets a test change the drive's lists from inside a
// running pass.
class Probe final : public DriveUpdater
{
public:
    explicit Probe(std::function<void(float)> onDrive = {}) : m_onDrive(std::move(onDrive)) {}
    // Leaves the drive in this body, while the counters and the callback still exist; members are
    // destroyed only after it has run.
    ~Probe() { LeaveDrive(); }
    void OnDrive(float deltaTime) override
    {
        // Counted before the callback runs, so a callback that reads calls already sees its own
        // call: 1 on the first.
        ++calls;
        total += deltaTime;
        if (m_onDrive)
            m_onDrive(deltaTime);
    }
    int calls = 0;
    float total = 0.0f;

private:
    std::function<void(float)> m_onDrive;
};

class TarlinDriveTest : public TweenFixture
{
};

// A frame's 0.125 s of game time times the offset 2 is 0.25 per call, so four Update or Coroutine
// calls sum to 1. The fixed kind runs 0.5 / 0.0625 = 8 steps of 0.0625 * 2 = 0.125, also 1. The
// unscaled kind ignores the time scale but not the offset: 4 * 0.25 * 2 = 2.
TEST_F(TarlinDriveTest, UpdaterKindsGetTheirStepTimesScaledByTheOffset)
{
    TarlinDriveComponent* drive = TarlinDriveComponent::CreateDriveComponent();
    drive->TimeOffset = 2.0f;
    Ostrel::Time::SetTimeScale(0.5f);
    Ostrel::Time::SetFixedDeltaTime(0.0625f);
    struct Case
    {
        UpdaterTypeEnum type;
        int calls;
        float total;
    };
    // Four frames of 0.25 s unscaled, 0.125 s of game time each.
    const Case cases[] = {{UpdaterTypeEnum::Update, 4, 1.0f},
                          {UpdaterTypeEnum::FixedUpdate, 8, 1.0f},
                          {UpdaterTypeEnum::Coroutine, 4, 1.0f},
                          {UpdaterTypeEnum::UnscaledUpdate, 4, 2.0f}};
    Probe probes[4];
    for (int i = 0; i < 4; ++i)
        drive->AddDriveAction(probes[i], cases[i].type);
    Probe ignored;
    // A value outside the four kinds is refused without listing the probe anywhere.
    drive->AddDriveAction(ignored, static_cast<UpdaterTypeEnum>(7));
    EXPECT_FALSE(ignored.IsInDrive());
    RunFrames(4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(probes[i].calls, cases[i].calls) << i;
        EXPECT_FLOAT_EQ(probes[i].total, cases[i].total) << i;
    }
    for (int i = 0; i < 4; ++i)
    {
        drive->RemoveDriveAction(probes[i], cases[i].type);
        EXPECT_EQ(drive->DriveActionCount(cases[i].type), 0u) << i;
    }
    // One more frame after the removal must leave the count at the 4 calls of the run before.
    RunFrames(1);
    EXPECT_EQ(probes[0].calls, 4);
}

// Time left over from one frame has to carry into the next. At 0.25 s frames and 0.02 s steps a
// frame holds 12.5 steps; dropping the half would give 48 steps in four frames instead of 50. At
// 0.01 s a step falls due on every second frame, and frames of no length run none.
TEST_F(TarlinDriveTest, FixedStepsFollowGameTime)
{
    struct Case
    {
        float frame;
        float fixed;
        int frames;
        int steps;
    };
    for (const Case& c : {Case{0.25f, 0.02f, 4, 50}, Case{0.01f, 0.02f, 10, 5}, Case{0.02f, 0.02f, 7, 7},
                          Case{0.0f, 0.02f, 3, 0}})
    {
        // Reset comes first in each round; the clock, the fixed step and the drive are then set up
        // anew on the fresh engine.
        Ostrel::Engine::Instance().Reset();
        auto clock = std::make_unique<Ostrel::ManualClock>(c.frame);
        Ostrel::Engine::Instance().SetClock(std::move(clock));
        Ostrel::Time::SetFixedDeltaTime(c.fixed);
        TarlinDriveComponent* drive = TarlinDriveComponent::CreateDriveComponent();
        Probe probe;
        drive->AddDriveAction(probe, UpdaterTypeEnum::FixedUpdate);
        RunFrames(c.frames);
        EXPECT_EQ(probe.calls, c.steps) << c.frame;
        // The fixed clock must agree with the number of steps run, for example 50 * 0.02 = 1 s.
        // The tolerance allows for float rounding.
        EXPECT_NEAR(Ostrel::Time::FixedTime(), c.steps * c.fixed, 1e-5) << c.frame;
        drive->RemoveDriveAction(probe, UpdaterTypeEnum::FixedUpdate);
    }
}

// The list starts as first, gone, late. During its own call the first probe destroys one later
// entry, removes another, adds a new one and removes itself, so the running pass must cope with
// changes both at and after its position.
TEST_F(TarlinDriveTest, RemovedDuringAPassIsNotCalledAddedRunsFromTheNext)
{
    TarlinDriveComponent* drive = TarlinDriveComponent::CreateDriveComponent();
    Probe late;
    Probe added;
    auto gone = std::make_unique<Probe>();
    // The lambda captures first by reference inside first's own initializer. That works because it
    // runs only once a frame drives the finished probe.
    Probe first(
        [&](float)
        {
            if (first.calls == 1)
            {
                // Destroyed while still ahead in the running pass; its destructor takes it off the
                // list, so the pass must not reach the freed object.
                gone.reset();
                drive->RemoveDriveAction(late, UpdaterTypeEnum::Update);
                drive->AddDriveAction(added, UpdaterTypeEnum::Update);
                drive->RemoveDriveAction(first, UpdaterTypeEnum::Update);
            }
        });
    drive->AddDriveAction(first, UpdaterTypeEnum::Update);
    drive->AddDriveAction(*gone, UpdaterTypeEnum::Update);
    drive->AddDriveAction(late, UpdaterTypeEnum::Update);
    RunFrames(1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(late.calls, 0);
    EXPECT_EQ(added.calls, 0);
    // Only the added probe is left; the three that went during the pass no longer count.
    EXPECT_EQ(drive->DriveActionCount(UpdaterTypeEnum::Update), 1u);
    RunFrames(2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(late.calls, 0);
    EXPECT_EQ(added.calls, 2);
}

// Both tweeners sit in the shared drive's Update list, a before b. On the second frame a reaches
// 0.25 s and its completion frees b in the middle of the pass.
TEST_F(TarlinDriveTest, ACompletionThatDestroysAnotherTweenerStopsItsCalls)
{
    auto a = Make(Data(0.25f));
    auto b = Make(Data(1.0f));
    int bCalls = 0;
    b->OnComplete = [&] { ++bCalls; };
    a->OnComplete = [&] { b.reset(); };
    a->Play();
    b->Play();
    RunFrames(4);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(bCalls, 0);
    // The one left is a: a finished tweener stays listed until it is destroyed.
    EXPECT_EQ(TarlinDriveComponentSinge::Instance()->DriveActionCount(UpdaterTypeEnum::Update), 1u);
}

// Adding a listed probe again does not list it twice, and removing one twice, or under a kind it
// is not listed in, changes nothing. So probes[4] survives the FixedUpdate removal, and only 0 and
// 1 are gone when the frame runs.
TEST_F(TarlinDriveTest, RemovalKeepsTheOthersListed)
{
    TarlinDriveComponent* drive = TarlinDriveComponent::CreateDriveComponent();
    Probe probes[5];
    for (Probe& p : probes)
        drive->AddDriveAction(p, UpdaterTypeEnum::Update);
    drive->AddDriveAction(probes[0], UpdaterTypeEnum::Update);
    EXPECT_EQ(drive->DriveActionCount(UpdaterTypeEnum::Update), 5u);
    drive->RemoveDriveAction(probes[1], UpdaterTypeEnum::Update);
    drive->RemoveDriveAction(probes[1], UpdaterTypeEnum::Update);
    drive->RemoveDriveAction(probes[4], UpdaterTypeEnum::FixedUpdate);
    drive->RemoveDriveAction(probes[0], UpdaterTypeEnum::Update);
    RunFrames(1);
    const int expected[] = {0, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(probes[i].calls, expected[i]) << i;
    // Listed under another kind moves it there.
    drive->AddDriveAction(probes[2], UpdaterTypeEnum::UnscaledUpdate);
    // Three were left in Update; moving probes[2] leaves two here and one in the unscaled list.
    EXPECT_EQ(drive->DriveActionCount(UpdaterTypeEnum::Update), 2u);
    EXPECT_EQ(drive->DriveActionCount(UpdaterTypeEnum::UnscaledUpdate), 1u);
}

TEST_F(TarlinDriveTest, TheSharedDriveSurvivesASceneLoadAndStaysGoneOnceDestroyed)
{
    Ostrel::SceneObject* stale = Ostrel::SceneObject::Create("stale");
    TarlinDriveComponentSinge* old = stale->AddComponent<TarlinDriveComponentSinge>();
    // A handle rather than the raw pointer, because it can still be asked once the component is
    // destroyed.
    Ostrel::Handle<TarlinDriveComponentSinge> oldHandle(old);

    TarlinDriveComponentSinge* drive = TarlinDriveComponentSinge::Instance();
    ASSERT_NE(drive, nullptr);
    // Instance() does not adopt the component already in the scene: that one is destroyed and a
    // drive on its own named object takes its place.
    EXPECT_EQ(oldHandle.Get(), nullptr);
    EXPECT_EQ(drive->GetSceneObject()->Name(), "[ TarlinAnimationDrive ]");
    EXPECT_EQ(TarlinDriveComponentSinge::Instance(), drive);

    auto tweener = Make(Data());
    tweener->Play();
    Ostrel::Scenes::LoadScene("Other", Ostrel::LoadSceneMode::Single);
    RunFrames(2);
    EXPECT_EQ(TarlinDriveComponentSinge::Instance(), drive);
    EXPECT_EQ(Ostrel::Object::FindAllObjectsOfType<TarlinDriveComponentSinge>().size(), 1u);
    // The first frame after Play writes 0 and the second 0.25, so the tweener kept its place in
    // the drive across the load.
    EXPECT_EQ(m_value, 0.25f);

    Ostrel::Object::DestroyImmediate(drive->GetSceneObject());
    // Once destroyed, the shared drive is not made again on request, and tweeners that outlive it
    // or are made later are in no drive.
    EXPECT_EQ(TarlinDriveComponentSinge::Instance(), nullptr);
    EXPECT_FALSE(tweener->IsInDrive());
    auto later = Make(Data());
    EXPECT_FALSE(later->IsInDrive());
    later->Play();
    RunFrames(2);
    // Play still writes the start value at once, which takes m_value from 0.25 to 0; without a
    // drive the two frames then move nothing.
    EXPECT_EQ(m_value, 0.0f);
    EXPECT_EQ(TarlinDriveComponentSinge::Instance(), nullptr);
}

} // namespace
