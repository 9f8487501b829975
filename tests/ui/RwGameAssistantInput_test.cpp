// The assistant's input against the fake assistant (tests/support/
// fake_assistant.py) on a raw-mode pseudo-terminal named by the device
// setting: the greeting and opening frames, key, button, mouse and wheel
// messages as InputEx answers them, the any-key rules, pause, Lua delivery,
// the cursor frames, the mouse-controlled touch, a lost connection and the
// reconnect, a frame that can never fit, and Stop while reading and while
// waiting to retry. Also the key map and the key names as tables.
#include "InputFixture.h"

#include "platform/engine/ScreenKeyboard.h"
#include "support/ChildProcess.h"
#include "support/ForkedChild.h"
#include "ui/InputEx.h"
#include "ui/KTInputUtility.h"
#include "ui/RwGameAssistantInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{

using namespace RWGameAssistant;

Ostrel::Touch BeganTouch(int fingerId, const Ostrel::Vector2& position)
{
    Ostrel::Touch touch;
    touch.fingerId = fingerId;
    touch.position = position;
    touch.phase = Ostrel::TouchPhase::Began;
    return touch;
}

constexpr int kPeerWaitMs = 10000;

class AssistantTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        static int s_count = 0;
        m_device =
            testing::TempDir() + "virtpipe-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count);
        std::filesystem::remove(m_device);
        RwGameAssistantRawInput::SetDevicePath(m_device);
        Assistant().Reset();
        ASSERT_TRUE(wLua::L->DoString(R"lua(
            function OnRwGameAssistInputMessage(...)
                local parts = {}
                for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
                calls[#calls + 1] = "message " .. table.concat(parts, " ")
            end
        )lua",
                                      true));
    }

    void TearDown() override
    {
        Assistant().Reset();
        Ostrel::ScreenKeyboard::SetVisible(false);
        m_peer.reset();
        std::filesystem::remove(m_device);
        RwGameAssistantRawInput::SetDevicePath("/dev/virtpipe-common");
        InputFixture::TearDown();
    }

    static RwGameAssistantInput& Assistant() { return RwGameAssistantInput::Instance(); }

    void StartPeer()
    {
        m_peer = std::make_unique<ChildProcess>(std::vector<std::string>{
            KT_PYTHON3, std::string(KT_SOURCE_DIR) + "/tests/support/fake_assistant.py", m_device});
        ASSERT_EQ(m_peer->ReadLine(kPeerWaitMs), "READY");
    }

    // The peer's next report.
    std::string Peer() { return m_peer->ReadLine(kPeerWaitMs); }
    void Send(const std::string& command) { ASSERT_TRUE(m_peer->WriteLine(command)); }

    void ExpectOpening()
    {
        EXPECT_EQ(Peer(), "GREETING");
        EXPECT_EQ(Peer(), "FRAME features:RawInput");
        EXPECT_EQ(Peer(), "FRAME getPerformance:getPerformance");
    }

    // Starts the peer and the input and waits for the opening.
    void Connect()
    {
        StartPeer();
        Assistant().Start();
        ExpectOpening();
        ASSERT_TRUE(Assistant().RawInput().Connected());
    }

    // Waits until count records are queued, then runs one frame.
    void FrameAfter(std::size_t count)
    {
        WaitFor([&] { return Assistant().RawInput().QueuedMessageCount() >= count; }, "queued messages");
        Frame();
    }

    void Frame()
    {
        RunFrames(1);
        Assistant().ProcessInputEveryFrame();
    }

    static void WaitFor(const std::function<bool()>& ready, const char* what)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerWaitMs);
        while (!ready())
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Runs frames until the log holds a message containing text.
    void WaitForLog(const std::string& text)
    {
        WaitFor(
            [&]
            {
                RunFrames(1);
                return Logged(text);
            },
            text.c_str());
    }

    bool Logged(const std::string& text) const
    {
        return std::any_of(m_logs.begin(), m_logs.end(),
                           [&](const EngineTesting::LoggedMessage& m)
                           { return m.condition.find(text) != std::string::npos; });
    }

    std::string m_device;
    std::unique_ptr<ChildProcess> m_peer;
};

