// Injected key presses and releases, seen from the next frame on.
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

} // namespace
