// The tweener's timeline on the manual clock (0.25 s frames): back and
// forth, loop counts, delay, reversal, reverse play and stop, pause, runs
// of no length, and the code-made tweens of a transform.
#include "tests/anim/TweenFixture.h"

#include "anim/TransformExpansion.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <cmath>

using namespace TarlinAnimation::Core;

namespace
{

using Values = std::vector<float>;

class TarlinTweenerTest : public TweenFixture
{
};

// A tweener is in its drive from construction but paused until Play. Play writes the start value
// at once, and the end pauses it again without taking it off the drive.
TEST_F(TarlinTweenerTest, OneValuePerFrameUntilTheEndThenOneCompletion)
{
    auto data = Data();
    auto tweener = Make(data);
    EXPECT_TRUE(tweener->IsInDrive());
    EXPECT_TRUE(tweener->IsPause);
    tweener->Play();
    EXPECT_EQ(m_value, 0.0f);
    // Frames clears the record first, so the value Play wrote is not in the list. The first update
    // writes the start with no time passed, so a run of 1 s takes five frames of 0.25 s, not four.
    EXPECT_EQ(Frames(5), (Values{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(tweener->IsPause);
    EXPECT_TRUE(Frames(3).empty());
    EXPECT_EQ(m_completions, 1);
}

// Exact comparison works because these values are multiples of 0.25, which floats hold exactly.
// The cases run more frames than they need, so a write after the completion would show up as an
// extra value.
TEST_F(TarlinTweenerTest, Timelines)
{
    struct Case
    {
        const char* name;
        bool back, loop, reversal;
        int loopCount;
        float delay;
        int frames;
        Values written;
        int completions;
    };
    // In the loop case, 1 and the next run's 0 fall on separate frames: two runs write ten values
    // and the last two of the twelve frames write none. The delay case spends two frames waiting
    // and five writing.
    const Case cases[] = {
        // Half way at 0.25 s, the end at 0.5 s, back at the start at 1 s.
        {"back", true, false, false, -1, 0.0f, 6, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}, 1},
        {"reversal", false, false, true, -1, 0.0f, 6, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}, 1},
        // The first value on the first update at or after 0.5 s.
        {"delay", false, false, false, -1, 0.5f, 7, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1},
        {"loop 2 of 1 s",
         false,
         true,
         false,
         2,
         0.0f,
         12,
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f},
         1},
        {"loop count 0 runs once", false, true, false, 0, 0.0f, 7, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1},
        {"no loop ignores the count", false, false, false, 3, 0.0f, 7, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1},
    };
    for (const Case& c : cases)
    {
        auto data = Data();
        data->IsBack = c.back;
        data->IsLoop = c.loop;
        data->IsReversal = c.reversal;
        data->LoopCount = c.loopCount;
        data->DelayTime = c.delay;
        // The counter belongs to the fixture, so it has to start again for each case.
        m_completions = 0;
        auto tweener = Make(data);
        tweener->Play();
        EXPECT_EQ(Frames(c.frames), c.written) << c.name;
        EXPECT_EQ(m_completions, c.completions) << c.name;
    }
}

// A run of 0.5 s takes three frames (0, 0.5, 1), so three runs end on the ninth. OnComplete
// reports the end of the whole series, not of a single run.
TEST_F(TarlinTweenerTest, LoopCountThreeCompletesAfterTheThirdRunAndEndlessNever)
{
    auto data = Data(0.5f);
    data->IsLoop = true;
    data->LoopCount = 3;
    auto tweener = Make(data);
    tweener->Play();
    RunFrames(8);
    EXPECT_EQ(m_completions, 0);
    RunFrames(1);
    EXPECT_EQ(m_completions, 1);

    // A second play counts its runs afresh.
    tweener->Play();
    RunFrames(8);
    EXPECT_EQ(m_completions, 1);
    RunFrames(1);
    EXPECT_EQ(m_completions, 2);

    // The tweener shares this data object with the test, so the new count applies at the next Play
    // without making another tweener. With -1 no run is the last.
    data->LoopCount = -1;
    tweener->Play();
    RunFrames(200);
    EXPECT_EQ(m_completions, 2);
    EXPECT_FALSE(tweener->IsPause);
}

// Stop jumps to the value the current direction was heading for: the start in reverse, the end
// going forward. It pauses the tweener but does not count as a completion.
TEST_F(TarlinTweenerTest, PlayReverseRunsFromTheEndAndStopSetsTheStart)
{
    auto tweener = Make(Data());
    tweener->PlayReverse();
    EXPECT_EQ(m_value, 1.0f);
    EXPECT_EQ(Frames(2), (Values{1.0f, 0.75f}));
    tweener->Stop();
    EXPECT_EQ(m_value, 0.0f);
    EXPECT_TRUE(tweener->IsPause);
    EXPECT_TRUE(Frames(2).empty());

    // Forward, Stop sets the end value.
    tweener->Play();
    RunFrames(1);
    tweener->Stop();
    EXPECT_EQ(m_value, 1.0f);
    EXPECT_EQ(m_completions, 0);
}

// Time spent paused is not added to the run: after three held frames it goes on with 0.5, the
// value due next.
TEST_F(TarlinTweenerTest, PauseHoldsTheTimeline)
{
    auto tweener = Make(Data());
    tweener->Play();
    EXPECT_EQ(Frames(2), (Values{0.0f, 0.25f}));
    tweener->Pause(true);
    EXPECT_TRUE(Frames(3).empty());
    tweener->Pause(false);
    EXPECT_EQ(Frames(2), (Values{0.5f, 0.75f}));
    // Unlike Stop, this halts the tweener where it is and leaves the value at 0.75.
    tweener->Stop2();
    EXPECT_TRUE(Frames(2).empty());
    EXPECT_EQ(m_value, 0.75f);
}

// Progress taken as elapsed time over duration would be 0 / 0 here. Instead a duration of zero or
// less counts as finished: the value goes where the run would end, which is the start for a
// reversed or a back run. An endless loop still never completes.
TEST_F(TarlinTweenerTest, ARunOfNoLengthEndsAtOnceWithoutNaN)
{
    struct Case
    {
        const char* name;
        float duration;
        bool reverse, back, loop;
        float expected;
        int completions;
    };
    for (const Case& c : {Case{"zero", 0.0f, false, false, false, 1.0f, 1},
                          Case{"negative", -1.0f, false, false, false, 1.0f, 1},
                          Case{"zero reversed", 0.0f, true, false, false, 0.0f, 1},
                          Case{"zero back", 0.0f, false, true, false, 0.0f, 1},
                          Case{"zero endless loop", 0.0f, false, false, true, 1.0f, 0}})
    {
        auto data = Data(c.duration);
        data->IsBack = c.back;
        data->IsLoop = c.loop;
        m_completions = 0;
        auto tweener = Make(data);
        if (c.reverse)
            tweener->PlayReverse();
        else
            tweener->Play();
        // Checked before any frame runs, so Play itself must already have written the final value.
        EXPECT_EQ(m_value, c.expected) << c.name;
        // How many values the frames write is left open, but each must be the final one. A NaN
        // would fail, as it equals nothing.
        for (float v : Frames(3))
            EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_EQ(m_completions, c.completions) << c.name;
        EXPECT_EQ(tweener->GetPlayerProgress(), 1.0f) << c.name;
    }
}

TEST_F(TarlinTweenerTest, CustomCurveAndEaseShapeTheValue)
{
    auto data = Data();
    data->EaseType = TarlinEaseMethod::InQuad;
    auto tweener = Make(data);
    tweener->Play();
    // InQuad squares the progress: 0.25 gives 0.0625 and 0.5 gives 0.25.
    EXPECT_EQ(Frames(3), (Values{0.0f, 0.0625f, 0.25f}));

    // The default curve eases in and out: symmetric about the middle.
    data->IsCustomEase = true;
    tweener->Play();
    const Values eased = Frames(5);
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(eased.size(), 5u);
    EXPECT_FLOAT_EQ(eased[2], 0.5f);
    EXPECT_LT(eased[1], 0.25f);
    // Symmetry means that the values at 0.25 and 0.75 of the run add up to 1.
    EXPECT_NEAR(eased[1] + eased[3], 1.0f, 1e-6);
}

TEST_F(TarlinTweenerTest, ACompletionMayPlayAgain)
{
    auto tweener = Make(Data(0.5f));
    FloatTweener* raw = tweener.get();
    // Replaces the fixture's counting callback, so it counts for itself. Playing again only on the
    // first completion keeps the tweener from restarting for ever.
    tweener->OnComplete = [this, raw]
    {
        if (++m_completions == 1)
            raw->Play();
    };
    tweener->Play();
    RunFrames(3);
    EXPECT_EQ(m_completions, 1);
    // The Play made inside the callback must outlast the callback: the tweener may not pause
    // itself after OnComplete returns.
    EXPECT_FALSE(tweener->IsPause);
    RunFrames(3);
    EXPECT_EQ(m_completions, 2);
}

// With the Custom type and no drive given, the tweener is listed nowhere, and it does not fall
// back on the shared drive. With a drive given, it is listed there under the data's updater kind
// until it is destroyed.
TEST_F(TarlinTweenerTest, CustomDriveWithoutADriveNeverMoves)
{
    auto data = Data();
    data->DriveType = DriveEnum::Custom;
    auto tweener = Make(data);
    EXPECT_FALSE(tweener->IsInDrive());
    tweener->Play();
    EXPECT_TRUE(Frames(4).empty());

    auto driven = Data();
    driven->DriveType = DriveEnum::Custom;
    TarlinDriveComponent* drive = TarlinDriveComponent::CreateDriveComponent();
    driven->CustomDrive = drive;
    auto own = Make(driven);
    EXPECT_EQ(drive->DriveActionCount(UpdaterTypeEnum::Update), 1u);
    own->Play();
    EXPECT_EQ(Frames(2), (Values{0.0f, 0.25f}));
    own.reset();
    EXPECT_EQ(drive->DriveActionCount(UpdaterTypeEnum::Update), 0u);
}

// The getter is read at creation, so StartValue is 4. Three frames bring the progress to 0.5, and
// 4 + (8 - 4) * 0.5 = 6.
TEST_F(TarlinTweenerTest, CreateStartsAtTheGettersValue)
{
    m_value = 4.0f;
    auto tweener =
        FloatTweener::Create([this] { return m_value; }, [this](const float& v) { m_value = v; }, 8.0f, 1.0f);
    EXPECT_EQ(tweener->TweenInfo->StartValue, 4.0f);
    EXPECT_EQ(tweener->TweenInfo->EaseType, TarlinEaseMethod::Linear);
    EXPECT_EQ(tweener->TweenInfo->UpdaterTypeEnum, UpdaterTypeEnum::Coroutine);
    tweener->Play();
    RunFrames(3);
    EXPECT_FLOAT_EQ(m_value, 6.0f);
}

// Both tweens run without a call to Play. The third frame is half way, hence 2 of 4 units and 45
// of 90 degrees; the ten further frames go past the end and the values must stay there.
TEST_F(TarlinTweenerTest, TransformMoveAndRotation)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Mover");
    Ostrel::Transform* t = obj->GetTransform();
    auto move = TransformExpansion::MoveTo(t, {4.0f, 0.0f, 0.0f}, 1.0f, TarlinEaseMethod::Linear);
    auto turn = TransformExpansion::RotationTo(t, {0.0f, 90.0f, 0.0f}, 1.0f, TarlinEaseMethod::Linear);
    RunFrames(3);
    EXPECT_FLOAT_EQ(t->LocalPosition().x, 2.0f);
    EXPECT_NEAR(t->LocalEulerAngles().y, 45.0f, 1e-3);
    RunFrames(10);
    EXPECT_FLOAT_EQ(t->LocalPosition().x, 4.0f);
    EXPECT_NEAR(t->LocalEulerAngles().y, 90.0f, 1e-3);

    // A transform destroyed meanwhile is left alone.
    move->Play();
    // From here on t must not be used. Nothing is asserted afterwards: the check is that the
    // playing tween gets through three frames without touching the transform.
    Ostrel::Object::DestroyImmediate(obj);
    RunFrames(3);
}

} // namespace