TEST_F(AssistantTest, KeyMapTable)
{
    const auto& map = RwGameAssistantInput::RWGA2OstrelKeyCodeMap();
    EXPECT_EQ(map.size(), 84u);
    struct Case
    {
        int linuxCode;
        int engineCode; // 0: no entry
    };
    const Case cases[] = {
        {30, 97},
        {44, 122},
        {11, 48},
        {2, 49},
        {10, 57},
        {14, 8},
        {15, 9},
        {28, 13},
        {0, 19},
        {158, 27},
        {57, 32},
        {40, 39},
        {41, 96},
        {111, 127},
        {98, 267},
        {78, 270},
        {103, 273},
        {108, 274},
        {106, 275},
        {105, 276},
        {110, 277},
        {109, 281},
        {59, 282},
        {67, 290},
        {88, 293},
        {69, 300},
        {70, 302},
        {42, 304},
        {97, 305},
        {29, 306},
        {56, 308},
        // No entry: f10, f11, escape's own code, right shift, right alt,
        // keypad enter, keypad digit 7, keypad period, beyond the table.
        {68, 0},
        {87, 0},
        {1, 0},
        {54, 0},
        {100, 0},
        {96, 0},
        {71, 0},
        {83, 0},
        {999, 0},
        {-1, 0},
    };
    for (const Case& c : cases)
    {
        const auto found = map.find(c.linuxCode);
        EXPECT_EQ(found == map.end() ? 0 : found->second, c.engineCode) << c.linuxCode;
    }
    // Every key it gives has an engine key name.
    for (const auto& [linuxCode, engineCode] : map)
        EXPECT_EQ(InputEx::OstrelKeyCode2KeyNameMap().count(engineCode), 1u) << linuxCode;
}

TEST_F(AssistantTest, KeyNamesWhileActive)
{
    RwGameAssistantRawInput::SetDevicePath(m_device + ".missing");
    Assistant().Start();
    Frame();
    Assistant().UpdateOneKeyState(105, true); // the left arrow
    struct Case
    {
        const char* name;
        int code;
        bool held;
        bool logged;
    };
    const Case cases[] = {
        {"left", 276, true, false},
        {"right", 275, false, false},
        {"Left", 0, false, true},
        {"a", 97, false, false},
    };
    for (const Case& c : cases)
    {
        m_logs.clear();
        EXPECT_EQ(InputEx::TryGetKeyCode(c.name), c.code) << c.name;
        EXPECT_EQ(InputEx::GetKey(c.name), c.held) << c.name;
        EXPECT_EQ(Logged(std::string("Invalid key name: ") + c.name), c.logged) << c.name;
    }
    EXPECT_TRUE(InputEx::GetKey(static_cast<Ostrel::KeyCode>(276)));
    // Inactive, the engine answers.
    Assistant().Stop();
    EXPECT_FALSE(InputEx::GetKey("left"));
}

TEST_F(AssistantTest, GreetingOpeningFramesAndPerformanceText)
{
    Connect();
    EXPECT_EQ(Assistant().GetPerformanceData(), "");
    Send("FRAME getPerformance:fps=60");
    WaitFor([] { return Assistant().RawInput().PerformanceData() == "fps=60"; }, "performance text");
    EXPECT_EQ(Assistant().GetPerformanceData(), "fps=60");
    // The first text stays cached.
    Send("FRAME getPerformance:fps=30");
    WaitFor([] { return Assistant().RawInput().PerformanceData() == "fps=30"; }, "performance text");
    EXPECT_EQ(Assistant().GetPerformanceData(), "fps=60");
}

