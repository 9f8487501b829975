// The light-weight animator's machines: conditions by type and mode,
// triggers consumed by the transition that fires, any-state transitions,
// interruption during a transition, exit times, transition windows and
// cross-fades, zero-length clips, pause, resume and deactivation, the
// first-built state hashes, Play for scrubbing, parameter lookups after a
// replacement, the event lists and data that would be read out of bounds.
#include "AnimFixture.h"

#include "platform/engine/NameHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{

using namespace AnimTesting;
using Mode = LitAnimatorConditionMode;
using Type = LitAnimatorParameterType;
using Source = LitAnimatorTransitionInterruptionSource;

// Gives the tests four clips of one second each, so that a state can be told by its clip. In the
// recorded events "+A" means that A was entered and "-A" that it was left.
class LitAnimatorMachineTest : public AnimFixture
{
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        m_a = Clip("a", 1.0f);
        m_b = Clip("b", 1.0f);
        m_c = Clip("c", 1.0f);
        m_d = Clip("d", 1.0f);
    }
    // Takes the name first for readable tests, while the constructor takes the clip first.
    std::shared_ptr<LitAnimatorState> S(const std::string& name, Ostrel::AnimationClip* clip)
    {
        return std::make_shared<LitAnimatorState>(clip, name);
    }
    Ostrel::AnimationClip* m_a = nullptr;
    Ostrel::AnimationClip* m_b = nullptr;
    Ostrel::AnimationClip* m_c = nullptr;
    Ostrel::AnimationClip* m_d = nullptr;
};

// One parameter and one condition on it. The row fills in a value for all three kinds, and the
// parameter's type decides which one counts. The field what becomes the test's name, so it must be
// unique and made of letters and digits.
struct ConditionCase
{
    const char* what;
    Type type;
    Mode mode;
    bool boolValue;
    float floatValue;
    int intValue;
    float threshold;
    // "B" when it moves, "A" when it stays, else the error text.
    const char* expected;
};

class ConditionTable : public LitAnimatorMachineTest, public ::testing::WithParamInterface<ConditionCase>
{
};

// A has a single transition to B under the tested condition, and B has none, so the state reached
// at the end tells whether the condition held.
TEST_P(ConditionTable, HoldsOrRaisesByTypeAndMode)
{
    const ConditionCase& c = GetParam();
    auto a = S("A", m_a);
    a->transitions = {Trans(1, {Cond(c.mode, "p", c.threshold)})};
    auto p = Param(c.type, "p");
    p->defaultBool = c.boolValue;
    p->defaultFloat = c.floatValue;
    p->defaultInt = c.intValue;
    Build({a, S("B", m_b)}, {p}, {m_a, m_b});
    Activate();
    std::string outcome;
    try
    {
        // Activation has already evaluated the condition, but there the engine logs an exception
        // instead of passing it on. Calling the machine directly lets the error reach this test.
        // If the move to B already happened, this call changes nothing, as B has no way out.
        Machine().ParameterChanged(m_animator->parameters);
        outcome = Current();
    }
    catch (const std::runtime_error& e)
    {
        outcome = e.what();
    }
    // A state name and an error text share one string, so a row that should raise fails here if
    // the machine quietly stays or moves.
    EXPECT_EQ(outcome, c.expected);
}

