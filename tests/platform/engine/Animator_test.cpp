// The engine animator: parameters by name and by hash, damped floats, states
// that change only by Play (at the next evaluation) or a scripted
// transition, the state infos, initialisation from the controller, the
// frame's animation step, override controllers and animators made from
// template settings.
#include "EngineFixture.h"

#include "platform/engine/AnimationPhase.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/StateMachineBehaviour.h"
#include "platform/engine/Time.h"
#include "platform/engine/Vector3.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// Builds a two-layer sample controller, puts it on an animator of a fresh scene object and checks
// what the animator reports as it is driven. Most tests change something through a setter, Play or
// a transition, evaluate with Update or RunFrames, and then read parameters or state infos.
// Update(0) applies a pending Play without moving time, while RunFrames goes through the engine's
// whole frame, which lasts 0.25 s unless a test sets it otherwise. Log messages gather in m_logs,
// so a test that counts warnings for one call must clear the list first.
class AnimatorTest : public EngineFixture
{
protected:
    AnimationClip* Clip(const std::string& name, float length)
    {
        // Adopt takes over the clip, so the pointer handed back is borrowed and must not be
        // deleted by a test.
        return AssetStore::Instance().Adopt(std::make_unique<AnimationClip>(name, length));
    }

    // Base Layer: Idle (no clip, length 2, loop, tag "rest"), Walk (clip
    // walk of 1 s, speed 2, multiplied by "WalkSpeed"), Run (clip run of
    // 0.5 s); Upper: Wave (length 4).
    AnimatorController* MakeController()
    {
        // The clips have to exist before the states below take handles to them. Each call makes
        // new clips, so the two fields refer to the controller made last.
        m_walk = Clip("walk", 1.0f);
        m_run = Clip("run", 0.5f);
        AnimatorLayerDefinition base{"Base Layer", 1.0f, {}};
        base.states.push_back({"Idle", "rest", 2.0f, true, 1.0f, "", {}, {}});
        // The zero length does not reach the state info: a state with a clip reports the clip's
        // length, 1 s here and 4 s once an override replaces the clip.
        base.states.push_back(
            {"Walk", "move", 0.0f, true, 2.0f, "WalkSpeed", Handle<AnimationClip>(m_walk), {}});
        base.states.push_back({"Run", "move", 0.0f, false, 1.0f, "", Handle<AnimationClip>(m_run), {}});
        AnimatorLayerDefinition upper{"Upper", 0.5f, {}};
        upper.states.push_back({"Wave", "", 4.0f, false, 1.0f, "", {}, {}});
        // Each entry has a float, an int and a bool slot, and the type decides which one is the
        // default. Count therefore starts at 3 and Moving at true, though both have 0 as their
        // float.
        std::vector<AnimatorControllerParameter> parameters{
            {"Speed", AnimatorControllerParameterType::Float, 0.5f, 0, false},
            {"WalkSpeed", AnimatorControllerParameterType::Float, 1.0f, 0, false},
            {"Count", AnimatorControllerParameterType::Int, 0.0f, 3, false},
            {"Moving", AnimatorControllerParameterType::Bool, 0.0f, 0, true},
            {"Jump", AnimatorControllerParameterType::Trigger, 0.0f, 0, false},
        };
        // The order of the layers gives their indices, so Base Layer is 0 and Upper is 1 in the
        // calls of the tests. The first state of a layer is the one it starts in.
        return AnimatorController::Create("Hero", std::move(parameters), {base, upper});
    }

    Animator* MakeAnimator(RuntimeAnimatorController* controller)
    {
        // Giving the controller is what initialises the animator. A component just added has no
        // layers and answers a parameter read with a warning.
        Animator* animator = SceneObject::Create("Hero")->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(controller);
        return animator;
    }

    int Warnings() const
    {
        // Counts warnings alone, so errors and plain messages in m_logs do not change the result.
        int n = 0;
        for (const LoggedMessage& m : m_logs)
            n += m.type == LogType::Warning ? 1 : 0;
        return n;
    }

    AnimationClip* m_walk = nullptr;
    AnimationClip* m_run = nullptr;
};

