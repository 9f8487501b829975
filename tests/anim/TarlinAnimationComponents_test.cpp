// The tween components: what each reads and writes, the completion actions,
// the Bézier path, and the scripts' view (Play with a completion function,
// Play before the first enabling, Stop, the options).
#include "tests/luabridge/BridgeFixture.h"

#include "anim/AnimTemplateComponents.h"
#include "anim/TarlinAnimationComponents.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/Lua_Register.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Clock.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

using namespace TarlinAnimation;
using Ostrel::SceneObject;
using Ostrel::Vector3;

namespace
{

// Runs tween components frame by frame on a manual clock and checks the values they write, what
// happens at completion, and how Lua scripts and object templates drive them. Each test builds a
// component on an inactive object, fills in its data, then activates the object, which takes the
// start value and, unless auto-play is off, starts the tween. Frames then moves time on in fixed
// steps, so expected values are exact fractions of the way from start to end. The driver singleton
// and the engine clock are shared state, so both are set anew for each test.
class TarlinComponentsTest : public BridgeFixtureBase
{
protected:
    // The script tests call methods on components and construct TarlinTweenOptions from Lua, so
    // the fixture is given the full registration list rather than a hand-picked set of types.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        Core::TarlinDriveComponentSinge::ResetInstance();
        // A step of 0.25 has an exact binary form, so summed frame times carry no rounding error
        // and a one-second tween lands exactly on quarters.
        Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(0.25f));
    }
    // The base fixture is torn down first and the driver reset after it, so the next test starts
    // with a driver that holds no tweens from this one.
    void TearDown() override
    {
        BridgeFixtureBase::TearDown();
        Core::TarlinDriveComponentSinge::ResetInstance();
    }

    // The first frame after a play adds no progress, so n frames give (n - 1) * 0.25 seconds. For
    // a one-second tween, 2 frames reach a quarter, 3 reach half and 5 reach the end. The frame
    // counts in the tests rest on this.
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Ostrel::Engine::Instance().RunFrame();
    }

    // A component of type C on a new inactive object, its data set to run
    // one second in the update phase; Activate enables (and auto-plays) it.
    template <class C>
    C* Make(const std::string& name, Ostrel::TransformKind kind = Ostrel::TransformKind::Plain)
    {
        SceneObject* obj = SceneObject::Create(name, kind);
        // The object must be inactive before the component is added. On an active object the
        // component would be enabled at once and could start before the caller has set its data.
        obj->SetActive(false);
        C* component = obj->template AddComponent<C>();
        component->TarlinAnimationData->Duration = 1.0f;
        component->TarlinAnimationData->UpdaterTypeEnum = Core::UpdaterTypeEnum::Update;
        return component;
    }
};

// Runs the same half-way check in three coordinate spaces: world, local and anchored. The parent
// sits away from the origin, so that mixing up world and local space would show.
TEST_F(TarlinComponentsTest, PositionKinds)
{
    struct Case
    {
        const char* name;
        bool local, rect;
    };
    for (const Case& c : {Case{"world", false, false}, Case{"local", true, false}, Case{"rect", false, true}})
    {
        SceneObject* parent = SceneObject::Create("Parent", Ostrel::TransformKind::RectLayout);
        parent->GetTransform()->SetPosition({10.0f, 0.0f, 0.0f});
        auto* p = Make<TarlinAnimation_Position>(c.name, Ostrel::TransformKind::RectLayout);
        // Parenting and the space flags come before activation, because the start value is taken
        // in the chosen space when the component is first enabled.
        p->GetTransform()->SetParent(parent->GetTransform(), false);
        p->IsLocal = c.local;
        p->IsRectPosition = c.rect;
        p->TarlinAnimationData->EndValue = {4.0f, 8.0f, 0.0f};
        p->GetSceneObject()->SetActive(true);
        // The expected value is built from the start the component took itself, not from a fixed
        // number. With a start x of 10, for example, half way to 4 is 10 + (4 - 10) * 0.5 = 7.
        const Vector3 start = p->TarlinAnimationData->StartValue;
        Frames(3);
        const Vector3 half = {start.x + (4.0f - start.x) * 0.5f, start.y + (8.0f - start.y) * 0.5f, 0.0f};
        Vector3 got;
        if (c.rect)
            got = dynamic_cast<Ostrel::RectLayoutTransform*>(p->GetTransform())->AnchoredPosition3D();
        else
            got = c.local ? p->GetTransform()->LocalPosition() : p->GetTransform()->Position();
        EXPECT_FLOAT_EQ(got.x, half.x) << c.name;
        EXPECT_FLOAT_EQ(got.y, half.y) << c.name;
    }
}