// A trigger holds when it is set, even under IfNot or Equals: TriggerIfNotSet moves and
// TriggerIfNotUnset stays. Bool follows If and IfNot as named. Int and Float compare with the
// threshold, as in 3 > 2.5. Equals raises for an Int although 3 equals 3, because the pair of mode
// and type is refused before the values matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionTable,
    ::testing::Values(ConditionCase{"TriggerIf", Type::Trigger, Mode::If, true, 0, 0, 0, "B"},
                      ConditionCase{"TriggerIfNotSet", Type::Trigger, Mode::IfNot, true, 0, 0, 0, "B"},
                      ConditionCase{"TriggerIfNotUnset", Type::Trigger, Mode::IfNot, false, 0, 0, 0, "A"},
                      ConditionCase{"TriggerEquals", Type::Trigger, Mode::Equals, true, 0, 0, 0, "B"},
                      ConditionCase{"BoolIf", Type::Bool, Mode::If, true, 0, 0, 0, "B"},
                      ConditionCase{"BoolIfFalse", Type::Bool, Mode::If, false, 0, 0, 0, "A"},
                      ConditionCase{"BoolIfNot", Type::Bool, Mode::IfNot, false, 0, 0, 0, "B"},
                      ConditionCase{"IntGreater", Type::Int, Mode::Greater, false, 0, 3, 2.5f, "B"},
                      ConditionCase{"IntLess", Type::Int, Mode::Less, false, 0, 3, 2.5f, "A"},
                      ConditionCase{"FloatGreater", Type::Float, Mode::Greater, false, 0.5f, 0, 0.25f, "B"},
                      ConditionCase{"FloatLess", Type::Float, Mode::Less, false, 0.5f, 0, 0.25f, "A"},
                      ConditionCase{"IntEquals", Type::Int, Mode::Equals, false, 0, 3, 3,
                                    "mode not match type Equals   Int"},
                      ConditionCase{"FloatNotEqual", Type::Float, Mode::NotEqual, false, 0, 0, 0,
                                    "mode not match type NotEqual   Float"},
                      ConditionCase{"BoolGreater", Type::Bool, Mode::Greater, true, 0, 0, 0,
                                    "mode not match type Greater   Bool"},
                      ConditionCase{"IntIf", Type::Int, Mode::If, false, 0, 1, 0,
                                    "mode not match type If   Int"}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.what); });

TEST_F(LitAnimatorMachineTest, AModeMismatchRaisesFromTheSetterAndIsLoggedInTheFrame)
{
    auto a = S("A", m_a);
    a->transitions = {Trans(1, {Cond(Mode::Equals, "n", 1)})};
    Build({a, S("B", m_b)}, {Param(Type::Int, "n"), Param(Type::Float, "f")}, {m_a, m_b});
    Activate();
    // The exception of the enabling evaluation was logged by the engine.
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "mode not match type Equals   Int"));
    // The parameter f is in no condition. The setter still throws, because setting a value
    // evaluates the machine and meets the bad condition on n.
    EXPECT_THROW(m_animator->SetFloat("f", 1.0f), std::runtime_error);
    // The log already holds the same message from activation, so without this the check after the
    // frame would pass by itself.
    m_logs.clear();
    RunFrames(1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "mode not match type Equals   Int"));
}

TEST_F(LitAnimatorMachineTest, TwoTriggersInOneFrameAreConsumedOneTransitionAtATime)
{
    auto a = S("A", m_a);
    a->transitions = {Trans(1, {Cond(Mode::If, "t1")}), Trans(2, {Cond(Mode::If, "t2")})};
    auto b = S("B", m_b);
    b->transitions = {Trans(2, {Cond(Mode::If, "t2")})};
    auto t1 = Param(Type::Trigger, "t1");
    auto t2 = Param(Type::Trigger, "t2");
    Build({a, b, S("C", m_c)}, {t1, t2}, {m_a, m_b, m_c});
    Activate();
    // The values are written straight into the parameters. SetTrigger evaluates at once, so it
    // would move to B before t2 was set and there would not be two triggers in one frame.
    t1->defaultBool = true;
    t2->defaultBool = true;
    RunFrames(1);
    // Both transitions of A could fire, and the first in the list wins. One frame takes one
    // transition, so t2 is left for B to use in the next.
    EXPECT_EQ(Current(), "B");
    EXPECT_FALSE(t1->defaultBool);
    EXPECT_TRUE(t2->defaultBool) << "only the firing transition's If triggers are reset";
    RunFrames(1);
    EXPECT_EQ(Current(), "C");
    EXPECT_FALSE(t2->defaultBool);
    // The old state is left before the new one is entered, and B is seen on the way to C, not
    // skipped.
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"+A", "-A", "+B", "-B", "+C"}));
}

// The trigger fires the transition because it is set, but under IfNot it is not used up. It stays
// true until something else resets it.
TEST_F(LitAnimatorMachineTest, TriggersUnderOtherModesStaySet)
{
    auto a = S("A", m_a);
    a->transitions = {Trans(1, {Cond(Mode::IfNot, "t")})};
    auto t = Param(Type::Trigger, "t");
    Build({a, S("B", m_b)}, {t}, {m_a, m_b});
    Activate();
    m_animator->SetTrigger("t");
    EXPECT_EQ(Current(), "B");
    EXPECT_TRUE(t->defaultBool);
}

