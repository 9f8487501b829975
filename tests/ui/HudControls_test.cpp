// The HUD's cool-down overlay and button, the bars, the back-button
// forwarder and the key bindings.
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/CoolDownComponet.h"
#include "ui/CooldownButton.h"
#include "ui/GUIRoot.h"
#include "ui/HudBars.h"
#include "ui/HudTemplates.h"
#include "ui/KTReturnComponent.h"
#include "ui/KeyBinding.h"
#include "ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using State = UI::Selectable::SelectionState;

// Makes an object with a rect layout transform, which CircularSlider's head needs for its cast.
// With a null parent the object stays at the top of the scene.
SceneObject* Child(const std::string& name, SceneObject* parent)
{
    SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
    if (parent != nullptr)
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
    return obj;
}

class HudControlsTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        // The hook set by the overlay test refers to a local of that test, which is gone by now.
        // It is cleared first, so that neither the teardown nor a later test can call it.
        CoolDownComponet::SetTimeManagerHook({});
        GUIRoot::ClearStaticState();
        EngineFixture::TearDown();
    }
};

TEST_F(HudControlsTest, CoolDownOverlayFillsRadiallyAndGreysWhileCooling)
{
    // One row per reading. The fill is the first value over the second, 1 / 4 = 0.25, or 1 - 0.25
    // = 0.75 when not forward, and stays within 0 to 1. The grey applies while the first value is
    // above zero, so 0 and -1 both give the ready colour.
    struct Case
    {
        bool forward;
        std::optional<CoolDownComponet::CoolDownData> item;
        float fill;
        float gray;
    };
    const float cooling = 110.0f / 255.0f;
    const Case cases[] = {
        {true, CoolDownComponet::CoolDownData{1.0f, 4.0f}, 0.25f, cooling},
        {false, CoolDownComponet::CoolDownData{1.0f, 4.0f}, 0.75f, cooling},
        {true, CoolDownComponet::CoolDownData{0.0f, 4.0f}, 0.0f, 1.0f},
        {false, CoolDownComponet::CoolDownData{-1.0f, 4.0f}, 1.0f, 1.0f},
        // No data: the ready colour, the fill as it was.
        {true, std::nullopt, 0.5f, 1.0f},
        // A zero duration never shows NaN.
        {true, CoolDownComponet::CoolDownData{1.0f, 0.0f}, 1.0f, cooling},
    };
    for (const Case& c : cases)
    {
        // The hook answers for index 7 alone, so a right fill also proves that the component asks
        // with its own CDIndex. Any other index would get no data and leave the fill at 0.5.
        CoolDownComponet::SetTimeManagerHook([&c](int index) -> std::optional<CoolDownComponet::CoolDownData>
                                             { return index == 7 ? c.item : std::nullopt; });
        SceneObject* obj = Child("CD", nullptr);
        auto* image = obj->AddComponent<UI::Image>();
        // A start value that the rows with data do not expect, so the row without data shows that
        // its fill was left alone.
        image->SetFillAmount(0.5f);
        auto* gray = Child("Gray", nullptr)->AddComponent<UI::Image>();
        auto* cd = obj->AddComponent<CoolDownComponet>();
        cd->CDIndex = 7;
        cd->IsForward = c.forward;
        cd->GrayGraphic = gray;
        RunFrames(1);
        // The test sets neither the type nor the fill method: the component itself turns a plain
        // image into a radial one.
        EXPECT_EQ(image->GetType(), UI::Image::Type::Filled);
        EXPECT_EQ(image->GetFillMethod(), UI::Image::FillMethod::Radial360);
        EXPECT_FLOAT_EQ(image->FillAmount(), c.fill) << c.forward;
        EXPECT_EQ(gray->GetColor(), (Color{c.gray, c.gray, c.gray, 1.0f})) << c.forward;
    }
}

