// The sample game's input globals driven through the game core: scripted
// touches reach its OnClickScreen, OnDragScreen and OnClickCollider, which
// print them; the entry records whether a touch or the first button is
// down.
#include "EntryPointFixture.h"

#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Transform.h"
#include "support/CornerButtonCanvas.h"
#include "support/ReadWholeFile.h"

#include <gmock/gmock.h>

namespace
{

// Runs the sample game's own input script inside a started game, feeds it one touch per frame and
// compares the lines it prints. The first test puts a box in front of a camera and covers a tap, a
// drag and the entry's record of a held touch or button. The second puts a canvas under the finger
// and expects silence. Both clear the log after their first frame, so that only output caused by
// input is compared.
class SampleGameInputTest : public EntryPointFixture
{
};

struct Finger
{
    Ostrel::TouchPhase phase;
    float x;
};

TEST_F(SampleGameInputTest, ScriptedTouchesReachTheSampleGamesGlobals)
{
    WriteScript("game/input.lua",
                ReadWholeFile(std::string(KT_SOURCE_DIR) + "/samples/game/Lua/game/input.lua"));
    EntryPoint* entry = StartGame(std::string(kQuietGame) + "require 'game.input'\n");
    Ostrel::SceneObject* camera = Ostrel::SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    // The crate is given no position of its own; the camera stands back along z so that a tap in
    // mid-screen can hit the box.
    camera->GetTransform()->SetPosition({0.0f, 0.0f, -10.0f});
    camera->AddComponent<Ostrel::Camera>();
    Ostrel::SceneObject* crate = Ostrel::SceneObject::Create("Crate");
    crate->SetLayer(8);
    crate->AddComponent<Ostrel::BoxCollider>()->SetSize({2.0f, 2.0f, 2.0f});
    RunFrames(1);
    m_logs.clear();

    // A tap on the crate in the middle of the screen, then a drag.
    const Finger fingers[] = {{Ostrel::TouchPhase::Began, 640.0f},
                              {Ostrel::TouchPhase::Ended, 640.0f},
                              {Ostrel::TouchPhase::Began, 640.0f},
                              {Ostrel::TouchPhase::Moved, 600.0f},
                              {Ostrel::TouchPhase::Ended, 600.0f}};
    for (const Finger& f : fingers)
    {
        Ostrel::Touch touch;
        touch.fingerId = 0;
        touch.phase = f.phase;
        touch.position = {f.x, 360.0f};
        Ostrel::Input::AddTouch(touch);
        RunFrames(1);
        // This holds on the Ended frames too: a touch counts in the frame that delivers it, and
        // the record drops in the next frame without one.
        EXPECT_TRUE(entry->IsDebugTouchDown());
    }
    RunFrames(1);
    EXPECT_FALSE(entry->IsDebugTouchDown());
    Ostrel::Input::PressMouseButton(0);
    RunFrames(1);
    EXPECT_TRUE(entry->IsDebugTouchDown()); // the first button counts on any build
    // The drag prints the previous position minus the current one: 640 to 600 gives 40, and the
    // release in place gives 0 with the flag true. The drag also begins on the crate but brings no
    // OnClickCollider, and the button press adds no line.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "sample game: OnClickScreen(640, 360)", "sample game: OnClickCollider(Crate)",
                           "sample game: OnClickScreen(640, 360)", "sample game: OnDragScreen(40, 0, false)",
                           "sample game: OnDragScreen(0, 0, true)"}))
        << LogText();
}

TEST_F(SampleGameInputTest, ATouchThatBeginsOnTheUIStaysAwayFromTheGame)
{
    WriteScript("game/input.lua",
                ReadWholeFile(std::string(KT_SOURCE_DIR) + "/samples/game/Lua/game/input.lua"));
    StartGame(std::string(kQuietGame) + "require 'game.input'\n");
    ASSERT_NE(Ostrel::Events::EventSystem::Current(), nullptr); // the UI root's
    MakeCornerButtonCanvas("Panel");
    RunFrames(1);
    m_logs.clear();

    for (const Ostrel::TouchPhase phase : {Ostrel::TouchPhase::Began, Ostrel::TouchPhase::Ended})
    {
        Ostrel::Touch touch;
        touch.phase = phase;
        touch.position = {50.0f, 50.0f};
        Ostrel::Input::AddTouch(touch);
        RunFrames(1);
    }
    // Not even OnClickScreen may appear, which a touch on the free screen does print in the test
    // above.
    EXPECT_EQ(Trace(), std::vector<std::string>{}) << LogText();
}

} // namespace
