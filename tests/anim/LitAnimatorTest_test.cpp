// The comparison panel: the target frame rate every frame, the button
// triggers on a low mouse press and release, and its buttons (a row of
// triggers, a row of bools coloured by their value) acting on the animator.
#include "AnimFixture.h"

#include "anim/LitAnimatorTest.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/Input.h"

#include <gtest/gtest.h>

namespace
{

using namespace AnimTesting;
using Type = LitAnimatorParameterType;

// Drives a LitAnimatorTest panel against a one-state animator, checking input into the animator
// and animator state shown on the buttons. SetUp builds and activates the animator before handing
// it to the panel. Each test then simulates mouse or button input, runs a frame so that the panel
// acts on it, and reads the result from the parameter's defaultBool, where triggers are kept as
// well as bools.
class LitAnimatorTestPanel : public AnimFixture
{
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        Build({std::make_shared<LitAnimatorState>(Clip("idle", 1.0f), "Idle")},
              {Param(Type::Trigger, "Normal"), Param(Type::Trigger, "Pressed"), Param(Type::Trigger, "Jump"),
               Param(Type::Bool, "Run")},
              {});
        Activate();
        m_panel = Ostrel::SceneObject::Create("Panel")->AddComponent<LitAnimatorTest>();
        m_panel->lator = m_animator;
        m_panel->triggerNames = {"Jump"};
        m_panel->boolNames = {"Run"};
        m_panel->floatNames = {"Speed"};
    }
    bool Flag(const char* name) { return m_animator->GetParameter(name)->defaultBool; }
    LitAnimatorTest* m_panel = nullptr;
};

TEST_F(LitAnimatorTestPanel, SetsTheFrameRateAndTheButtonTriggersOnALowPressAndRelease)
{
    m_panel->targetFrameRate = 40;
    // Height counts from the bottom: 700 lies above the 0.8 limit and 100, used below, lies under
    // it.
    Ostrel::Input::SetMousePosition(Ostrel::Vector3(10, 700, 0));
    Ostrel::Input::PressMouseButton(0);
    RunFrames(1);
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), 40);
    EXPECT_FALSE(Flag("Pressed")) << "a press above 0.8 of the height is not the button's";
    Ostrel::Input::ReleaseMouseButton(0);
    RunFrames(1);
    Ostrel::Input::SetMousePosition(Ostrel::Vector3(10, 100, 0));
    Ostrel::Input::PressMouseButton(0);
    RunFrames(1);
    EXPECT_TRUE(Flag("Pressed"));
    Ostrel::Input::ReleaseMouseButton(0);
    RunFrames(1);
    EXPECT_TRUE(Flag("Normal"));
    // Idle has no transition that could consume a trigger, so it is the release that clears
    // Pressed.
    EXPECT_FALSE(Flag("Pressed"));
}

TEST_F(LitAnimatorTestPanel, ItsButtonsSetTriggersAndToggleBools)
{
    RunFrames(1);
    const auto& buttons = Ostrel::ImmediateGui::Buttons();
    ASSERT_EQ(buttons.size(), 2u) << "float and int names are not shown";
    EXPECT_EQ(buttons[0].text, "Jump");
    EXPECT_EQ(buttons[0].rect.y, 0.0f);
    EXPECT_EQ(buttons[0].rect.width, 128.0f);
    EXPECT_EQ(buttons[1].text, "Run");
    // The bool row starts 72 below the trigger row, which sits at 0.
    EXPECT_EQ(buttons[1].rect.y, 72.0f);
    EXPECT_EQ(buttons[1].color.r, 0.0f) << "green while off";
    Ostrel::ImmediateGui::Press("Run");
    Ostrel::ImmediateGui::Press("Jump");
    RunFrames(1);
    EXPECT_TRUE(Flag("Run"));
    EXPECT_TRUE(Flag("Jump"));
    // The colour follows the value at drawing time, so a further frame is run after the toggle.
    RunFrames(1);
    EXPECT_EQ(Ostrel::ImmediateGui::Buttons()[1].color.r, 1.0f) << "white while on";
}

} // namespace