class AnyStateTable : public LitAnimatorMachineTest, public ::testing::WithParamInterface<bool>
{
};

// No frame runs between the two triggers, so the window of one second is still open at the second
// one, and the any-state transition that could fire is the one already under way.
TEST_P(AnyStateTable, FiresAgainAsTheCurrentTransitionOnlyWithCanTransitionToSelf)
{
    const bool toSelf = GetParam();
    Build({S("A", m_a), S("B", m_b)}, {Param(Type::Trigger, "t")}, {m_a, m_b});
    auto any = Trans(1, {Cond(Mode::If, "t")}, 1.0f);
    any->canTransitionToSelf = toSelf;
    Machine().anyStateTransitions = {any};
    Activate();
    m_animator->SetTrigger("t");
    EXPECT_EQ(Current(), "B");
    // Drops the events of the first move, so the list checked below belongs to the second trigger.
    TakeSeen();
    m_animator->SetTrigger("t");
    EXPECT_EQ(TakeSeen(), toSelf ? (std::vector<std::string>{"-B", "+B"}) : (std::vector<std::string>{}));
    // Entering B again makes B its own predecessor. When the trigger is ignored, the last state
    // remains A. The null check keeps a failure readable instead of crashing.
    EXPECT_EQ(Machine().lastState != nullptr ? Machine().lastState->name : "", toSelf ? "B" : "A");
}

INSTANTIATE_TEST_SUITE_P(Cases, AnyStateTable, ::testing::Bool());

struct InterruptionCase
{
    Source source;
    const char* expected;
};

class InterruptionTable : public LitAnimatorMachineTest,
                          public ::testing::WithParamInterface<InterruptionCase>
{
};

TEST_P(InterruptionTable, SearchesTheStatesTheSourceNames)
{
    // A -> B on t1 with a long window; t2 then leads A to C and B to D.
    auto a = S("A", m_a);
    // The window of ten seconds is far longer than the test, which runs no frame after the
    // trigger, so t2 arrives during the transition.
    auto first = Trans(1, {Cond(Mode::If, "t1")}, 10.0f);
    first->interruptionSource = GetParam().source;
    a->transitions = {first, Trans(2, {Cond(Mode::If, "t2")})};
    auto b = S("B", m_b);
    b->transitions = {Trans(3, {Cond(Mode::If, "t2")})};
    Build({a, b, S("C", m_c), S("D", m_d)}, {Param(Type::Trigger, "t1"), Param(Type::Trigger, "t2")},
          {m_a, m_b, m_c, m_d});
    Activate();
    m_animator->SetTrigger("t1");
    ASSERT_EQ(Current(), "B");
    // Without an open transition, t2 would be judged by the transitions of B alone, and the
    // interruption source would not be tested.
    ASSERT_TRUE(Machine().IsInTransition());
    m_animator->SetTrigger("t2");
    EXPECT_EQ(Current(), GetParam().expected);
}

// When both ends may interrupt, the one named first wins: C comes from the transitions of A, D
// from those of B. None keeps the machine in B, and so does Source by itself, although
// SourceThenDestination does find A's transition to C.
INSTANTIATE_TEST_SUITE_P(Cases, InterruptionTable,
                         ::testing::Values(InterruptionCase{Source::None, "B"},
                                           InterruptionCase{Source::Source, "B"},
                                           InterruptionCase{Source::Destination, "D"},
                                           InterruptionCase{Source::SourceThenDestination, "C"},
                                           InterruptionCase{Source::DestinationThenSource, "D"}));

// The normalized times of the previous and the current frame count whole loops before the point,
// so 1.85 means 0.85 into the second loop. The threshold is a fraction of one loop.
struct CrossCase
{
    float last;
    float now;
    float threshold;
    bool crossed;
};

// Needs no engine fixture, because IsCrossed is tested on a bare state with two times set by hand.
class ExitTimeTable : public ::testing::TestWithParam<CrossCase>
{
};

TEST_P(ExitTimeTable, IsCrossedWithinTheLoopOfLastFrame)
{
    LitAnimatorState state;
    state.lastNormalizeTime = GetParam().last;
    state.normalizedTime = GetParam().now;
    EXPECT_EQ(state.IsCrossed(GetParam().threshold), GetParam().crossed);
}