TEST_F(AnimatorTest, ParametersByNameAndHashStartAtTheirDefaults)
{
    Animator* a = MakeAnimator(MakeController());
    ASSERT_TRUE(a->IsInitialized());
    EXPECT_EQ(a->ParameterCount(), 5);
    // Both functions must give the same number, because tests pass hashes from either of them to
    // the same animator.
    EXPECT_EQ(Animator::StringToHash("Speed"), NameHash("Speed"));
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(a->GetInteger(Animator::StringToHash("Count")), 3);
    EXPECT_TRUE(a->GetBool("Moving"));
    EXPECT_FALSE(a->GetBool("Jump"));

    // Names and hashes are mixed between setting and reading, which shows that both forms reach
    // one stored value.
    a->SetFloat(Animator::StringToHash("Speed"), 2.5f);
    a->SetInteger("Count", -4);
    a->SetBool(Animator::StringToHash("Moving"), false);
    a->SetTrigger("Jump");
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.5f);
    EXPECT_EQ(a->GetInteger("Count"), -4);
    EXPECT_FALSE(a->GetBool("Moving"));
    // A trigger stays set until it is reset: no transition consumes it.
    RunFrames(2);
    EXPECT_TRUE(a->GetBool("Jump"));
    a->ResetTrigger(Animator::StringToHash("Jump"));
    EXPECT_FALSE(a->GetBool("Jump"));
    // Every access above matched its parameter's type, so nothing may have been logged.
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(AnimatorTest, WrongParametersWarnAndChangeNothing)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the animator is
        // handed in as the argument.
        void (*act)(Animator&);
    };
    // Two cases use an unknown name or hash, the others a parameter that exists with another type.
    // A trigger is refused by SetBool even though GetBool can read it.
    const Case cases[] = {
        {"missing float", [](Animator& a) { a.SetFloat("Nope", 1.0f); }},
        {"bool as float", [](Animator& a) { a.SetFloat("Moving", 1.0f); }},
        {"float as int", [](Animator& a) { a.SetInteger("Speed", 7); }},
        {"trigger as bool", [](Animator& a) { a.SetBool("Jump", true); }},
        {"int as trigger", [](Animator& a) { a.SetTrigger("Count"); }},
        {"missing hash", [](Animator& a) { a.SetBool(12345, true); }},
    };
    Animator* a = MakeAnimator(MakeController());
    for (const Case& c : cases)
    {
        // Clearing for each case makes the count belong to that call alone, so a silent case
        // cannot be hidden by an earlier one that warned twice.
        m_logs.clear();
        c.act(*a);
        EXPECT_EQ(Warnings(), 1) << c.what;
    }
    // The defaults are still there: a refused call must not convert and store its value, such as 7
    // for the float Speed.
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_TRUE(a->GetBool("Moving"));
    EXPECT_EQ(a->GetInteger("Count"), 3);
    EXPECT_FALSE(a->GetBool("Jump"));
    m_logs.clear();
    // Reading an unknown parameter also warns once, and yields zero.
    EXPECT_EQ(a->GetInteger("Nope"), 0);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(AnimatorTest, DampedFloatFollowsTheSpringAndKeepsItsVelocity)
{
    Animator* a = MakeAnimator(MakeController());
    // The reference run keeps its own velocity, which SmoothDamp updates through the argument. If
    // the animator dropped its velocity between calls, the two would part from the second step on.
    Vector3 velocity;
    Vector3 expected(0.5f, 0, 0);
    for (int step = 0; step < 5; ++step)
    {
        a->SetFloat("Speed", 1.5f, 0.3f, 0.1f);
        // The damped value is carried in x alone, with y and z at zero, so the vector function
        // serves as a reference for a single float.
        expected = Vector3::SmoothDamp(expected, Vector3(1.5f, 0, 0), velocity, 0.3f, 0.1f);
        EXPECT_FLOAT_EQ(a->GetFloat("Speed"), expected.x) << step;
    }
    // After 5 steps of 0.1 s the value must still be under way, strictly between the start 0.5 and
    // the target 1.5. A setter that ignored the damping would already be at 1.5.
    EXPECT_GT(a->GetFloat("Speed"), 0.5f);
    EXPECT_LT(a->GetFloat("Speed"), 1.5f);
    // Another 200 steps make 20 s, far beyond the smooth time of 0.3 s, so the value has to
    // settle. Using the hash here continues the same motion that the name began.
    for (int step = 0; step < 200; ++step)
        a->SetFloat(Animator::StringToHash("Speed"), 1.5f, 0.3f, 0.1f);
    EXPECT_NEAR(a->GetFloat("Speed"), 1.5f, 1e-4f);
}