TEST_F(TarlinComponentsTest, BezierPointAtLinearProgress)
{
    auto* p = Make<TarlinAnimation_Position>("Arc");
    p->IsBezier = true;
    // With the automatic start off, the tween begins at the StartValue given below instead of the
    // object's current position.
    p->AutoStartValue = false;
    // The two inner control points are offsets from the start, while EndValue is an absolute
    // position. A start of (1, 0) and an end of (4, 0) therefore give the curve an end offset of
    // (3, 0).
    p->BezierP1 = {1.0f, 1.0f, 0.0f};
    p->BezierP2 = {2.0f, 1.0f, 0.0f};
    p->TarlinAnimationData->StartValue = {1.0f, 0.0f, 0.0f};
    p->TarlinAnimationData->EndValue = {4.0f, 0.0f, 0.0f};
    // The eased value is not used.
    p->TarlinAnimationData->EaseType = Core::TarlinEaseMethod::InQuad;
    p->GetSceneObject()->SetActive(true);
    // Works out the expected point independently of the component. At t = 0.5, b and c are 0.375
    // and d is 0.125, so x = 1 + 0.375 + 0.75 + 0.375 = 2.5 and y = 0.75. Eased progress would be
    // 0.25 there and give a different point.
    auto bezier = [](double t)
    {
        // Control points 0, (1, 1), (2, 1), (3, 0), moved by (1, 0).
        const double b = 3 * (1 - t) * (1 - t) * t, c = 3 * (1 - t) * t * t, d = t * t * t;
        return std::pair<double, double>{1 + b * 1 + c * 2 + d * 3, b + c};
    };
    for (double t : {0.25, 0.5, 0.75, 1.0})
    {
        Frames(1);
        // The first sample needs two frames, since the first one adds no progress. Each later
        // sample is one frame further on.
        if (t == 0.25)
            Frames(1);
        const auto [x, y] = bezier(t);
        EXPECT_NEAR(p->GetTransform()->Position().x, x, 1e-5) << t;
        EXPECT_NEAR(p->GetTransform()->Position().y, y, 1e-5) << t;
    }
    Vector3 r;
    // The static helper takes all four points as they are, without moving them by a start, so x at
    // the middle is 1.5 rather than 2.5.
    TarlinAnimation_Position::Bezier_3ref(r, {0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(r.x, 1.5f);
    EXPECT_FLOAT_EQ(r.y, 0.75f);
}

// Runs five tweens side by side for half their duration, so one set of frames checks each kind of
// target.
TEST_F(TarlinComponentsTest, ScaleRotationColourAndAlpha)
{
    auto* scale = Make<TarlinAnimation_Scale>("Scale");
    scale->TarlinAnimationData->EndValue = {3.0f, 3.0f, 3.0f};
    auto* size = Make<TarlinAnimation_Scale>("Size", Ostrel::TransformKind::RectLayout);
    size->IsSizeDelta = true;
    dynamic_cast<Ostrel::RectLayoutTransform*>(size->GetTransform())->SetSizeDelta({10.0f, 20.0f});
    // A size has only two components, so the z of 5 has no effect on the result: 10 to 20 gives 15
    // and 20 to 40 gives 30.
    size->TarlinAnimationData->EndValue = {20.0f, 40.0f, 5.0f};
    auto* turn = Make<TarlinAnimation_Rotation>("Turn");
    turn->IsLocal = true;
    turn->TarlinAnimationData->EndValue = {0.0f, 60.0f, 0.0f};

    auto* colour = Make<TarlinAnimation_Color>("Colour", Ostrel::TransformKind::RectLayout);
    // The object carries both a graphic and a renderer, and one colour tween has to write to both.
    auto* graphic = colour->GetSceneObject()->AddComponent<Ostrel::UI::Image>();
    auto* renderer = colour->GetSceneObject()->AddComponent<Ostrel::MeshRenderer>();
    auto* shared = Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::Material>("Skin", "Lit"));
    shared->SetColor({0.5f, 0.5f, 0.5f, 1.0f});
    renderer->SetSharedMaterial(shared);
    colour->TarlinAnimationData->StartValue = {1.0f, 0.0f, 0.0f, 1.0f};
    colour->TarlinAnimationData->EndValue = {0.0f, 0.0f, 1.0f, 0.0f};

    auto* alpha = Make<TarlinAnimation_CanvasAlpha>("Alpha");
    auto* group = alpha->GetSceneObject()->AddComponent<Ostrel::UI::CanvasGroup>();
    // The alpha is set before activation so that it is taken as the start value. Half way from 0
    // to 0.8 is the 0.4 checked below.
    group->SetAlpha(0.0f);
    alpha->TarlinAnimationData->EndValue = 0.8f;

    for (TarlinAnimationComponent* c :
         std::initializer_list<TarlinAnimationComponent*>{scale, size, turn, colour, alpha})
        c->GetSceneObject()->SetActive(true);
    Frames(3);
    EXPECT_FLOAT_EQ(scale->GetTransform()->LocalScale().y, 2.0f);
    const auto& sd = dynamic_cast<Ostrel::RectLayoutTransform*>(size->GetTransform())->SizeDelta();
    EXPECT_FLOAT_EQ(sd.x, 15.0f);
    EXPECT_FLOAT_EQ(sd.y, 30.0f);
    EXPECT_NEAR(turn->GetTransform()->LocalEulerAngles().y, 30.0f, 1e-3);
    EXPECT_FLOAT_EQ(graphic->GetColor().r, 0.5f);
    EXPECT_FLOAT_EQ(graphic->GetColor().b, 0.5f);
    // The renderer's own copy takes the colour; the shared material keeps its own.
    Ostrel::Material* own = renderer->SharedMaterial();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->Name(), "Skin (Instance)");
    EXPECT_EQ(own->Shader(), "Lit");
    EXPECT_FLOAT_EQ(own->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(shared->GetColor().r, 0.5f);
    // Asking for the material after the tween has made the instance must return that same
    // instance, not a further copy.
    EXPECT_EQ(renderer->GetMaterial(), own);
    // The colour component does not take its start from the object; it uses the StartValue set
    // above, although this test never turns the automatic start off.
    EXPECT_FALSE(colour->AutoStartValue);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.4f);

    // Destroyed, the scale stops at its end value without a warning.
    m_logs.clear();
    Ostrel::Object::Destroy(scale->GetSceneObject());
    Frames(1);
    EXPECT_EQ(CountLogs(Ostrel::LogType::Warning), 0);
}