// The rows fit one rule: the first moment after last that has the threshold's fraction must be at
// or before now. From 1.95 the next 0.9 is 2.9, beyond 2.05, so it is not crossed. From 0.95 the
// next 0.2 is 1.2, which lies before 3.0. The start is excluded, as 0.4 to 0.4 shows, and the end
// is included, as 0.1 to 0.9 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitTimeTable,
    ::testing::Values(CrossCase{1.85f, 1.95f, 0.9f, true}, CrossCase{1.95f, 2.05f, 0.9f, false},
                      CrossCase{0.5f, 1.5f, 0.9f, true}, CrossCase{0.95f, 3.0f, 0.2f, true},
                      CrossCase{0.4f, 0.4f, 0.4f, false}, CrossCase{0.1f, 0.9f, 0.9f, true},
                      CrossCase{0.1f, 0.85f, 0.9f, false}));

TEST_F(LitAnimatorMachineTest, ExitTimeFiresOncePerLoopOfALoopingClip)
{
    auto a = S("A", m_a);
    // With no conditions, the exit time alone decides when this transition fires.
    auto back = Trans(0, {});
    back->hasExitTime = true;
    back->exitTime = 0.9f;
    a->transitions = {back};
    // A self-transition on exit time: it fires when 0.9 of a loop passes.
    Build({a}, {}, {m_a});
    m_clock->SetFrameDelta(0.2f);
    Activate();
    // Drops the entry made by activation, so the count below holds entries made by the transition.
    TakeSeen();
    // Ten frames of 0.2 s are two loops of the one-second clip, so the point 0.9 can be passed
    // twice at most.
    RunFrames(10);
    int entered = 0;
    for (const std::string& s : TakeSeen())
        entered += s == "+A" ? 1 : 0;
    // Each entry re-reads the clip time, which the transition left at 0 + delta.
    EXPECT_GE(entered, 1);
    EXPECT_LE(entered, 2);
}

TEST_F(LitAnimatorMachineTest, RelativeDurationScalesTheWindowButNotTheCrossFade)
{
    Ostrel::AnimationClip* two = Clip("two", 2.0f);
    auto a = S("A", two);
    auto t = Trans(1, {Cond(Mode::If, "go")}, 0.25f);
    // The duration becomes a share of the source clip: 0.25 of two seconds gives a machine window
    // of 0.5 s. The clip player still takes 0.25 as seconds for its fade.
    t->hasFixedDuration = false;
    a->transitions = {t};
    Build({a, S("B", m_b)}, {Param(Type::Trigger, "go")}, {two, m_b});
    m_clock->SetFrameDelta(0.125f);
    Activate();
    m_animator->SetTrigger("go");
    EXPECT_FLOAT_EQ(Machine().currentTransitionDuration, 0.5f);
    RunFrames(1);
    // One frame of 0.125 s is half of the 0.25 s fade, and the second frame completes it, while
    // the machine has then used half of its 0.5 s window.
    EXPECT_FLOAT_EQ(m_player->GetState("b")->Weight(), 0.5f);
    EXPECT_TRUE(m_player->IsPlaying("two"));
    RunFrames(1);
    EXPECT_FLOAT_EQ(m_player->GetState("b")->Weight(), 1.0f);
    EXPECT_FALSE(m_player->IsPlaying("two")) << "the clip player's fade is 0.25 s";
    EXPECT_TRUE(Machine().IsInTransition()) << "the machine's window is 0.5 s";
    // Five frames make 0.625 s in all, which is past the window of 0.5 s.
    RunFrames(3);
    EXPECT_FALSE(Machine().IsInTransition());
}

// The start time of a destination is its offset plus delta divided by length, which has no meaning
// for a length of zero. Such a clip starts at its end instead, and the offset of 0.3 is ignored.
TEST_F(LitAnimatorMachineTest, AZeroLengthDestinationStartsAtOne)
{
    Ostrel::AnimationClip* none = Clip("none", 0.0f);
    auto a = S("A", m_a);
    auto t = Trans(1, {Cond(Mode::If, "go")});
    t->offset = 0.3f;
    a->transitions = {t};
    Build({a, S("Z", none)}, {Param(Type::Trigger, "go")}, {m_a, none});
    Activate();
    m_animator->SetTrigger("go");
    EXPECT_FLOAT_EQ(m_player->GetState("none")->NormalizedTime(), 1.0f);
    EXPECT_TRUE(m_player->IsPlaying("none"));
}