TEST_F(AnimatorTest, StateInfoOfTheDefaultStatesAndHasState)
{
    Animator* a = MakeAnimator(MakeController());
    EXPECT_EQ(a->LayerCount(), 2);
    EXPECT_EQ(a->GetLayerName(1), "Upper");
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f);
    const AnimatorStateInfo idle = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(idle.fullPathHash, NameHash("Base Layer.Idle"));
    EXPECT_EQ(idle.shortNameHash, NameHash("Idle"));
    EXPECT_EQ(idle.tagHash, NameHash("rest"));
    EXPECT_TRUE(idle.IsName("Idle"));
    EXPECT_TRUE(idle.IsName("Base Layer.Idle"));
    EXPECT_TRUE(idle.IsTag("rest"));
    EXPECT_FLOAT_EQ(idle.length, 2.0f);
    EXPECT_TRUE(idle.loop);
    EXPECT_FLOAT_EQ(idle.speed, 1.0f);
    EXPECT_FLOAT_EQ(idle.speedMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(idle.normalizedTime, 0.0f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).shortNameHash, NameHash("Wave"));
    // Without a transition there is no next state, and the info comes back empty, with a hash of
    // 0.
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).fullPathHash, 0);

    struct Case
    {
        int layer;
        const char* name;
        bool has;
    };
    // A state is found by its short name or by its path with the layer's name in front. Upper.Wave
    // therefore fails in layer 0, Base Layer.Wave names no state, and the layers 2 and -1 are out
    // of range and give false.
    const Case cases[] = {{0, "Walk", true},        {0, "Base Layer.Run", true},
                          {0, "Upper.Wave", false}, {1, "Upper.Wave", true},
                          {1, "Wave", true},        {2, "Wave", false},
                          {-1, "Idle", false},      {0, "Base Layer.Wave", false}};
    for (const Case& c : cases)
        EXPECT_EQ(a->HasState(c.layer, NameHash(c.name)), c.has) << c.layer << " " << c.name;
    // A layer out of range gives an empty info too, so callers can ask without checking the index
    // first.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(5).fullPathHash, 0);
}

TEST_F(AnimatorTest, PlayTakesEffectAtTheNextEvaluationAndTimeAdvances)
{
    Animator* a = MakeAnimator(MakeController());
    a->Play("Walk");
    // Play has only noted the request at this point, so the old state is still the one reported.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, NameHash("Idle"));
    // A step of zero evaluates the request but adds no time, which lets the frame below start from
    // exactly 0.
    a->Update(0.0f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, NameHash("Walk"));
    // One frame of 0.25 s: speed 1 * state speed 2 * WalkSpeed 1 / clip 1 s.
    RunFrames(1);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->SetSpeed(0.5f);
    a->SetFloat("WalkSpeed", 2.0f);
    // This frame adds 0.25 s * 0.5 * 2 * 2 / 1 s = 0.5 to the 0.5 already reached.
    RunFrames(1);
    const AnimatorStateInfo walk = a->GetCurrentAnimatorStateInfo(0);
    // Walk loops, yet its time reads 1.0 and not 0: normalized time keeps counting and is not
    // wrapped at the end of a loop.
    EXPECT_FLOAT_EQ(walk.normalizedTime, 1.0f);
    EXPECT_FLOAT_EQ(walk.speedMultiplier, 2.0f);
    EXPECT_FLOAT_EQ(walk.length, 1.0f);

    // The default time keeps the state playing now; a given one sets it.
    a->Play("Walk");
    a->Update(0.0f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
    a->Play(NameHash("Base Layer.Walk"), 0, 0.25f);
    a->Update(0.0f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    // Layer -1 finds the first layer that has the state.
    a->Play("Wave", -1, 0.5f);
    a->Update(0.0f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f);

    m_logs.clear();
    // Swim is in no layer and Wave is not in layer 0. Each request gives one warning and leaves
    // the playing state alone, and the count is taken after the evaluation so that a warning from
    // either moment is included.
    a->Play("Swim");
    a->Play("Wave", 0);
    a->Update(0.0f);
    EXPECT_EQ(Warnings(), 2);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, NameHash("Walk"));
}

TEST_F(AnimatorTest, ScriptedTransitionGivesTheNextStateUntilItEnds)
{
    Animator* a = MakeAnimator(MakeController());
    // Wave belongs to layer 1, so a transition to it within layer 0 is refused.
    EXPECT_FALSE(a->BeginTransition(0, NameHash("Wave")));
    ASSERT_TRUE(a->BeginTransition(0, NameHash("Run")));
    EXPECT_TRUE(a->IsInTransition(0));
    // Both states move during a transition. In 0.25 s Run covers 0.25 / 0.5 = 0.5 of its length,
    // and Idle 0.25 / 2 = 0.125.
    RunFrames(1);
    const AnimatorStateInfo next = a->GetNextAnimatorStateInfo(0);
    EXPECT_EQ(next.shortNameHash, NameHash("Run"));
    EXPECT_FALSE(next.loop);
    EXPECT_FLOAT_EQ(next.normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.125f);
    // Ending the transition makes the next state current at once; no evaluation is needed in
    // between, unlike with Play.
    a->EndTransition(0);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, NameHash("Run"));
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).fullPathHash, 0);
}

