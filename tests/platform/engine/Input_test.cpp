// Injected keys (by code and name), mouse buttons, mouse position, wheel,
// touches, axes, text and sensors, seen from the next frame on.
#include "EngineFixture.h"

#include "platform/engine/Input.h"
#include "platform/engine/KeyNames.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenKeyboard.h"

#include <gmock/gmock.h>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// Injects input and checks when scripts see it. Injected events are queued and become visible
// together at the next frame, so most tests inject, check that nothing has changed yet, call
// RunFrames(1) and then read. Edges, wheel movement, touches and typed text last one frame, while
// held keys, the mouse position and axis values stay until changed.
class InputTest : public EngineFixture
{
protected:
    struct KeyState
    {
        bool down;
        bool held;
        bool up;
        // Lets a test compare all three flags at once, so an unexpected flag fails as well as an
        // absent one.
        bool operator==(const KeyState&) const = default;
    };

    static KeyState Escape()
    {
        return {Input::GetKeyDown(KeyCode::Escape), Input::GetKey(KeyCode::Escape),
                Input::GetKeyUp(KeyCode::Escape)};
    }
};

TEST_F(InputTest, KeyDownAndUpLastOneFrameEach)
{
    Input::PressKey(KeyCode::Escape);
    EXPECT_EQ(Escape(), (KeyState{false, false, false})); // not before the next frame
    RunFrames(1);
    EXPECT_EQ(Escape(), (KeyState{true, true, false}));
    RunFrames(1);
    EXPECT_EQ(Escape(), (KeyState{false, true, false}));
    Input::ReleaseKey(KeyCode::Escape);
    RunFrames(1);
    EXPECT_EQ(Escape(), (KeyState{false, false, true}));
    RunFrames(1);
    EXPECT_EQ(Escape(), (KeyState{false, false, false}));

    // Both within one frame: down and up in it, not held after.
    Input::PressKey(KeyCode::Escape);
    Input::ReleaseKey(KeyCode::Escape);
    RunFrames(1);
    // A press and release between two frames is not lost: both edges are reported although the key
    // ends up released.
    EXPECT_EQ(Escape(), (KeyState{true, false, true}));
}

TEST_F(InputTest, MouseButtonsAreKeysAndStateFollowsTheFrame)
{
    Input::PressMouseButton(1);
    Input::SetMousePosition({10.0f, 20.0f, 0.0f});
    Input::SetMouseScrollDelta({0.0f, 2.0f});
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::MousePosition(), Vector3(0.0f, 0.0f, 0.0f));
    RunFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // Mouse buttons share the key table, numbered upwards from Mouse0, so button 1 is also the key
    // after it.
    EXPECT_TRUE(Input::GetKey(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + 1)));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vector3(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0.0f, 2.0f));
    Input::ReleaseMouseButton(1);
    RunFrames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::MousePosition(), Vector3(10.0f, 20.0f, 0.0f)); // stays
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0.0f, 0.0f));      // one frame only

    // Valid buttons are 0 to 6; the numbers just outside throw both when read and when injected.
    for (const int button : {-1, 7})
    {
        EXPECT_THROW(Input::GetMouseButton(button), std::invalid_argument) << button;
        EXPECT_THROW(Input::PressMouseButton(button), std::invalid_argument) << button;
    }
}