// No hook is set here at all, which differs from a hook that returns no data: that one still sets
// the ready colour, while this case leaves both the image type and the grey graphic untouched.
TEST_F(HudControlsTest, CoolDownOverlayWithoutTheGameCoreDoesNothing)
{
    SceneObject* obj = Child("CD", nullptr);
    auto* image = obj->AddComponent<UI::Image>();
    auto* gray = Child("Gray", nullptr)->AddComponent<UI::Image>();
    gray->SetColor({0.1f, 0.2f, 0.3f, 1.0f});
    obj->AddComponent<CoolDownComponet>()->GrayGraphic = gray;
    RunFrames(2);
    EXPECT_EQ(image->GetType(), UI::Image::Type::Simple);
    EXPECT_EQ(gray->GetColor(), (Color{0.1f, 0.2f, 0.3f, 1.0f}));
}

class CooldownButtonTest : public HudControlsTest
{
protected:
    // Builds a button whose bar, if wanted, sits at Disabled/ProgressBar_CD below it. The bar is
    // not handed to the button, which has to find it by itself, so the children are made before
    // the component is added.
    CooldownButton* MakeButton(bool withSlider)
    {
        SceneObject* obj = Child("Btn", nullptr);
        if (withSlider)
            m_slider = Child("ProgressBar_CD", Child("Disabled", obj))->AddComponent<UI::Slider>();
        auto* button = obj->AddComponent<CooldownButton>();
        // The listener records the flag passed with each click: whether the button was already
        // cooling when it was pressed. The first press of a series therefore gives false.
        button->onClick().AddListener([this](bool inCooldown) { m_clicks.push_back(inCooldown); });
        return button;
    }

    UI::Slider* m_slider = nullptr;
    std::vector<bool> m_clicks;
};

TEST_F(CooldownButtonTest, WithoutASliderTheCooldownRunsUntilStopped)
{
    CooldownButton* button = MakeButton(false);
    button->Press();
    EXPECT_TRUE(button->IsInCooldown());
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_EQ(button->VisualState(), State::Disabled);
    EXPECT_TRUE(button->VisualStateInstant());
    // Twenty frames of 0.25 s are 5 s. Without a bar no time limit applies, and the cooldown lasts
    // until StartBtnCooldown(false).
    RunFrames(20);
    EXPECT_TRUE(button->IsInCooldown()) << "no bar ends it";
    // A press during the cooldown is still reported, with true, although the button is not
    // interactable. Listeners can thus tell a refused press from a real one.
    button->Press();
    EXPECT_EQ(m_clicks, (std::vector<bool>{false, true}));
    button->StartBtnCooldown(false);
    EXPECT_FALSE(button->IsInCooldown());
    EXPECT_EQ(button->VisualState(), State::Normal);
}

TEST_F(CooldownButtonTest, ZeroCooldownTimeRunsAOneSecondBarThatASecondPressDoesNotRestart)
{
    CooldownButton* button = MakeButton(true);
    // Zero is taken as one second, so the bar needs 1 / 0.25 = 4 steps.
    button->SetCooldownTime(0.0f);
    // The button has found its bar after one frame; the test checks this before it presses.
    RunFrames(1);
    ASSERT_EQ(button->CooldownSlider(), m_slider);
    // Frames of 0.25 s: the first step runs at the press.
    button->Press();
    EXPECT_FLOAT_EQ(m_slider->Value(), 0.25f);
    RunFrames(1);
    button->Press();
    EXPECT_EQ(m_clicks, (std::vector<bool>{false, true}));
    // The frame before the second press brought the bar to 0.5. Had that press restarted it, 0.75
    // and 1 would not follow directly.
    const float expected[] = {0.75f, 1.0f};
    for (float value : expected)
    {
        RunFrames(1);
        EXPECT_FLOAT_EQ(m_slider->Value(), value);
    }
    EXPECT_FALSE(button->IsInCooldown());
    EXPECT_EQ(button->VisualState(), State::Normal);
    // The cooldown is already over with the full bar. The bar itself goes back to 0 after 0.2 s,
    // which one frame of 0.25 s covers.
    RunFrames(1);
    EXPECT_FLOAT_EQ(m_slider->Value(), 0.0f) << "reset after 0.2 s";
}