TEST_F(AnimatorTest, DisablingUndoesTheInitialisationAndEnablingStartsAfresh)
{
    AnimatorController* controller = MakeController();
    Animator* a = SceneObject::Create("Hero")->AddComponent<Animator>();
    EXPECT_FALSE(a->IsInitialized());
    EXPECT_EQ(a->LayerCount(), 0);
    m_logs.clear();
    // An animator without a controller answers with zero and one warning.
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.0f);
    EXPECT_EQ(Warnings(), 1);

    a->SetRuntimeAnimatorController(controller);
    EXPECT_TRUE(a->IsInitialized());
    // The parameter and the state are both moved off their defaults, so that the checks after
    // enabling can tell a fresh start from values that were kept.
    a->SetFloat("Speed", 9.0f);
    a->Play("Run");
    RunFrames(1);
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInitialized());
    // A disabled animator has no state to report, so the info is empty.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).fullPathHash, 0);
    a->SetEnabled(true);
    EXPECT_TRUE(a->IsInitialized());
    // Speed is 0.5 again and not 9, and the layer is back in Idle and not in Run.
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, NameHash("Idle"));

    // Deactivating the object undoes the initialisation just as disabling the component does.
    a->GetSceneObject()->SetActive(false);
    EXPECT_FALSE(a->IsInitialized());
    a->GetSceneObject()->SetActive(true);
    // Taking the controller away from an active animator also leaves it uninitialised.
    a->SetRuntimeAnimatorController(nullptr);
    EXPECT_FALSE(a->IsInitialized());
}

// Reads the animator's time in its update and late update.
class TimeProbe : public Behaviour
{
public:
    // Has to be set before the first frame, since both callbacks use it without a null check.
    Animator* animator = nullptr;
    // Gains two entries a frame, the one from Update first and the one from LateUpdate after it.
    std::vector<float> seen;

protected:
    void Update() override { seen.push_back(animator->GetCurrentAnimatorStateInfo(0).normalizedTime); }
    void LateUpdate() override { seen.push_back(animator->GetCurrentAnimatorStateInfo(0).normalizedTime); }
};