// Plays a half-second tween to its end once per completion action. The rows list what should
// remain afterwards; where the object is gone, the active and audio columns are not read.
TEST_F(TarlinComponentsTest, CompleteActions)
{
    struct Case
    {
        PlayEndAction action;
        bool active, objectAlive, componentAlive;
        int audioPlays;
    };
    for (const Case& c :
         {Case{PlayEndAction::None, true, true, true, 0}, Case{PlayEndAction::Disable, false, true, true, 0},
          Case{PlayEndAction::Destory, false, false, false, 0},
          Case{PlayEndAction::DestoryAnimation, true, true, false, 0},
          Case{PlayEndAction::PlayAudio, true, true, true, 1}})
    {
        auto* p = Make<TarlinAnimation_Position>("Target");
        auto* audio = p->GetSceneObject()->AddComponent<Ostrel::AudioSource>();
        p->TarlinAnimationData->Duration = 0.5f;
        p->CompleteAction = c.action;
        int completions = 0;
        p->GetSceneObject()->SetActive(true);
        // Set after activation has started the tween, which is early enough because no frame has
        // run yet.
        p->OnComplete = [&] { ++completions; };
        // Handles are used because some actions destroy the object or the component. A handle then
        // yields null, where the raw pointers p and audio would dangle.
        Ostrel::Handle<SceneObject> obj(p->GetSceneObject());
        Ostrel::Handle<TarlinAnimation_Position> component(p);
        // The third frame reaches 0.5 seconds and completes the tween. The fourth leaves room for
        // a destruction to take effect and would expose a second completion call.
        Frames(4);
        const int action = static_cast<int>(c.action);
        // The callback must run exactly once for each action, including those that destroy the
        // component.
        EXPECT_EQ(completions, 1) << action;
        ASSERT_EQ(obj.Get() != nullptr, c.objectAlive) << action;
        EXPECT_EQ(component.Get() != nullptr, c.componentAlive) << action;
        if (c.objectAlive)
        {
            EXPECT_EQ(obj->ActiveSelf(), c.active) << action;
            EXPECT_EQ(audio->PlayCount(), c.audioPlays) << action;
        }
    }
}