TEST_F(InputTest, TouchesAreTheFramesOnly)
{
    Touch first;
    first.fingerId = 3;
    first.position = {5.0f, 6.0f};
    first.tapCount = 1;
    // Copies the position and tap count; only the fields set below differ.
    Touch second = first;
    second.fingerId = 4;
    second.phase = TouchPhase::Moved;
    second.type = TouchType::Stylus;
    Input::AddTouch(first);
    Input::AddTouch(second);
    EXPECT_EQ(Input::TouchCount(), 0);
    RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    // The index is the order in which touches were added and is unrelated to the finger id.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).type, TouchType::Stylus);
    EXPECT_EQ(Input::Touches().size(), 2u);
    EXPECT_THROW(Input::GetTouch(2), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
    RunFrames(1);
    // A touch has to be injected again for every frame in which it should be present.
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, KeysByEngineName)
{
    EXPECT_EQ(KeyNames::All().size(), 110u); // 103 keyboard keys, 7 mouse buttons
    struct Case
    {
        const char* name;
        int code;
    };
    // Samples from several groups of the table: arrows, keypad, punctuation, a modifier, a
    // function key and a mouse button.
    for (const Case& c : {Case{"left", 276}, Case{"right", 275}, Case{"[0]", 256}, Case{"\\", 92},
                          Case{"left alt", 308}, Case{"f15", 296}, Case{"mouse 2", 325}})
    {
        KeyCode code = KeyCode::None;
        EXPECT_TRUE(KeyNames::Find(c.name, code)) << c.name;
        EXPECT_EQ(static_cast<int>(code), c.code) << c.name;
    }
    // Starts as a real key to show that a failed search overwrites the result with None. Names are
    // case sensitive, so "Left" is not "left".
    KeyCode code = KeyCode::Escape;
    EXPECT_FALSE(KeyNames::Find("Left", code));
    EXPECT_EQ(code, KeyCode::None);

    // 276 is the code of "left", so a key injected by code is read back by name below.
    Input::PressKey(static_cast<KeyCode>(276));
    EXPECT_FALSE(Input::AnyKey());
    RunFrames(1);
    EXPECT_TRUE(Input::GetKey("left"));
    EXPECT_TRUE(Input::GetKeyDown("left"));
    EXPECT_FALSE(Input::GetKey("right"));
    EXPECT_TRUE(Input::AnyKey());
    EXPECT_TRUE(Input::AnyKeyDown());
    RunFrames(1);
    // The key is still held in its second frame, but its press edge has passed.
    EXPECT_TRUE(Input::AnyKey());
    EXPECT_FALSE(Input::AnyKeyDown());
    // Reading input by an unknown name throws, unlike KeyNames::Find, which returns false.
    EXPECT_THROW(Input::GetKey("Left"), std::invalid_argument);
    EXPECT_THROW(Input::GetKeyUp("nokey"), std::invalid_argument);
}

TEST_F(InputTest, AxesAndNamedButtons)
{
    Input::SetAxis("Horizontal", -0.25f);
    Input::PressButton("Submit");
    Input::SetMouseScrollDelta({0.0f, 0.5f});
    RunFrames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.25f);
    // The raw value keeps only the direction: -0.25 becomes -1, and an untouched axis stays 0.
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
    // This axis is fed by the vertical wheel movement, so it falls back to 0 after one frame,
    // unlike an axis set by SetAxis.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.5f);
    EXPECT_TRUE(Input::GetButtonDown("Submit"));
    EXPECT_TRUE(Input::GetButton("Submit"));
    Input::ReleaseButton("Submit");
    RunFrames(1);
    EXPECT_TRUE(Input::GetButtonUp("Submit"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.25f); // held until changed
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
    Input::PressButton("Jump");
    RunFrames(1);
    // The reset acts at once, without waiting for a frame. The frame run afterwards shows that the
    // old axis value does not come back from the injected state.
    Input::ResetInputAxes();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Jump"));
    RunFrames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // Axes and buttons must be known names; a misspelt one throws instead of reading as 0 or
    // unpressed.
    EXPECT_THROW(Input::GetAxis("Strafe"), std::invalid_argument);
    EXPECT_THROW(Input::PressButton("Strafe"), std::invalid_argument);
}

TEST_F(InputTest, SwitchesTextSensorsAndScreenSettings)
{
    EXPECT_FALSE(Input::MultiTouchEnabled());
    Input::SetMultiTouchEnabled(true); // a script's switch: at once
    EXPECT_TRUE(Input::MultiTouchEnabled());
    EXPECT_TRUE(Input::MousePresent());
    Input::SetTouchSupported(true);
    Input::AddInputString("ab");
    // Strings added before the same frame are joined in order.
    Input::AddInputString("c");
    Input::SetComposition("ni");
    Input::SetImeIsSelected(true);
    Input::SetJoystickNames({"pad"});
    Input::AddAccelerationEvent({{0.0f, 1.0f, 0.0f}, 0.1f});
    GyroscopeReading reading;
    reading.gravity = {0.0f, -1.0f, 0.0f};
    Input::Gyro().SetReading(reading);
    ScreenKeyboard::SetVisible(true);
    Screen::SetDpi(500.0f);
    // Values that describe the device wait for the next frame like key events do, unlike the
    // multi-touch switch above.
    EXPECT_FALSE(Input::TouchSupported());
    EXPECT_FLOAT_EQ(Screen::Dpi(), 0.0f);
    RunFrames(1);
    EXPECT_TRUE(Input::TouchSupported());
    EXPECT_EQ(Input::InputString(), "abc");
    EXPECT_EQ(Input::CompositionString(), "ni");
    EXPECT_TRUE(Input::ImeIsSelected());
    EXPECT_EQ(Input::GetJoystickNames(), std::vector<std::string>{"pad"});
    EXPECT_EQ(Input::AccelerationEventCount(), 1);
    EXPECT_EQ(Input::GetAccelerationEvent(0).acceleration, Vector3(0.0f, 1.0f, 0.0f));
    // With one event in the frame, only index 0 is valid.
    EXPECT_THROW(Input::GetAccelerationEvent(1), std::out_of_range);
    EXPECT_EQ(Input::Gyro().Gravity(), Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(ScreenKeyboard::Visible());
    EXPECT_FLOAT_EQ(Screen::Dpi(), 500.0f);
    EXPECT_THROW(Screen::SetDpi(-1.0f), std::invalid_argument);
    RunFrames(1);
    EXPECT_EQ(Input::InputString(), ""); // the frame's only
    EXPECT_EQ(Input::AccelerationEventCount(), 0);
    EXPECT_EQ(Input::Acceleration(), Vector3(0.0f, 1.0f, 0.0f)); // the latest reading stays
}

} // namespace