TEST_F(AnimatorTest, AnimationStepRunsAfterTheUpdatesAndBeforeTheLateUpdates)
{
    Animator* a = MakeAnimator(MakeController());
    auto* probe = a->GetSceneObject()->AddComponent<TimeProbe>();
    probe->animator = a;
    // The animator joins the animation step by itself; the test makes no Join call.
    EXPECT_TRUE(AnimationPhase::IsMember(*a));
    RunFrames(2);
    // Idle: 0.25 s of 2 s a frame.
    EXPECT_EQ(probe->seen, (std::vector<float>{0.0f, 0.125f, 0.125f, 0.25f}));

    // Membership follows the enabled state. Disabling also puts the time back to 0, which the
    // result below relies on: from 0.25 it would reach 0.75.
    a->SetEnabled(false);
    EXPECT_FALSE(AnimationPhase::IsMember(*a));
    a->SetEnabled(true);
    m_clock->SetFrameDelta(0.5f);
    Time::SetTimeScale(2.0f);
    RunFrames(1);
    // Game time: 0.5 s * 2 of 2 s.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);

    Object::Destroy(a);
    RunFrames(1);
    // A destroyed animator must not stay behind as a member that the next step would call.
    EXPECT_EQ(AnimationPhase::MemberCount(), 0);
}

// A member of the animation step of its own, recording its steps.
class Stepper : public Behaviour
{
public:
    std::vector<std::string>* log = nullptr;
    // The member that this one takes out of the step, or puts into it through joinOther, while the
    // members are being stepped.
    Stepper* leaveOther = nullptr;
    Stepper* joinOther = nullptr;

    // The step calls members through a plain function that receives the base type. The cast is
    // valid because Step is joined with Stepper objects alone.
    static void Step(Behaviour& member, float deltaTime)
    {
        auto& self = static_cast<Stepper&>(member);
        // std::to_string writes a float with six decimals, so a step of 0.25 s appears as 0.250000
        // in the expected logs.
        self.log->push_back(self.Name() + " " + std::to_string(deltaTime));
        // The exchange empties the field before the call, so each change is made once and is not
        // repeated in later frames.
        if (self.leaveOther != nullptr)
            AnimationPhase::Leave(*std::exchange(self.leaveOther, nullptr));
        if (self.joinOther != nullptr)
            AnimationPhase::Join(*std::exchange(self.joinOther, nullptr), &Step);
    }
};

TEST_F(AnimatorTest, AnimationStepMembersJoinAndLeaveSafely)
{
    std::vector<std::string> log;
    auto make = [&log](const char* name)
    {
        auto* s = SceneObject::Create(name)->AddComponent<Stepper>();
        s->log = &log;
        return s;
    };
    Stepper* a = make("a");
    Stepper* b = make("b");
    Stepper* c = make("c");
    AnimationPhase::Join(*a, &Stepper::Step);
    AnimationPhase::Join(*b, &Stepper::Step);
    // Joining again while already a member changes nothing, so the count below is 2 and a is
    // stepped once a frame.
    AnimationPhase::Join(*a, &Stepper::Step);
    EXPECT_EQ(AnimationPhase::MemberCount(), 2);
    // a makes b leave before its step and c join from the next frame.
    a->leaveOther = b;
    a->joinOther = c;
    RunFrames(1);
    // b joined before this frame but left before its turn, so it is not called. c joined too late
    // for the frame already in progress.
    EXPECT_EQ(log, (std::vector<std::string>{"a 0.250000"}));
    log.clear();
    b->GetSceneObject()->SetActive(false);
    // An inactive member may join. It counts as a member but is not stepped until its object is
    // active.
    AnimationPhase::Join(*b, &Stepper::Step);
    c->SetEnabled(false);
    RunFrames(1);
    // b's object is inactive and c is disabled: both passed over.
    EXPECT_EQ(log, (std::vector<std::string>{"a 0.250000"}));
    log.clear();
    c->SetEnabled(true);
    // Destroying the object removes a from the step without an explicit Leave.
    Object::DestroyImmediate(a->GetSceneObject());
    RunFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c 0.250000"}));
    // The two members are c and the inactive b, which shows that being passed over does not end a
    // membership.
    EXPECT_EQ(AnimationPhase::MemberCount(), 2);
}

