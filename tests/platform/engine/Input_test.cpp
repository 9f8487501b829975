// Injected keys, mouse buttons, mouse position, wheel and touches, seen
// from the next frame on.
#include "EngineFixture.h"

#include "platform/engine/Input.h"

#include <gmock/gmock.h>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

class InputTest : public EngineFixture
{
protected:
    struct KeyState
    {
        bool down;
        bool held;
        bool up;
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
    Touch second = first;
    second.fingerId = 4;
    second.phase = TouchPhase::Moved;
    second.type = TouchType::Stylus;
    Input::AddTouch(first);
    Input::AddTouch(second);
    EXPECT_EQ(Input::TouchCount(), 0);
    RunFrames(1);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).type, TouchType::Stylus);
    EXPECT_EQ(Input::Touches().size(), 2u);
    EXPECT_THROW(Input::GetTouch(2), std::out_of_range);
    EXPECT_THROW(Input::GetTouch(-1), std::out_of_range);
    RunFrames(1);
    EXPECT_EQ(Input::TouchCount(), 0);
}

} // namespace