TEST_F(LitAnimatorMachineTest, TheOffsetAndDeltaPlaceTheDestinationClip)
{
    auto a = S("A", m_a);
    auto t = Trans(1, {Cond(Mode::If, "go")});
    t->offset = 0.3f;
    a->transitions = {t};
    auto go = Param(Type::Trigger, "go");
    Build({a, S("B", Clip("b2", 2.0f))}, {go}, {m_a, m_b});
    // The clip was created inline and is not in the list given to Build, so it has to be added for
    // the player to have a state named b2.
    m_player->AddClip(Machine().states[1]->clip.Get());
    m_clock->SetFrameDelta(0.5f);
    Activate();
    // Set on the parameter itself so that the transition is taken inside the frame that follows,
    // where the delta of 0.5 s applies.
    go->defaultBool = true;
    RunFrames(1);
    // offset + delta / length = 0.3 + 0.5 / 2.
    EXPECT_FLOAT_EQ(m_player->GetState("b2")->NormalizedTime(), 0.55f);
}

TEST_F(LitAnimatorMachineTest, DisableWhileIdleLeavesPausedAlone)
{
    Build({S("A", m_a)}, {}, {m_a});
    Activate();
    // With the player stopped there is nothing to pause, so disabling saves no speeds and a later
    // enable has none to restore.
    m_player->Stop();
    m_animator->SetEnabled(false);
    EXPECT_FALSE(m_animator->paused);
    EXPECT_TRUE(m_animator->oriStateSpeeds.empty());
}

// Disabling stores the speed of each clip state and sets it to zero, and enabling writes it back.
// The player has three clips and the machine uses one, so the pause covers the player's states and
// not just those of the machine. Three different speeds would expose a mix-up in order.
TEST_F(LitAnimatorMachineTest, PauseAndResumeRestoreEverySpeed)
{
    Build({S("A", m_a)}, {}, {m_a, m_b, m_c});
    Activate();
    const float speeds[] = {1.5f, 0.5f, 2.0f};
    for (int i = 0; i < 3; ++i)
        m_player->GetStateAt(i)->SetSpeed(speeds[i]);
    m_animator->SetEnabled(false);
    ASSERT_TRUE(m_animator->paused);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_player->GetStateAt(i)->Speed(), 0.0f);
    m_seen.clear();
    m_animator->SetEnabled(true);
    EXPECT_FALSE(m_animator->paused);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_player->GetStateAt(i)->Speed(), speeds[i]);
}

TEST_F(LitAnimatorMachineTest, AResumeWithTooFewSavedSpeedsIsAnErrorAndSkipped)
{
    Build({S("A", m_a)}, {}, {m_a, m_b});
    Activate();
    m_animator->SetEnabled(false);
    ASSERT_TRUE(m_animator->paused);
    // Saved speeds are matched to clip states by position. With one left, state 0 gets its speed
    // back and state 1 is reported and skipped instead of reading past the end of the list.
    m_animator->oriStateSpeeds.resize(1);
    m_animator->SetEnabled(true);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "no saved speed for clip state 1 @ Hero"));
    EXPECT_EQ(m_player->GetStateAt(0)->Speed(), 1.0f);
}

TEST_F(LitAnimatorMachineTest, DeactivationClearsTheMachinesAndTheNextEntryStartsOver)
{
    auto a = S("A", m_a);
    a->transitions = {Trans(1, {Cond(Mode::If, "go")})};
    Build({a, S("B", m_b)}, {Param(Type::Trigger, "go")}, {m_a, m_b});
    Activate();
    m_animator->SetTrigger("go");
    // Deactivating the object is not a pause: the machine loses its current state and transition,
    // the player stops, and paused stays false.
    m_obj->SetActive(false);
    EXPECT_FALSE(Machine().isRunning());
    EXPECT_EQ(Machine().currentTransition, nullptr);
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_FALSE(m_animator->paused);
    TakeSeen();
    m_obj->SetActive(true);
    // The run starts again at the default state, not at B where it was left. The trigger was used
    // up by the first move, so A is not left again at once.
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(TakeSeen(), (std::vector<std::string>{"+A"}));
}

// Without states there is no default state to enter. The layer is accepted, frames pass over it,
// and no events are raised.
TEST_F(LitAnimatorMachineTest, ALayerWithoutDefaultStateStaysIdle)
{
    Build({}, {}, {m_a});
    Activate();
    RunFrames(2);
    EXPECT_FALSE(Machine().isRunning());
    EXPECT_TRUE(TakeSeen().empty());
}