TEST_F(AnimatorTest, OverrideControllerReplacesClipsByNameAndByClip)
{
    AnimatorController* base = MakeController();
    AnimatorOverrideController* over = AnimatorOverrideController::Create(base);
    AnimationClip* limp = Clip("limp", 4.0f);
    AnimationClip* sprint = Clip("sprint", 0.25f);
    // With no override set, a lookup gives the base's own clip, and a name the base does not know
    // gives null.
    EXPECT_EQ(over->Get("walk"), m_walk);
    EXPECT_EQ(over->Get("nothing"), nullptr);
    over->Set("walk", limp);
    // The key may be the original clip instead of its name; both ways fill the same table.
    over->Set(m_run, sprint);
    // A clip the base does not play is no key.
    over->Set(limp, sprint);
    EXPECT_EQ(over->OverridesCount(), 2);
    EXPECT_EQ(over->Get("walk"), limp);
    EXPECT_EQ(over->Get(m_run), sprint);
    // The list follows the order of the base's states, with the replacements in place of walk and
    // run.
    EXPECT_EQ(over->AnimationClips(), (std::vector<AnimationClip*>{limp, sprint}));

    Animator* a = MakeAnimator(over);
    ASSERT_TRUE(a->IsInitialized());
    a->Play("Walk");
    a->Update(0.0f);
    // The state is still Walk, but its length is that of limp, 4 s, and not the 1 s of the clip it
    // was defined with.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 4.0f);
    EXPECT_EQ(a->GetCurrentClip(0), limp);

    std::vector<AnimatorOverrideController::ClipPair> pairs;
    over->GetOverrides(pairs);
    ASSERT_EQ(pairs.size(), 2u);
    // Each pair holds the original clip first and its replacement second.
    EXPECT_EQ(pairs[0], (AnimatorOverrideController::ClipPair{m_walk, limp}));
    // A null replacement takes the override away, so walk plays its own clip again.
    pairs[0].second = nullptr;
    over->ApplyOverrides(pairs);
    EXPECT_EQ(over->Get("walk"), m_walk);
    // The animator playing Walk sees the change at once, with no new Play or Update: the length
    // goes from 4 s back to 1 s.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 1.0f);

    // A base leading back to the controller itself is taken as none.
    AnimatorOverrideController* outer = AnimatorOverrideController::Create(over);
    over->SetBaseController(outer);
    EXPECT_EQ(over->BaseController(), nullptr);
    EXPECT_EQ(over->OverridesCount(), 0);
}

TEST_F(AnimatorTest, InstantiatedCopyPlaysTheSameController)
{
    AnimatorController* controller = MakeController();
    Animator* a = MakeAnimator(controller);
    // A speed other than the normal 1 shows that the setting was copied and not just defaulted.
    a->SetSpeed(3.0f);
    SceneObject* copy = Instantiate(a->GetSceneObject(), nullptr, true);
    auto* b = copy->GetComponent<Animator>();
    ASSERT_NE(b, nullptr);
    // The copy shares the controller asset itself; its own animator is initialised from it without
    // a further call.
    EXPECT_EQ(b->GetRuntimeAnimatorController(), controller);
    EXPECT_FLOAT_EQ(b->Speed(), 3.0f);
    EXPECT_TRUE(b->IsInitialized());
}