TEST_F(CooldownButtonTest, DisabledCooldownsAndAnInactiveButtonIgnorePresses)
{
    CooldownButton* button = MakeButton(false);
    button->SetEnableCooldown(false);
    button->Press();
    EXPECT_FALSE(button->IsInCooldown());
    // An explicit SetInteractable(false) silences the press altogether, unlike a running cooldown,
    // which still reports it. The one recorded click comes from the press before, made with
    // cooldowns switched off.
    button->SetInteractable(false);
    button->Press();
    EXPECT_EQ(m_clicks, (std::vector<bool>{false}));
    button->SetInteractable(true);
    button->SetEnableCooldown(true);
    // The flag can also be set directly, without a press, and the visual state follows it both
    // ways.
    button->SetIsInCooldown(true);
    EXPECT_EQ(button->VisualState(), State::Disabled);
    button->SetIsInCooldown(false);
    EXPECT_EQ(button->VisualState(), State::Normal);
}

TEST_F(HudControlsTest, SlowDecreaseHoldsForTheDelayThenFallsToTheForeground)
{
    SceneObject* obj = Child("Bar", nullptr);
    auto* fg = Child("Fg", obj)->AddComponent<UI::Slider>();
    auto* bg = Child("Bg", obj)->AddComponent<UI::Slider>();
    fg->SetValue(1.0f);
    bg->SetValue(1.0f);
    auto* bar = obj->AddComponent<ProgressBarSlowDecrease>();
    bar->foreground = fg;
    bar->background = bg;
    // Both bars start equal, so these frames begin no fall; the delay counts from the drop of the
    // foreground below.
    RunFrames(2);
    fg->SetValue(0.6f);
    // Frames of 0.25 s: held at 1 for 0.5 s.
    RunFrames(3);
    EXPECT_EQ(bg->Value(), 1.0f);
    EXPECT_GT(bar->triggerTime, 0.0f);
    RunFrames(1);
    EXPECT_TRUE(bar->inDecresing);
    // One frame of falling takes 0.1 * 0.25 = 0.025 off the bar: 1 - 0.025 = 0.975.
    EXPECT_NEAR(bg->Value(), 0.975f, 1e-6f);
    // 0.1 per second: 0.4 takes 4 s, 16 frames.
    RunFrames(14);
    EXPECT_TRUE(bar->inDecresing);
    // After 15 falling frames the bar is at about 1 - 15 * 0.025 = 0.625, just above its goal.
    EXPECT_GT(bg->Value(), 0.6f);
    RunFrames(2);
    // The comparison is exact on purpose: sixteen float subtractions could miss 0.6 slightly, so
    // the last step has to take over the foreground's value.
    EXPECT_EQ(bg->Value(), 0.6f);
    EXPECT_FALSE(bar->inDecresing);
    EXPECT_EQ(bar->triggerTime, 0.0f);

    fg->SetValue(0.2f);
    RunFrames(1);
    // Finishing by hand skips both the delay and the slow fall: the background jumps to the
    // foreground at once.
    bar->SetDecreaseFinish();
    EXPECT_EQ(bg->Value(), 0.2f);
}