TEST_F(AssistantTest, MessagesAsInputExAnswersThem)
{
    Connect();
    // The one-read batches and what InputEx reads in the frame after each.
    Send("FRAMES KEYDOWN:30\tMOUSEMOVE:640|-12\tMOUSEWHEEL:0|0|-120");
    FrameAfter(3);
    EXPECT_TRUE(InputEx::GetKey("a"));
    EXPECT_TRUE(InputEx::GetKeyDown("a"));
    EXPECT_TRUE(InputEx::AnyKey());
    EXPECT_TRUE(InputEx::AnyKeyDown());
    EXPECT_EQ(Assistant().GetMousePositionRaw(), Ostrel::Vector3(640.0f, -12.0f, 0.0f));
    EXPECT_EQ(InputEx::MousePosition(), Ostrel::Vector3(640.0f, 720.0f + 12.0f - 1.0f, 0.0f));
    EXPECT_EQ(InputEx::MouseScrollDelta(), Ostrel::Vector2(0.0f, -1.0f));
    int x = 0, y = 0;
    EXPECT_TRUE(KTInputUtility::GetCursorPos(x, y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, -12);

    // Held: no longer "down"; the wheel was that frame's only.
    Frame();
    EXPECT_TRUE(InputEx::GetKey("a"));
    EXPECT_FALSE(InputEx::GetKeyDown("a"));
    EXPECT_FALSE(InputEx::AnyKeyDown());
    EXPECT_EQ(InputEx::MouseScrollDelta(), Ostrel::Vector2(0.0f, 0.0f));

    // 999 is no key: logged, nothing changes; a second key while one is held
    // is no new any-key.
    m_logs.clear();
    Send("FRAMES KEYDOWN:999\tKEYDOWN:48");
    FrameAfter(2);
    WaitForLog("RwGameAssistantInput: Invalid rwgaKeyCode: 999");
    EXPECT_TRUE(InputEx::GetKey("b"));
    EXPECT_TRUE(InputEx::GetKeyDown("b"));
    EXPECT_FALSE(InputEx::AnyKeyDown());

    Send("FRAMES KEYUP:30\tSYSKEYUP:48\tRBUTTONDOWN");
    FrameAfter(3);
    EXPECT_TRUE(InputEx::GetKeyUp("a"));
    EXPECT_TRUE(InputEx::GetKeyUp(static_cast<Ostrel::KeyCode>(98)));
    EXPECT_TRUE(InputEx::GetMouseButtonDown(1));
    EXPECT_TRUE(InputEx::GetMouseButton(1));
    EXPECT_FALSE(InputEx::GetMouseButton(0));
    EXPECT_TRUE(InputEx::AnyKey());

    // Pressed and released within one batch: never seen pressed.
    Send("FRAMES RBUTTONUP\tKEYDOWN:31\tKEYUP:31");
    FrameAfter(3);
    EXPECT_TRUE(InputEx::GetMouseButtonUp(1));
    EXPECT_FALSE(InputEx::GetKey("s"));
    EXPECT_FALSE(InputEx::GetKeyDown("s"));
    EXPECT_FALSE(InputEx::AnyKey());

    // While the on-screen keyboard shows, keys and buttons read as up.
    Send("FRAMES KEYDOWN:32\tMBUTTONDOWN");
    Ostrel::ScreenKeyboard::SetVisible(true);
    RunFrames(1);
    FrameAfter(2);
    EXPECT_FALSE(InputEx::GetKey("d"));
    EXPECT_FALSE(InputEx::GetMouseButton(2));
    EXPECT_FALSE(InputEx::AnyKey());
}

TEST_F(AssistantTest, PauseDropsMessages)
{
    Connect();
    Assistant().OnApplicationPause(true);
    // The performance text is kept while paused, so it tells when the key
    // before it has been read.
    Send("FRAMES KEYDOWN:30\tgetPerformance:paused");
    WaitFor([] { return Assistant().RawInput().PerformanceData() == "paused"; }, "performance text");
    Assistant().OnApplicationPause(false);
    Frame();
    EXPECT_FALSE(InputEx::GetKey("a"));
    Send("FRAME KEYDOWN:30");
    FrameAfter(1);
    EXPECT_TRUE(InputEx::GetKey("a"));
}

TEST_F(AssistantTest, RegisteredTypesReachLuaInEachFormat)
{
    const int text = Assistant().RegisterNewMessageType("Chat", MessageParamFormat::String);
    const int numbers = Assistant().RegisterNewMessageType("Pad", MessageParamFormat::Integers);
    const int bare = Assistant().RegisterNewMessageType("Ping", MessageParamFormat::Invalid);
    const int quiet = Assistant().RegisterNewMessageType("Quiet", MessageParamFormat::Integers);
    for (const int type : {text, numbers, bare, 1})
        Assistant().EnableMessageHandlerForLua(type, true);
    Assistant().EnableMessageHandlerForLua(numbers, false);
    Assistant().EnableMessageHandlerForLua(numbers, true);
    Connect();
    TakeCalls();
    Send("FRAMES Chat:h\xc3\xa9llo\tChat\tPad:1|-2|3\tPing:7\tQuiet:1\tKEYDOWN:30\tUnknown:1");
    FrameAfter(7);
    const std::string t = std::to_string(text);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"message " + t + " h\xc3\xa9llo", "message " + t + " ",
                                                     "message " + std::to_string(numbers) + " 1 -2 3",
                                                     "message " + std::to_string(bare), "message 1 30 0 0"}));
    // A global that is no function is left alone.
    ASSERT_TRUE(wLua::L->DoString("OnRwGameAssistInputMessage = 5", true));
    const int height = LuaDLL::lua_gettop(wLua::L->L());
    Send("FRAME Ping");
    FrameAfter(1);
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), height);
    EXPECT_TRUE(TakeCalls().empty());
    (void)quiet;
}