TEST_F(AnimatorTest, TemplateSettingsMakeTheController)
{
    TemplateNode node;
    // Parameters are name, type and an optional default, parted by colons. States begin with
    // layer, name, tag and length, and a layer is made where its name first appears, so Base Layer
    // is 0 and Extra is 1. Speed is both a parameter and the multiplier of Opening.
    node.components.push_back(
        {"Animator",
         {{"controller", "Door"},
          {"parameters", "Open:Trigger;Speed:Float:1.5;Stage:Int:2;Locked:Bool:true"},
          {"states", "Base Layer,Closed,shut,1,0,1;Base Layer,Opening,,0.5,0,2,,Speed;Extra,Idle,,3,1,1"},
          {"speed", "0.5"}}});
    auto* tmpl = AssetStore::Instance().Adopt(std::make_unique<ObjectTemplate>("Door", std::vector{node}));
    SceneObject* door = Instantiate(tmpl);
    ASSERT_NE(door, nullptr);
    auto* a = door->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->IsInitialized());
    EXPECT_EQ(a->GetRuntimeAnimatorController()->Name(), "Door");
    EXPECT_FLOAT_EQ(a->Speed(), 0.5f);
    EXPECT_EQ(a->ParameterCount(), 4);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(a->GetInteger("Stage"), 2);
    EXPECT_TRUE(a->GetBool("Locked"));
    EXPECT_EQ(a->LayerCount(), 2);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).tagHash, NameHash("shut"));
    EXPECT_TRUE(a->HasState(0, NameHash("Base Layer.Opening")));
    EXPECT_TRUE(a->HasState(1, NameHash("Extra.Idle")));
    a->Play("Opening");
    // One evaluation both enters the state and advances it by the full step, so no Update(0) is
    // needed first.
    a->Update(0.25f);
    // 0.25 s * 0.5 * 2 * 1.5 / 0.5 s.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);

    struct Bad
    {
        const char* key;
        const char* value;
    };
    // The cases are an unknown type, a missing type, a state with too few fields, a length that is
    // no number, and a key the animator does not know.
    const Bad bads[] = {{"parameters", "Open:Vector"},
                        {"parameters", "Open"},
                        {"states", "Base Layer,A,,1,0"},
                        {"states", "L,A,,x,0,1"},
                        {"colour", "red"}};
    for (const Bad& bad : bads)
    {
        TemplateNode badNode;
        badNode.components.push_back({"Animator", {{bad.key, bad.value}}});
        auto* badTemplate =
            AssetStore::Instance().Adopt(std::make_unique<ObjectTemplate>("Bad", std::vector{badNode}));
        m_logs.clear();
        // Bad settings do not stop the instantiation: the object and its animator are made, but
        // the animator stays uninitialised and an error is logged.
        SceneObject* made = Instantiate(badTemplate);
        ASSERT_NE(made, nullptr) << bad.key;
        EXPECT_FALSE(made->GetComponent<Animator>()->IsInitialized()) << bad.key << " " << bad.value;
        ASSERT_FALSE(m_logs.empty()) << bad.key;
        EXPECT_EQ(m_logs.front().type, LogType::Error) << bad.key;
    }
}

} // namespace

namespace
{

// Records what a sibling of the animator reads in its OnDisable.
class DisableReader : public Behaviour
{
public:
    Animator* animator = nullptr;
    bool initializedAtDisable = false;
    float speedAtDisable = 0.0f;

protected:
    void OnDisable(DisableReason /*reason*/) override
    {
        // The value is read only while the animator is initialised, because a read after the reset
        // would warn and give zero anyway.
        initializedAtDisable = animator->IsInitialized();
        speedAtDisable = initializedAtDisable ? animator->GetFloat("Speed") : 0.0f;
    }
};

} // namespace

TEST_F(AnimatorTest, DeactivationResetsOnlyAfterTheOtherBehavioursDisable)
{
    struct Case
    {
        const char* name;
        bool deactivate; // else the animator itself is disabled
        // When false, the reader's fields are not checked: disabling the animator alone leaves its
        // sibling enabled, so the reader has nothing to record.
        bool readerSeesValues;
    };
    const Case cases[] = {
        {"object deactivated", true, true},
        {"animator disabled", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator* a = MakeAnimator(MakeController());
        auto* reader = a->GetSceneObject()->AddComponent<DisableReader>();
        reader->animator = a;
        // 7 differs from the default 0.5 and from the reader's initial 0, so the value seen can
        // only be the one set here.
        a->SetFloat("Speed", 7.0f);
        if (c.deactivate)
            a->GetSceneObject()->SetActive(false);
        else
            a->SetEnabled(false);
        if (c.readerSeesValues)
        {
            EXPECT_TRUE(reader->initializedAtDisable);
            EXPECT_FLOAT_EQ(reader->speedAtDisable, 7.0f);
        }
        // Whatever the siblings could still read, the reset has happened by the time the call
        // returns.
        EXPECT_FALSE(a->IsInitialized());
        if (c.deactivate)
            a->GetSceneObject()->SetActive(true);
        else
            a->SetEnabled(true);
        // Being enabled again starts from the controller's defaults, so the 7 is gone.
        EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    }
}

TEST_F(AnimatorTest, ClipInfosOfTheCurrentAndNextStates)
{
    Animator* a = MakeAnimator(MakeController());
    EXPECT_TRUE(a->GetCurrentAnimatorClipInfo(0).empty()); // Idle has no clip
    // A layer out of range gives an empty list, as a state without a clip does.
    EXPECT_TRUE(a->GetCurrentAnimatorClipInfo(5).empty());
    a->Play("Walk");
    a->Update(0.0f);
    // The next state's clip can be read straight after this call, with no evaluation in between.
    ASSERT_TRUE(a->BeginTransition(0, NameHash("Run")));
    const std::vector<AnimatorClipInfo> current = a->GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].clip, m_walk);
    // The current clip keeps its full weight of 1 although a transition has just begun.
    EXPECT_FLOAT_EQ(current[0].weight, 1.0f);
    const std::vector<AnimatorClipInfo> next = a->GetNextAnimatorClipInfo(0);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].clip, m_run);
    a->SetEnabled(false);
    EXPECT_TRUE(a->GetCurrentAnimatorClipInfo(0).empty());
}