// Follows the stored Lua completion function through replacement, release after the call, and
// replacement from inside its own call.
TEST_F(TarlinComponentsTest, LuaPlayTwiceCallsOnlyTheSecondFunctionOnce)
{
    auto* p = Make<TarlinAnimation_Position>("Hero");
    // Auto-play is off so that only the script starts the tween. The object is still activated,
    // because a component that was never enabled has no tweener to play.
    p->IsAutoPlay = false;
    p->GetSceneObject()->SetActive(true);
    SetGlobal("tween", p);
    ASSERT_EQ(Run("first, second = 0, 0 "
                  "tween:Play(function() first = first + 1 end) "
                  "tween:Play(function() second = second + 1 end)"),
              "ok");
    Frames(10);
    EXPECT_EQ(Run("assert(first == 0 and second == 1, first .. ' ' .. second)"), "ok");
    // Once the function has been called its reference is dropped, which is why a later Play
    // without an argument calls nothing.
    EXPECT_EQ(p->cbref(), nullptr);
    // Played again without a function: nothing more is called.
    ASSERT_EQ(Run("tween:Play()"), "ok");
    Frames(10);
    EXPECT_EQ(Run("assert(second == 1)"), "ok");
    // A completion that plays again with a new function keeps that one.
    ASSERT_EQ(Run("tween:PlayReverse(function() second = second + 1 "
                  "tween:Play(function() first = first + 10 end) end)"),
              "ok");
    Frames(6);
    EXPECT_EQ(Run("assert(second == 2 and first == 0)"), "ok");
    Frames(6);
    EXPECT_EQ(Run("assert(first == 10, first)"), "ok");
    // An argument that is not a function makes the script call fail.
    EXPECT_NE(Run("tween:Play(5)"), "ok");
}

// A script that plays too early gets an error in the log, with its traceback and the object's
// name, but is not interrupted: Run still returns "ok".
TEST_F(TarlinComponentsTest, LuaPlayBeforeTheFirstEnablingOnlyLogs)
{
    auto* p = Make<TarlinAnimation_Position>("Sleeper");
    SetGlobal("tween", p);
    ASSERT_EQ(Run("tween:Play()"), "ok");
    ASSERT_EQ(Run("tween:PlayReverse()"), "ok");
    EXPECT_EQ(CountLogs(Ostrel::LogType::Error), 2);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "Lua traceback:"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "Sleeper"));
    EXPECT_EQ(p->Tweener(), nullptr);
    // Pause and Stop must cope with the missing tweener, since nothing has created one yet.
    EXPECT_EQ(Run("tween:Pause() tween:Stop()"), "ok");
}