TEST_F(HudControlsTest, CircularSliderHeadFollowsTheFillOutsideTheHiddenRange)
{
    struct Case
    {
        float fill;
        bool atZero;
        bool shown;
    };
    // The hidden range set below is 0 to 0.1. Without showBarHeadAtZeroPoint a fill of 0.05 hides
    // the head, and so does a full ring; with it both are shown. Fills of 0.25 and 0.5 lie outside
    // the range and are shown either way.
    const Case cases[] = {
        {0.5f, false, true}, {1.0f, false, false}, {0.05f, false, false},
        {0.05f, true, true}, {1.0f, true, true},   {0.25f, false, true},
    };
    for (const Case& c : cases)
    {
        SceneObject* obj = Child("Ring", nullptr);
        auto* bar = obj->AddComponent<UI::Image>();
        bar->SetFillAmount(c.fill);
        SceneObject* head = Child("Head", obj);
        auto* slider = obj->AddComponent<CircularSlider>();
        slider->_bar = bar;
        slider->barHead = dynamic_cast<RectLayoutTransform*>(head->GetTransform());
        slider->showBarHeadAtZeroPoint = c.atZero;
        slider->headFillAmountMinValue = 0.0f;
        slider->headFillAmountMaxValue = 0.1f;
        RunFrames(1);
        EXPECT_EQ(head->ActiveSelf(), c.shown) << c.fill << ' ' << c.atZero;
        if (c.shown)
        {
            const float z = head->GetTransform()->LocalRotation().EulerAngles().z;
            // The head turns clockwise, by -360 degrees times the fill. Adding 720 keeps the
            // argument of fmod positive, since fmod keeps the sign: a fill of 0.25 gives -90 + 720
            // = 630, which leaves 270.
            EXPECT_NEAR(z, std::fmod(c.fill * -360.0f + 720.0f, 360.0f), 1e-3f) << c.fill;
        }
    }
}

TEST_F(HudControlsTest, SwitchColorTintsTheGraphicBesideIt)
{
    SceneObject* obj = Child("Toggle", nullptr);
    auto* graphic = obj->AddComponent<UI::Image>();
    auto* sw = obj->AddComponent<SwitchColor>();
    // The component is given no graphic and no colours: it tints the graphic on its own object,
    // with its defaults of green for on and mid-grey for off.
    sw->OnValueChanged(true);
    EXPECT_EQ(graphic->GetColor(), (Color{0.0f, 1.0f, 0.0f, 1.0f}));
    sw->OnValueChanged(false);
    EXPECT_EQ(graphic->GetColor(), (Color{0.5f, 0.5f, 0.5f, 1.0f}));
}

// Panel ── A ── Deep ── Target
//       └─ Target (second, not found first)
class ReturnComponentTest : public HudControlsTest
{
protected:
    void SetUp() override
    {
        HudControlsTest::SetUp();
        m_panel = Child("Panel", nullptr);
        SceneObject* a = Child("A", m_panel);
        m_deep = Child("Target", Child("Deep", a));
        // This Target is nearer to the panel but comes after A. A search level by level would
        // return it; depth first reaches the one under Deep before.
        Child("Target", m_panel);
    }

    SceneObject* m_panel = nullptr;
    SceneObject* m_deep = nullptr;
};

TEST_F(ReturnComponentTest, TargetsBySelfDotDotAndDepthFirstName)
{
    SceneObject* a = m_panel->GetTransform()->GetChild(0)->GetSceneObject();
    struct Case
    {
        KTReturnComponent::TargetType type;
        std::string name;
        SceneObject* expected;
    };
    // The component sits on A, so "." is A and ".." is the panel. An empty name or one that is not
    // found gives no target, and neither does Other without a panel name.
    const Case cases[] = {
        {KTReturnComponent::TargetType::Self, "", a},
        {KTReturnComponent::TargetType::Child, ".", a},
        {KTReturnComponent::TargetType::Child, "..", m_panel},
        {KTReturnComponent::TargetType::Child, "Target", m_deep},
        {KTReturnComponent::TargetType::Child, "Missing", nullptr},
        {KTReturnComponent::TargetType::Child, "", nullptr},
        {KTReturnComponent::TargetType::Other, "Target", nullptr},
    };
    for (const Case& c : cases)
    {
        auto* ret = a->AddComponent<KTReturnComponent>();
        ret->nType = c.type;
        ret->TargetObjName = c.name;
        ret->FindTargetObj();
        EXPECT_EQ(ret->TargetObj.Get(), c.expected) << c.name;
        // None of these targets has a button, and some rows have no target at all; the click must
        // get through both without failing.
        ret->InvokeClick();
        // Removed at once, so that each row works with a single fresh component on A.
        Object::DestroyImmediate(ret);
    }
    EXPECT_EQ(KTReturnComponent::Search(m_panel, ".."), nullptr) << "none above the top";
}

