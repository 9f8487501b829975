// Screen size and orientation changes, seen from the next frame on.
#include "EngineFixture.h"

#include "platform/engine/Screen.h"

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

class ScreenTest : public EngineFixture
{
};

TEST_F(ScreenTest, ScreenChangesAreSeenFromTheNextFrame)
{
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(Screen::Height(), 720);
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::LandscapeLeft);

    Screen::SetSize(720, 1280);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    // Still the old width: the two setters above take effect with the next frame, not at the call.
    EXPECT_EQ(Screen::Width(), 1280);
    RunFrames(1);
    EXPECT_EQ(Screen::Width(), 720);
    EXPECT_EQ(Screen::Height(), 1280);
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::Portrait);
    // A size of zero is refused at the call itself, without waiting for a frame to apply it.
    EXPECT_THROW(Screen::SetSize(0, 100), std::invalid_argument);
}

} // namespace