TEST_F(TarlinComponentsTest, LuaStopReleasesTheCompletion)
{
    auto* p = Make<TarlinAnimation_Position>("Hero");
    p->IsAutoPlay = false;
    p->TarlinAnimationData->EndValue = {2.0f, 0.0f, 0.0f};
    p->GetSceneObject()->SetActive(true);
    SetGlobal("tween", p);
    ASSERT_EQ(Run("called = false tween:Play(function() called = true end)"), "ok");
    ASSERT_NE(p->cbref(), nullptr);
    // The registry index is copied before Stop, because cbref is null afterwards and the slot
    // could no longer be found.
    const int ref = p->cbref()->refValue();
    Frames(1);
    ASSERT_EQ(Run("tween:Stop()"), "ok");
    EXPECT_EQ(p->cbref(), nullptr);
    // Stop moves the target straight to the end value, although one frame has added no progress
    // yet.
    EXPECT_FLOAT_EQ(p->GetTransform()->Position().x, 2.0f);
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // The check asks only that the slot no longer holds the function, not that it is nil, because
    // Lua's own reference functions may leave a free-list number in a released slot.
    EXPECT_NE(LuaDLL::lua_type(L, -1), LUA_TFUNCTION);
    LuaDLL::lua_pop(L, 1);
    // Runs well past the one-second duration, so a completion call that was merely delayed would
    // show up here.
    Frames(10);
    EXPECT_EQ(Run("assert(not called)"), "ok");
    // Pause toggles.
    ASSERT_EQ(Run("tween:Play() tween:Pause()"), "ok");
    EXPECT_TRUE(p->Tweener()->IsPause);
    ASSERT_EQ(Run("tween:Pause()"), "ok");
    EXPECT_FALSE(p->Tweener()->IsPause);
}

// The object is never activated, so this also shows that options can be read and written before
// the first enabling. The first asserts see the duration and updater set by Make, and the new
// options object its own defaults. Enums cross to Lua as plain numbers: 27 comes back as OutBounce
// and a completion action of 2 as Destory.
TEST_F(TarlinComponentsTest, LuaOptionsRoundTrip)
{
    auto* p = Make<TarlinAnimation_Scale>("Hero");
    SetGlobal("tween", p);
    ASSERT_EQ(
        Run("local o = tween:GetOptions() "
            "assert(math.abs(o.Duration - 1) < 1e-6 and o.EaseType == 0 and o.UpdaterTypeEnum == 0) "
            "assert(o.DriveType == 1 and o.LoopCount == -1 and o.TimeCurve:Evaluate(0.5) == 0.5) "
            "local n = TarlinTweenOptions.TarlinTweenOptions() "
            "assert(math.abs(n.Duration - 0.35) < 1e-6 and n.UpdaterTypeEnum == 2) "
            "n.Duration = 2 n.DelayTime = 0.5 n.IsBack = true n.IsLoop = true n.IsReversal = true "
            "n.LoopCount = 3 n.IsCustomEase = true n.EaseType = 27 n.UpdaterTypeEnum = 3 "
            "tween:SetOptions(n) "
            "local g = tween:GetOptions() "
            "assert(g.Duration == 2 and g.DelayTime == 0.5 and g.IsBack and g.IsLoop and g.IsReversal) "
            "assert(g.LoopCount == 3 and g.IsCustomEase and g.EaseType == 27 and g.UpdaterTypeEnum == 3) "
            "tween.IsSizeDelta = true tween.IsAutoPlay = false tween.CompleteAction = 2 "
            "assert(tween.IsSizeDelta and not tween.IsAutoPlay and tween.CompleteAction == 2)"),
        "ok");
    EXPECT_EQ(p->TarlinAnimationData->Duration, 2.0f);
    EXPECT_EQ(p->TarlinAnimationData->EaseType, Core::TarlinEaseMethod::OutBounce);
    EXPECT_EQ(p->CompleteAction, PlayEndAction::Destory);
    EXPECT_NE(Run("tween:SetOptions(nil)"), "ok");
}