TEST_F(AssistantTest, CursorFrames)
{
    // Inactive: nothing is sent.
    EXPECT_EQ(KTInputUtility::ShowCursor(false), 0);
    EXPECT_FALSE(KTInputUtility::SetCursorPos(1, 2));
    int x = 5, y = 5;
    EXPECT_FALSE(KTInputUtility::GetCursorPos(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    Connect();
    EXPECT_EQ(KTInputUtility::ShowCursor(false), -1);
    EXPECT_EQ(Peer(), "FRAME ShowCursor:0");
    EXPECT_EQ(KTInputUtility::ShowCursor(true), 0);
    EXPECT_EQ(Peer(), "FRAME ShowCursor:1");
    EXPECT_EQ(Assistant().ShowCursor(false), -1);
    EXPECT_EQ(Peer(), "FRAME ShowCursor:0");
    EXPECT_EQ(Assistant().ShowCursor(true), 0);
    EXPECT_EQ(Peer(), "FRAME ShowCursor:1");
    EXPECT_TRUE(KTInputUtility::SetCursorPos(12, -34));
    EXPECT_EQ(Peer(), "FRAME SetCursorPos:12|-34");
    EXPECT_TRUE(Assistant().SendRawMessage("Custom:1"));
    EXPECT_EQ(Peer(), "FRAME Custom:1");

    // Active but disconnected: the stored counter, nothing sent.
    Assistant().Stop();
    RwGameAssistantRawInput::SetDevicePath(m_device + ".missing");
    Assistant().Start();
    EXPECT_EQ(KTInputUtility::ShowCursor(false), 0);
    EXPECT_EQ(Assistant().ShowCursor(false), 0);
    EXPECT_FALSE(KTInputUtility::SetCursorPos(1, 1));
    EXPECT_FALSE(Assistant().SendRawMessage("Custom:2"));
    Assistant().Stop();
    RunFrames(1);
    EXPECT_FALSE(Logged("Failed to send data")) << "no send was tried";
}

TEST_F(AssistantTest, MouseControlledTouch)
{
    Connect();
    struct Case
    {
        const char* what;
        Ostrel::Vector2 offset;
        int framesAfterPress; // 0: the touch begins in the frame of the press
        bool chosen;
    };
    const Case cases[] = {
        {"near, next frame", {10.0f, -4.0f}, 1, true},
        {"near, same frame", {3.0f, 3.0f}, 0, true},
        {"just inside 80 px", {79.0f, 0.0f}, 1, true},
        {"at 80 px", {80.0f, 0.0f}, 1, false},
        {"two frames later", {1.0f, 1.0f}, 2, false},
        {"began the frame before the press", {5.0f, 0.0f}, -1, true},
    };
    int finger = 1;
    for (const Case& c : cases)
    {
        InputEx::ClearMouseControlledTouch();
        Frame();                                    // releases the last case's touch and button
        const Ostrel::Vector2 mouse{100.0f, 99.0f}; // raw (100, 620) on a 720-pixel screen
        const Ostrel::Touch touch = BeganTouch(++finger, {mouse.x + c.offset.x, mouse.y + c.offset.y});
        if (c.framesAfterPress < 0)
        {
            Ostrel::Input::AddTouch(touch);
            Frame();
            Ostrel::Touch held = touch;
            held.phase = Ostrel::TouchPhase::Stationary;
            Ostrel::Input::AddTouch(held);
        }
        else if (c.framesAfterPress == 0)
        {
            Ostrel::Input::AddTouch(touch);
        }
        Send("FRAMES MOUSEMOVE:100|620\tLBUTTONDOWN");
        FrameAfter(2);
        for (int i = 1; i <= c.framesAfterPress; ++i)
        {
            if (i == c.framesAfterPress)
                Ostrel::Input::AddTouch(touch);
            Frame();
        }
        EXPECT_EQ(InputEx::MouseControlledTouchFingerId(), c.chosen ? finger : -1) << c.what;
        Send("FRAME LBUTTONUP");
        FrameAfter(1);
    }

    // The chosen touch follows the mouse once it has moved more than 2 px,
    // and is let go when the touch is gone.
    InputEx::ClearMouseControlledTouch();
    const Ostrel::Touch touch = BeganTouch(50, {101.0f, 99.0f});
    Ostrel::Input::AddTouch(touch);
    Send("FRAMES MOUSEMOVE:100|620\tLBUTTONDOWN");
    FrameAfter(2);
    ASSERT_EQ(InputEx::MouseControlledTouchFingerId(), 50);
    Ostrel::Touch held = touch;
    held.phase = Ostrel::TouchPhase::Stationary;
    Ostrel::Input::AddTouch(held);
    Send("FRAME MOUSEMOVE:101|620");
    FrameAfter(1);
    EXPECT_EQ(InputEx::GetTouch(0).Phase(), Ostrel::TouchPhase::Stationary) << "within 2 px";
    Ostrel::Input::AddTouch(held);
    Send("FRAME MOUSEMOVE:150|600");
    FrameAfter(1);
    EXPECT_EQ(InputEx::GetTouch(0).Phase(), Ostrel::TouchPhase::Moved);
    EXPECT_EQ(InputEx::GetTouch(0).Position(), Ostrel::Vector2(150.0f, 119.0f));
    Frame();
    EXPECT_EQ(InputEx::MouseControlledTouchFingerId(), -1);
}

TEST_F(AssistantTest, LostConnectionReleasesHeldKeysAndReconnects)
{
    Connect();
    Send("FRAMES KEYDOWN:30\tLBUTTONDOWN");
    FrameAfter(2);
    ASSERT_TRUE(InputEx::GetKey("a"));
    ASSERT_TRUE(InputEx::GetMouseButton(0));
    Send("HANGUP");
    EXPECT_EQ(Peer(), "HUNGUP");
    ExpectOpening();
    Frame();
    EXPECT_FALSE(InputEx::GetKey("a"));
    EXPECT_TRUE(InputEx::GetKeyUp("a"));
    EXPECT_TRUE(InputEx::GetMouseButtonUp(0));
    EXPECT_FALSE(InputEx::AnyKey());
    // The new connection carries messages.
    Send("FRAME KEYDOWN:31");
    FrameAfter(1);
    EXPECT_TRUE(InputEx::GetKey("s"));
}

TEST_F(AssistantTest, FrameThatCanNeverFitEndsTheConnection)
{
    Connect();
    Send("FRAME KEYDOWN:30");
    FrameAfter(1);
    Send("RAW ffffffff00");
    // The reader opens the device again at once.
    ExpectOpening();
    WaitForLog("can never fit the receive buffer");
    EXPECT_TRUE(Logged("RwGameAssistantRawInput: Closing connection..."));
    Frame();
    EXPECT_FALSE(InputEx::GetKey("a"));
}

TEST_F(AssistantTest, StopWhileReadingReleasesEverything)
{
    Connect();
    Send("FRAME KEYDOWN:30");
    FrameAfter(1);
    ASSERT_TRUE(InputEx::GetKey("a"));
    Assistant().Stop();
    EXPECT_FALSE(Assistant().IsActive());
    EXPECT_FALSE(Assistant().RawInput().Connected());
    EXPECT_FALSE(Assistant().GetKey(97));
    WaitForLog("RwGameAssistantRawInput: Connection closed.");
    // Started again, it connects anew.
    Assistant().Start();
    ExpectOpening();
}

TEST_F(AssistantTest, MissingDeviceIsRetriedAndStopEndsTheWait)
{
    Assistant().Start();
    WaitForLog("RwGameAssistantRawInput: Failed to open pipe: " + m_device);
    EXPECT_TRUE(Logged("RwGameAssistantRawInput: Thread begin..."));
    // The device appears: the next attempt connects.
    StartPeer();
    ExpectOpening();
    Assistant().Stop();

    // Stop during the wait after a failed open.
    m_peer.reset();
    std::filesystem::remove(m_device);
    m_logs.clear();
    Assistant().Start();
    WaitForLog("RwGameAssistantRawInput: Failed to open pipe: ");
    Assistant().Stop();
    EXPECT_FALSE(Assistant().IsActive());
}

TEST_F(AssistantTest, DeviceThatEndsEveryConnectionAtOnceIsRetriedNotSpun)
{
    // A plain file opens and takes the greeting, and every read ends the
    // connection with nothing received.
    {
        std::ofstream file(m_device);
    }
    Assistant().Start();
    WaitForLog("RwGameAssistantRawInput: connection lost");
    Assistant().Stop();
    RunFrames(1);
    const auto opens = std::count_if(m_logs.begin(), m_logs.end(),
                                     [](const EngineTesting::LoggedMessage& m)
                                     { return m.condition == "RwGameAssistantRawInput: Opening pipe .."; });
    EXPECT_GE(opens, 1);
    EXPECT_LE(opens, 2) << "the reader waits before it opens the device again";
}

TEST_F(AssistantTest, ProcessExitJoinsTheReader)
{
    const ChildResult result = RunInChild(
        [this]
        {
            RwGameAssistantRawInput::SetDevicePath(m_device + ".missing");
            Assistant().Start();
            std::exit(0);
        });
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

} // namespace