TEST_F(LitAnimatorMachineTest, HasStateAnswersFromTheFirstBuiltSet)
{
    Build({S("A", m_a), S("Base Layer.B", m_b)}, {}, {m_a, m_b});
    Activate();
    EXPECT_TRUE(m_animator->HasState(0, Ostrel::NameHash("Base Layer.B")));
    // The test has one layer, so 1 is out of range. HasState answers false for that, where Play
    // throws.
    EXPECT_FALSE(m_animator->HasState(1, Ostrel::NameHash("A")));
    // These edits come after the set of hashes was built. The old name is still found, while the
    // new name and the added state are not, so HasState cannot be used to see changes made at run
    // time.
    Machine().states[0]->name = "Renamed";
    Machine().states.push_back(S("Added", m_c));
    EXPECT_TRUE(m_animator->HasState(0, Ostrel::NameHash("A")));
    EXPECT_FALSE(m_animator->HasState(0, Ostrel::NameHash("Renamed")));
    EXPECT_FALSE(m_animator->HasState(0, Ostrel::NameHash("Added")));
}

TEST_F(LitAnimatorMachineTest, PlayScrubsWithoutEventsOrClips)
{
    Build({S("A", m_a), S("B", m_b)}, {}, {m_a, m_b});
    Activate();
    TakeSeen();
    // Play makes B current and moves its clip to the given time, but raises no enter or exit
    // events and does not start the clip. A becomes the last state, as after a normal move.
    m_animator->Play("B", 0, 0.5f);
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(Machine().lastState->name, "A");
    EXPECT_TRUE(TakeSeen().empty());
    EXPECT_FLOAT_EQ(m_player->GetState("b")->NormalizedTime(), 0.5f);
    EXPECT_FALSE(m_player->IsPlaying("b"));
    // An unknown state name is just logged, while a bad layer index throws. With the layers
    // removed, even index 0 is out of range.
    m_animator->Play("Nope", 0, 0.0f);
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "Can't find Nope"));
    EXPECT_THROW(m_animator->Play("B", 1, 0.0f), std::out_of_range);
    EXPECT_THROW(m_animator->Play("B", -1, 0.0f), std::out_of_range);
    m_animator->SetLayers({});
    EXPECT_THROW(m_animator->Play("B", 0, 0.0f), std::out_of_range);
}

TEST_F(LitAnimatorMachineTest, LookupsReadTheReplacedParameters)
{
    Build({S("A", m_a)}, {Param(Type::Float, "x")}, {m_a});
    Activate();
    // The lookup is made once before the replacement, so an answer remembered from the old list
    // would show up below.
    ASSERT_NE(m_animator->GetParameter("x"), nullptr);
    auto y = Param(Type::Float, "y");
    auto x = Param(Type::Float, "x");
    // Putting y first moves x from index 0 to 1 and also makes it a new object, so neither an old
    // index nor an old pointer would give the right answer.
    m_animator->SetParameters({y, x});
    EXPECT_EQ(m_animator->GetParameter("x"), x.get());
    EXPECT_EQ(m_animator->GetParameter("y"), y.get());
    EXPECT_EQ(m_animator->GetParameter("z"), nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Can't find parameter by nameHash: z"));
    // Two parameters share a name and thus a hash. The first one keeps it, and the duplicate is
    // logged with the hash as a number.
    m_animator->SetParameters({x, Param(Type::Bool, "x")});
    EXPECT_EQ(m_animator->GetParameter("x"), x.get());
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "参数重复 " + std::to_string(Ostrel::NameHash("x"))));
}