TEST_F(TarlinComponentsTest, DisablingStopsAtTheEnd)
{
    auto* p = Make<TarlinAnimation_Position>("Hero");
    p->TarlinAnimationData->EndValue = {2.0f, 0.0f, 0.0f};
    p->GetSceneObject()->SetActive(true);
    Frames(2);
    // Two frames have brought x to a quarter of the way, 0.5. Disabling then jumps to the end
    // value and leaves the tweener paused.
    p->SetEnabled(false);
    EXPECT_FLOAT_EQ(p->GetTransform()->Position().x, 2.0f);
    EXPECT_TRUE(p->Tweener()->IsPause);
    // Enabled again, it plays from the start taken at the first enabling.
    p->SetEnabled(true);
    EXPECT_FLOAT_EQ(p->GetTransform()->Position().x, 0.0f);
    // The new end applies to the tween already running. Half way from 0 to 4 is 2; keeping the old
    // end would give 1, and taking the start again from the stopped position would give 3.
    p->SetEndPosition({4.0f, 0.0f, 0.0f});
    Frames(3);
    EXPECT_FLOAT_EQ(p->GetTransform()->Position().x, 2.0f);
}

} // namespace

namespace
{

// Template fields arrive as strings, and each has to reach the right member with the right type:
// numbers, booleans written as words or digits, enums by number, and vectors and colours as
// comma-separated lists.
TEST_F(TarlinComponentsTest, TemplatesCarryTheOptions)
{
    // Registration comes before Instantiate, which has to find the component types by the names
    // used in the template.
    RegisterAnimTemplateComponents();
    Ostrel::TemplateNode node;
    node.components = {
        {"TarlinAnimation_Position",
         {{"Duration", "2"},
          {"DelayTime", "0.5"},
          {"IsLoop", "true"},
          {"LoopCount", "3"},
          {"EaseType", "27"},
          {"UpdaterTypeEnum", "0"},
          {"EndValue", "1,2,3"},
          {"IsLocal", "1"},
          {"BezierP1", "0,1,0"},
          {"CompleteAction", "1"},
          {"IsAutoPlay", "false"}}},
        {"TarlinAnimation_Color", {{"StartValue", "1,0,0,0.5"}}},
    };
    auto* tmpl = Ostrel::AssetStore::Instance().Adopt(
        std::make_unique<Ostrel::ObjectTemplate>("Tweened", std::vector{node}));
    SceneObject* obj = Ostrel::Instantiate(tmpl);
    ASSERT_NE(obj, nullptr);
    auto* p = obj->GetComponent<TarlinAnimation_Position>();
    ASSERT_NE(p, nullptr);
    const auto& data = *p->TarlinAnimationData;
    EXPECT_EQ(data.Duration, 2.0f);
    EXPECT_EQ(data.DelayTime, 0.5f);
    EXPECT_TRUE(data.IsLoop);
    EXPECT_EQ(data.LoopCount, 3);
    EXPECT_EQ(data.EaseType, Core::TarlinEaseMethod::OutBounce);
    EXPECT_EQ(data.UpdaterTypeEnum, Core::UpdaterTypeEnum::Update);
    EXPECT_EQ(data.EndValue, (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(p->IsLocal);
    EXPECT_EQ(p->BezierP1, (Vector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(p->CompleteAction, PlayEndAction::Disable);
    EXPECT_FALSE(p->IsAutoPlay);
    // The component is initialised on instantiation even though auto-play is off, so a script
    // could play it straight away.
    EXPECT_TRUE(p->IsInitialised());
    auto* c = obj->GetComponent<TarlinAnimation_Color>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->TarlinAnimationData->StartValue.a, 0.5f);
    // No frame has run, so the colour held by the component is still the red of the start value.
    EXPECT_FLOAT_EQ(c->mGetColor.r, 1.0f);

    Ostrel::TemplateNode bad = node;
    // The copied node gets a known component with an unknown field, so the error must come from
    // the field name and must mention it.
    bad.components = {{"TarlinAnimation_Scale", {{"Nonsense", "1"}}}};
    auto* badTmpl = Ostrel::AssetStore::Instance().Adopt(
        std::make_unique<Ostrel::ObjectTemplate>("Bad", std::vector{bad}));
    // Cleared so that the error looked for below can only come from the second template.
    m_logs.clear();
    Ostrel::Instantiate(badTmpl);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "Nonsense"));
}

} // namespace