TEST_F(ReturnComponentTest, OtherFindsAPanelUnderTheUIRootAndPressesItsTarget)
{
    GUIRoot::Init();
    // Other looks the panel up by name below the UI root's canvas, so the panel is moved there
    // first. The component itself sits on an object outside that tree.
    m_panel->GetTransform()->SetParent(GUIRoot::GetOGUIRootObj()->GetTransform(), false);
    auto* button = m_deep->AddComponent<CooldownButton>();
    std::vector<bool> clicks;
    button->onClick().AddListener([&clicks](bool inCooldown) { clicks.push_back(inCooldown); });
    auto* ret = Child("Back", nullptr)->AddComponent<KTReturnComponent>();
    ret->nType = KTReturnComponent::TargetType::Other;
    ret->TargetPanelName = "Panel";
    ret->TargetObjName = "Target";
    // The first frame makes the component look for its target on its own; the test has not called
    // FindTargetObj yet.
    RunFrames(1);
    EXPECT_EQ(ret->TargetObj.Get(), m_deep);
    ret->InvokeClick();
    // The first press starts the cooldown and the second falls into it, so the forwarded clicks
    // carry the same flags as direct presses: false, then true.
    ret->InvokeClick();
    EXPECT_EQ(clicks, (std::vector<bool>{false, true}));
    // The old target is cleared by hand, so the null below means that the lookup under the unknown
    // panel name found nothing.
    ret->TargetObj = nullptr;
    ret->TargetPanelName = "Nowhere";
    ret->FindTargetObj();
    EXPECT_EQ(ret->TargetObj.Get(), nullptr);
    ret->InvokeClick();
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(HudControlsTest, KeyBindingsAreListedWhileEnabled)
{
    const auto key = static_cast<KeyCode>(97);
    EXPECT_FALSE(KeyBinding::IsBound(key));
    SceneObject* obj = Child("Key", nullptr);
    auto* binding = obj->AddComponent<KeyBinding>();
    // The key is assigned after the component was added and is found all the same: IsBound reads
    // the current key of the enabled bindings, not the one they started with.
    binding->keyCode = key;
    EXPECT_TRUE(KeyBinding::IsBound(key));
    EXPECT_FALSE(KeyBinding::IsBound(KeyCode::Escape));
    binding->SetEnabled(false);
    EXPECT_FALSE(KeyBinding::IsBound(key));
    binding->SetEnabled(true);
    EXPECT_TRUE(KeyBinding::IsBound(key));
    // Destroying the object has to take its binding off the static list as well, or later lookups
    // would read a dead component.
    Object::DestroyImmediate(obj);
    EXPECT_FALSE(KeyBinding::IsBound(key));
}

TEST_F(HudControlsTest, TemplatesFromABundleCarryTheSettings)
{
    UI::UIPackage::Register();
    HudTemplates::Register();
    BundleAssetRecord panel;
    panel.kind = AssetKind::ObjectTemplate;
    panel.name = "ui/prefab/Hud";
    // Nodes are named by their path from the template's root, which has the empty path, and
    // parents come before children. Settings are strings; one that names an object holds such a
    // full path, so Bars can refer to Skill/Bar in another branch.
    panel.nodes = {
        {"", true, true, {}},
        {"Stick",
         true,
         true,
         {{"VirtualJoystick",
           {{"JoystickGroup", "Stick/Group"},
            {"JoystickGraphic", "Stick/Group/Knob"},
            {"IsRelocation", "1"},
            {"Spring", "10"},
            {"ForwardTime", "2"}}}}},
        {"Stick/Group", true, true, {}},
        {"Stick/Group/Knob", true, true, {}},
        {"Skill",
         true,
         true,
         {{"CooldownButton", {{"CooldownTime", "3"}, {"CooldownSlider", "Skill/Bar"}}},
          {"KTReturnComponent", {{"nType", "2"}, {"TargetObjName", ".."}, {"nPriority", "4"}}},
          {"KeyBinding", {{"keyCode", "97"}, {"modifier", "4"}, {"action", "1"}}}}},
        {"Skill/Bar", true, true, {{"Slider", {}}}},
        {"Bars",
         true,
         true,
         {{"ProgressBarSlowDecrease", {{"foreground", "Skill/Bar"}, {"delay", "2"}}},
          {"CoolDownComponet", {{"CDIndex", "9"}, {"IsForward", "0"}}}}},
    };
    BundleBody body;
    body.name = "hud";
    body.assets.push_back(panel);
    // The record is written to bytes and read back, so the settings also have to survive the
    // bundle format.
    Resources::AddBundle(AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body)));
    auto* original = dynamic_cast<ObjectTemplate*>(Resources::Load("ui/prefab/Hud"));
    ASSERT_NE(original, nullptr);
    SceneObject* made = Instantiate(original);
    ASSERT_NE(made, nullptr);
    RunFrames(1);
    Transform* root = made->GetTransform();
    auto* stick = root->Find("Stick")->GetSceneObject()->GetComponent<VirtualJoystick>();
    ASSERT_NE(stick, nullptr);
    // References must point into the new instance, hence the comparison with objects found below
    // its own root.
    EXPECT_EQ(stick->_joystickGroup.Get(), root->Find("Stick/Group"));
    EXPECT_EQ(stick->_joystickGraphic.Get(), root->Find("Stick/Group/Knob"));
    EXPECT_TRUE(stick->_isRelocation);
    EXPECT_EQ(stick->_spring, 10.0f);
    EXPECT_EQ(stick->_forwardTime, 2.0f);
    SceneObject* skill = root->Find("Skill")->GetSceneObject();
    auto* button = skill->GetComponent<CooldownButton>();
    EXPECT_EQ(button->CooldownTime(), 3.0f);
    EXPECT_EQ(button->CooldownSlider(),
              root->Find("Skill/Bar")->GetSceneObject()->GetComponent<UI::Slider>());
    auto* ret = skill->GetComponent<KTReturnComponent>();
    // Skill is a direct child of the instance's root, so ".." leads to the instance itself.
    EXPECT_EQ(ret->TargetObj.Get(), made) << "found at start";
    EXPECT_EQ(ret->nPriority, 4);
    auto* binding = skill->GetComponent<KeyBinding>();
    // Enum settings are stored as numbers: here 4 is None, so a modifier of zero would not mean
    // "no modifier".
    EXPECT_EQ(binding->modifier, KeyBinding::Modifier::None);
    EXPECT_EQ(binding->action, KeyBinding::Action::Submit);
    EXPECT_TRUE(KeyBinding::IsBound(static_cast<KeyCode>(97)));
    SceneObject* bars = root->Find("Bars")->GetSceneObject();
    EXPECT_EQ(bars->GetComponent<ProgressBarSlowDecrease>()->delay, 2.0f);
    EXPECT_EQ(bars->GetComponent<ProgressBarSlowDecrease>()->foreground.Get(), button->CooldownSlider());
    EXPECT_EQ(bars->GetComponent<CoolDownComponet>()->CDIndex, 9);
    EXPECT_FALSE(bars->GetComponent<CoolDownComponet>()->IsForward);
}

} // namespace