namespace
{

// Logs "enter Layer:hash" and "exit Layer:hash"; may destroy the animator
// on an enter.
class StateProbe : public StateMachineBehaviour
{
public:
    std::vector<std::string>* log = nullptr;
    bool destroyOnEnter = false;

    void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layer) override
    {
        // Logged before the destruction below, so the entry is there even when this call ends the
        // animator.
        log->push_back("enter " + std::to_string(layer) + ":" + std::to_string(info.shortNameHash));
        // The reference to the animator is not used after this line, as its object is gone.
        if (destroyOnEnter)
            Object::DestroyImmediate(animator.GetSceneObject());
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& info, int layer) override
    {
        log->push_back("exit " + std::to_string(layer) + ":" + std::to_string(info.shortNameHash));
    }
};

// Builds the same text as StateProbe writes, as Exit does for the other callback; a change of the
// format has to be made in both places.
std::string Enter(int layer, const char* state)
{
    return "enter " + std::to_string(layer) + ":" + std::to_string(NameHash(state));
}

std::string Exit(int layer, const char* state)
{
    return "exit " + std::to_string(layer) + ":" + std::to_string(NameHash(state));
}

} // namespace

TEST_F(AnimatorTest, StateMachineBehavioursHearEnterAndExit)
{
    std::vector<std::string> log;
    auto probe = std::make_shared<StateProbe>();
    probe->log = &log;
    AnimatorLayerDefinition base{"Base Layer", 1.0f, {}};
    base.states.push_back({"Idle", "", 1.0f, true, 1.0f, "", {}, {probe}});
    // One probe is shared by the states and stands twice in Run. Duplicates are not merged, so
    // each change of Run logs two entries.
    base.states.push_back({"Run", "", 1.0f, true, 1.0f, "", {}, {probe, probe}});
    base.states.push_back({"Quiet", "", 1.0f, true, 1.0f, "", {}, {}});
    AnimatorController* controller = AnimatorController::Create("Probe", {}, {base});
    Animator* a = MakeAnimator(controller);
    // Attaching the controller does not enter the default state; that waits for the first
    // evaluation.
    EXPECT_TRUE(log.empty());

    a->Update(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{Enter(0, "Idle")}));
    a->Update(0.1f);
    a->Play("Idle");
    a->Update(0.0f);
    EXPECT_EQ(log.size(), 1u); // the same state goes on
    a->Play("Run");
    a->Update(0.0f);
    // The old state is left before the new one is entered.
    EXPECT_EQ(
        log, (std::vector<std::string>{Enter(0, "Idle"), Exit(0, "Idle"), Enter(0, "Run"), Enter(0, "Run")}));
    log.clear();
    ASSERT_TRUE(a->BeginTransition(0, NameHash("Quiet")));
    a->Update(0.1f);
    // Beginning and advancing a transition calls nothing. The exit comes only when it ends.
    EXPECT_TRUE(log.empty());
    a->EndTransition(0);
    // The calls come from EndTransition itself. Quiet has no behaviours, so Run's two exits are
    // all that is logged.
    EXPECT_EQ(log, (std::vector<std::string>{Exit(0, "Run"), Exit(0, "Run")}));

    // A behaviour that destroys the animator stops the calls at once.
    log.clear();
    probe->destroyOnEnter = true;
    a->Play("Run");
    a->Update(0.0f);
    // Run has two entries, but the first destroys the animator, so the second is not called. The
    // pointer must not be used from here on.
    EXPECT_EQ(log, (std::vector<std::string>{Enter(0, "Run")}));
}