TEST_F(LitAnimatorMachineTest, SpeedWithoutLayersOnlyStoresAndWithLayersSetsEveryClipState)
{
    // The third state has neither name nor clip, which is why the expected warning names its index
    // 2 and then nothing. Clip c is in the player but in no state.
    Build({S("A", m_a), S("B", m_b), std::make_shared<LitAnimatorState>()}, {}, {m_a, m_b, m_c});
    Activate();
    m_animator->SetSpeed(2.0f);
    EXPECT_EQ(m_player->GetState("a")->Speed(), 2.0f);
    EXPECT_EQ(m_player->GetState("b")->Speed(), 2.0f);
    // The speed reaches clips through the states of the layers, so a clip that no state uses keeps
    // its own speed.
    EXPECT_EQ(m_player->GetState("c")->Speed(), 1.0f);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "state/clip null @state 2  "));
    m_animator->SetLayers({});
    // With no layers there is no state to pass the speed on to. The component remembers 0.5 and
    // the clip keeps the earlier 2.
    m_animator->SetSpeed(0.5f);
    EXPECT_EQ(m_animator->speed(), 0.5f);
    EXPECT_EQ(m_player->GetState("a")->Speed(), 2.0f);
}

TEST_F(LitAnimatorMachineTest, HandlersChangedDuringARaiseTakeEffectFromTheNext)
{
    Build({S("A", m_a), S("B", m_b)}, {Param(Type::Trigger, "go")}, {m_a, m_b});
    Machine().states[0]->transitions = {Trans(1, {Cond(Mode::If, "go")})};
    Machine().states[1]->transitions = {Trans(0, {Cond(Mode::If, "go")})};
    std::vector<std::string> calls;
    // These two integers are never read: their addresses serve as the keys under which handlers
    // are added and removed.
    int second = 0;
    int third = 0;
    m_animator->AddEnterHandler(&calls,
                                [&](LitAnimator* a, LitAnimatorState*)
                                {
                                    calls.push_back("first");
                                    a->RemoveEnterHandler(&second);
                                    a->AddEnterHandler(&third, [&](LitAnimator*, LitAnimatorState*)
                                                       { calls.push_back("third"); });
                                });
    m_animator->AddEnterHandler(&second, [&](LitAnimator*, LitAnimatorState*) { calls.push_back("second"); });
    Activate();
    // Entering A raises the event while the first handler edits the list. The removed handler is
    // already skipped in this raise, and the newly added one has to wait for a later raise.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    // Takes out the handler added during the first raise, so that entering B starts with the first
    // handler alone. That one removes a key already gone, which does no harm, and adds the third
    // again, which once more is not called in the same raise.
    m_animator->RemoveEnterHandler(&third);
    m_animator->SetTrigger("go");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(LitAnimatorMachineTest, OutOfRangeDataIsLoggedWithTheObjectAndSkipped)
{
    auto a = S("A", m_a);
    auto bad = Trans(7, {Cond(Mode::If, "go")});
    // The list holds a null transition, one to index 7 of three states, and one to index 1, where
    // the state is null. The last also has a null condition before the real one. None of them
    // leads to a usable state.
    a->transitions = {nullptr, bad, Trans(1, {nullptr, Cond(Mode::If, "go")})};
    Build({a, nullptr, S("C", m_c)}, {Param(Type::Trigger, "go")}, {m_a, m_c});
    Machine().anyStateTransitions = {nullptr};
    Activate();
    m_animator->SetTrigger("go");
    // The trigger is set and matches, but with no valid destination the machine stays in A. The
    // errors name the object, so bad data can be traced to its owner.
    EXPECT_EQ(Current(), "A");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "transition destination 7 is not a state @ Hero"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "null transition of state A @ Hero"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "null any-state transition @ Hero"));
    EXPECT_FALSE(m_animator->HasState(0, Ostrel::NameHash("B")));
    // The search by name passes over the null at index 1 and finds C behind it.
    EXPECT_EQ(m_animator->GetStatebyName("C"), Machine().states[2]);
}

TEST_F(LitAnimatorMachineTest, ClearEmptiesTheComponent)
{
    Build({S("A", m_a)}, {Param(Type::Float, "x")}, {m_a});
    Activate();
    // A speed other than the default is set first, so that its return to 1 can be seen after
    // Clear.
    m_animator->SetSpeed(3.0f);
    m_animator->Clear();
    EXPECT_TRUE(m_animator->layers.empty());
    EXPECT_TRUE(m_animator->parameters.empty());
    EXPECT_TRUE(m_animator->OnStateEnter.Empty());
    EXPECT_EQ(m_animator->speed(), 1.0f);
    // The lookup by name has to be emptied along with the list, or x would still be found after
    // its parameter was removed.
    EXPECT_EQ(m_animator->GetParameter("x"), nullptr);
    // One frame on the emptied component shows that updating needs no layers, parameters or
    // handlers.
    RunFrames(1);
}

} // namespace
