// The entry component's frame loop: the order of the Lua ticks and of the
// hooks among the other components, Lua and host failures that leave the
// loop running, screen-size and escape events, pause, quit, the release-all
// request and the resume detection.
#include "EntryPointFixture.h"

#include "host/EntryPointCache.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Writes host lines to the same log as the Lua prints, so that one trace shows the order of both.
void Log(const std::string& text)
{
    Ostrel::EngineLog::Log(text);
}

// Another component of the scene, between the entry component's steps.
class OtherComponent : public Ostrel::Behaviour
{
protected:
    void Update() override { Log(std::string("other update, after last: ") + Flag()); }
    void LateUpdate() override { Log(std::string("other late update, after last: ") + Flag()); }

private:
    // Tells on which side of the entry component's last step the caller runs: the frame test
    // expects no from Update and yes from LateUpdate.
    static const char* Flag() { return EntryPoint::IsAfterLastUpdate() ? "yes" : "no"; }
};

class EntryPointFrameTest : public EntryPointFixture
{
};

TEST_F(EntryPointFrameTest, OneFrameRunsTicksAndHooksInOrder)
{
    EntryPoint* entry = StartGame(kPrintingGame);
    Ostrel::SceneObject::Create("Other")->AddComponent<OtherComponent>();
    entry->m_onProcessGameAssistantInput = [] { Log("assistant input"); };
    entry->m_onBeatDeadLockWatchdog = [] { Log("watchdog"); };
    entry->m_onTickTimers = [] { Log("timers"); };
    entry->m_onTickGame = [](float dt) { Log("game core " + std::to_string(dt)); };
    entry->m_onLateTickGame = [] { Log("late game core"); };
    entry->m_onTickLateTimers = [] { Log("late timers"); };
    // Without this extra frame the new component's start would fall into the frame being checked.
    RunFrames(1); // the other component starts
    m_logs.clear();

    RunFrames(1);

    // The other component's update falls between the entry component's main and late steps, so
    // TickGame comes before it and the late hooks after it. The late hooks enclose LateTickGame.
    // The game core line shows a frame time of 0.25 s, which std::to_string prints with six
    // decimals.
    EXPECT_THAT(Trace(),
                ElementsAre("assistant input", "EarlyTickGame", "watchdog", "timers", "game core 0.250000",
                            "TickGame", "other update, after last: no", "late game core", "LateTickGame",
                            "late timers", "other late update, after last: yes"));
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
}

TEST_F(EntryPointFrameTest, FrameTimeCacheHoldsTheEngineTimesOfTheFrame)
{
    StartGame(kPrintingGame);
    Ostrel::Time::SetTimeScale(2.0f);
    RunFrames(1);

    EXPECT_EQ(EntryPoint::DeltaTime(), Ostrel::Time::DeltaTime());
    // The cached delta is the scaled one: a frame of 0.25 s at time scale 2 gives 0.5. These
    // numbers are exact in binary, so a plain comparison is enough.
    EXPECT_EQ(EntryPoint::DeltaTime(), 0.5f);
    EXPECT_EQ(EntryPoint::CurTime(), Ostrel::Time::ScaledTime());
    EXPECT_EQ(EntryPoint::UnscaledCurTime(), Ostrel::Time::UnscaledTime());
    EXPECT_EQ(EntryPoint::FrameCount(), Ostrel::Time::FrameCount());
    EXPECT_EQ(EntryPointCache::frameCount, Ostrel::Time::FrameCount());
}

TEST_F(EntryPointFrameTest, BeforeTheStartNoLuaTickRunsButTheCacheAndHooksDo)
{
    WriteGame(kPrintingGame);
    WriteScript("preload.lua", "return function() return false end"); // never done
    EntryPoint* entry = CreateEntry();
    // The hooks are set only after these frames, so the trace covers just the three frames that
    // follow.
    RunFrames(4); // up to the preload steps
    m_logs.clear();
    entry->m_onProcessGameAssistantInput = [] { Log("assistant input"); };
    entry->m_onBeatDeadLockWatchdog = [] { Log("watchdog"); };
    entry->m_onTickTimers = [] { Log("timers"); };
    RunFrames(3);

    EXPECT_FALSE(entry->IsInited());
    // Two lines for each of the three frames. The timers hook is set as well but must stay silent
    // until the game has started.
    EXPECT_THAT(Trace(), ElementsAre("assistant input", "watchdog", "assistant input", "watchdog",
                                     "assistant input", "watchdog"));
    // Four frames up to the preload steps plus the three traced ones: the cached frame count
    // advances without a started game.
    EXPECT_EQ(EntryPoint::FrameCount(), 7);
}

struct BrokenTick
{
    // Has to match the Lua function that the script breaks, because the test leaves this name out
    // of the expected trace.
    const char* name;
    const char* script;   // appended to the printing game
    const char* fragment; // of the "LuaError: " message
};

class EntryPointBrokenTickTest : public EntryPointFixture, public ::testing::WithParamInterface<BrokenTick>
{
};

TEST_P(EntryPointBrokenTickTest, IsLoggedEveryFrameAndTheOtherTicksGoOn)
{
    const BrokenTick& broken = GetParam();
    StartGame(std::string(kPrintingGame) + broken.script);
    RunFrames(2);

    const std::vector<std::string> errors = Messages(Ostrel::LogType::Error);
    // One error for each of the two frames: a broken tick is called again in the next frame, and
    // the two healthy ticks log no error.
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& error : errors)
    {
        EXPECT_TRUE(error.starts_with("LuaError: ")) << error;
        EXPECT_NE(error.find(broken.fragment), std::string::npos) << error;
        EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
    }
    // Built from the ticks that still print. With TickGame broken, the two frames give
    // EarlyTickGame, LateTickGame, EarlyTickGame, LateTickGame.
    std::vector<std::string> expected;
    for (int frame = 0; frame < 2; ++frame)
    {
        for (const char* tick : {"EarlyTickGame", "TickGame", "LateTickGame"})
        {
            if (std::string(tick) != broken.name)
                expected.push_back(tick);
        }
    }
    EXPECT_EQ(Trace(), expected);
    // A failed call must leave nothing on the Lua stack, or the stack would grow with each frame.
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, EntryPointBrokenTickTest,
    ::testing::Values(BrokenTick{"EarlyTickGame", "function EarlyTickGame() error('early failed') end",
                                 "early failed"},
                      BrokenTick{"TickGame", "function TickGame() error('tick failed') end", "tick failed"},
                      BrokenTick{"LateTickGame", "LateTickGame = nil",
                                 "attempt to call a nil value (global 'LateTickGame')"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryPointFrameTest, HostFailureInTheMainBlockSkipsTickGameOfThatFrameOnly)
{
    EntryPoint* entry = StartGame(kPrintingGame);
    bool fail = true;
    entry->m_onTickGame = [&fail](float)
    {
        // The exchange returns the old value and stores false, so the hook throws on its first
        // call and passes on the second.
        if (std::exchange(fail, false))
            throw std::runtime_error("game core failed");
    };
    RunFrames(2);

    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"std::runtime_error: game core failed", "stack traceback:"}));
    // In the first frame the throw happens before TickGame, which is skipped, but the late step
    // still runs. The second frame is complete again.
    EXPECT_THAT(Trace(),
                ElementsAre("EarlyTickGame", "LateTickGame", "EarlyTickGame", "TickGame", "LateTickGame"));
}

TEST_F(EntryPointFrameTest, HostFailureInTheLateStepIsAnException)
{
    EntryPoint* entry = StartGame(kPrintingGame);
    entry->m_onLateTickGame = [] { throw std::runtime_error("late core failed"); };
    entry->m_onTickLateTimers = [] { Log("late timers"); };
    RunFrames(1);

    // A throw in the late step is logged with the Exception type, while one in the main block is
    // logged as an Error with a traceback.
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, {"std::runtime_error: late core failed"}));
    // The hook throws ahead of LateTickGame, and the rest of the late step goes with it: neither
    // LateTickGame nor the late timers appear.
    EXPECT_THAT(Trace(), ElementsAre("EarlyTickGame", "TickGame"));
}

// Prints the number subtype of each argument as well, so a change between integer and float on the
// host side shows up in the trace.
constexpr const char* kEventGame = R"(
function OnScreenSizeChange(ow, oh, nw, nh)
    print("OnScreenSizeChange", ow, oh, nw, nh, math.type(ow), math.type(oh), math.type(nw), math.type(nh))
end
function OnEscapeKey(down) print("OnEscapeKey", down) end
)";

TEST_F(EntryPointFrameTest, RotationCallsOnScreenSizeChangeButTheFirstFrameDoesNot)
{
    StartGame(std::string(kPrintingGame) + kEventGame);
    // The first sizes seen must be taken as the starting point without a call to Lua.
    RunFrames(2);
    EXPECT_THAT(Trace(), ::testing::Not(::testing::Contains(::testing::StartsWith("OnScreenSizeChange"))));

    m_logs.clear();
    Ostrel::Screen::SetSize(720, 1280);
    RunFrames(2);

    // The arguments are the old width and height, then the new ones: 1280 by 720 becomes 720 by
    // 1280. The old width arrives as an integer and prints without a decimal part, the other three
    // arrive as floats. The call falls between EarlyTickGame and TickGame and is not repeated in
    // the second frame, where the size is unchanged.
    EXPECT_THAT(Trace(),
                ElementsAre("EarlyTickGame",
                            "OnScreenSizeChange\t1280\t720.0\t720.0\t1280.0\tinteger\tfloat\tfloat\tfloat",
                            "TickGame", "LateTickGame", "EarlyTickGame", "TickGame", "LateTickGame"));
}

TEST_F(EntryPointFrameTest, FailingOnScreenSizeChangeIsLoggedAndTheFrameGoesOn)
{
    StartGame(std::string(kPrintingGame) + "function OnScreenSizeChange() error('bad size') end");
    // Lets the loop record the current size first, since a change is noticed only against an
    // earlier one.
    RunFrames(1);
    Ostrel::Screen::SetSize(800, 600);
    RunFrames(1);

    const std::vector<std::string> errors = Messages(Ostrel::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The message names the failed function, unlike the errors of the ticks, which go straight
    // from the prefix to the Lua message.
    EXPECT_TRUE(errors[0].starts_with("LuaError: failed to call OnScreenSizeChange: ")) << errors[0];
    EXPECT_NE(errors[0].find("bad size"), std::string::npos);
    EXPECT_THAT(Trace(), ElementsAre("EarlyTickGame", "TickGame", "LateTickGame", "EarlyTickGame", "TickGame",
                                     "LateTickGame"));
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
}

TEST_F(EntryPointFrameTest, EscapeDownThenUpCallsOnEscapeKeyTrueThenFalse)
{
    StartGame(std::string(kEventGame) + kPrintingGame);
    // The key stays down until it is released below, so the second frame tests that a held key
    // causes no further call.
    Ostrel::Input::PressKey(Ostrel::KeyCode::Escape);
    RunFrames(2); // down in the first, held in the second
    Ostrel::Input::ReleaseKey(Ostrel::KeyCode::Escape);
    RunFrames(2);

    std::vector<std::string> escapes;
    for (const std::string& line : Trace())
    {
        if (line.starts_with("OnEscapeKey"))
            escapes.push_back(line);
    }
    // Only the two changes reach Lua, though four frames ran.
    EXPECT_THAT(escapes, ElementsAre("OnEscapeKey\ttrue", "OnEscapeKey\tfalse"));
}

TEST_F(EntryPointFrameTest, GlobalLookupThatRaisesIsAHostFailureAndTickGameStillRuns)
{
    // A strict globals table: reading an undefined global raises.
    StartGame(std::string(kPrintingGame) +
              "setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end })");
    // The pressed key makes the loop look up OnEscapeKey, which this game does not define, so the
    // strict table raises during the lookup, before there is anything to call.
    Ostrel::Input::PressKey(Ostrel::KeyCode::Escape);
    RunFrames(1);

    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"LuaException: ", "undefined global OnEscapeKey"}));
    // Here TickGame still runs, unlike after a throw from the game core hook, so a failure of the
    // key event must stay contained apart from that block.
    EXPECT_THAT(Trace(), ElementsAre("EarlyTickGame", "TickGame", "LateTickGame"));
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
}

TEST_F(EntryPointFrameTest, PauseBeforeTheStartCountsAndTellsTheHooksButNotLua)
{
    WriteGame(kPrintingGame);
    EntryPoint* entry = CreateEntry();
    m_logs.clear();
    std::vector<bool> watchdog;
    std::vector<bool> assistant;
    entry->m_onPauseDeadLockWatchdog = [&watchdog](bool paused) { watchdog.push_back(paused); };
    entry->m_onPauseGameAssistantInput = [&assistant](bool paused) { assistant.push_back(paused); };

    // The change is delivered at once, with no frame in between, and the checks below rely on
    // that.
    Ostrel::Application::SetPaused(true);

    EXPECT_FALSE(entry->IsInited());
    EXPECT_TRUE(entry->IsApplicationPaused());
    EXPECT_EQ(entry->ApplicationPauseCount(), 1);
    EXPECT_THAT(watchdog, ElementsAre(true));
    EXPECT_THAT(assistant, ElementsAre(true));
    // Lua is left out because the game has not started, even though the game's scripts are already
    // written.
    EXPECT_THAT(Trace(), IsEmpty());
}

TEST_F(EntryPointFrameTest, PauseAndResumeAfterTheStartCallLua)
{
    EntryPoint* entry = StartGame(kPrintingGame);
    Ostrel::Application::SetPaused(true);
    Ostrel::Application::SetPaused(false);
    Ostrel::Application::SetPaused(true);

    EXPECT_TRUE(entry->IsApplicationPaused());
    // Only changes to paused are counted: of the three changes above, two pause and one resumes.
    EXPECT_EQ(entry->ApplicationPauseCount(), 2);
    EXPECT_THAT(Trace(), ElementsAre("OnApplicationPause\ttrue", "OnApplicationPause\tfalse",
                                     "OnApplicationPause\ttrue"));
}

struct QuitCase
{
    const char* name;
    bool startGame;
    const char* script; // appended to the printing game
    bool closeLua;      // no Lua state when quitting
    // Decides both expectations of the test: either Lua handles the quit and the process is not
    // killed, or Lua is not called and there is exactly one kill.
    bool luaQuitCalled;
};

class EntryPointQuitTest : public EntryPointFixture, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(EntryPointQuitTest, CallsOnApplicationQuitOrEndsTheProcess)
{
    const QuitCase& quit = GetParam();
    const std::string script = std::string(kPrintingGame) + quit.script;
    // The comma expression writes the scripts and then yields the new entry component. No frame
    // runs in that case, so the game is not started when the quit arrives.
    EntryPoint* entry = quit.startGame ? StartGame(script) : (WriteGame(script), CreateEntry());
    bool quitingWhenStopped = false;
    // Samples the flag at the moment the hook runs, to prove that it is set before the assistant
    // input is stopped.
    entry->m_onStopGameAssistantInput = [&] { quitingWhenStopped = EntryPoint::Instance()->IsQuiting(); };
    // Drops the state behind the entry component's back, so the quit finds a started game without
    // Lua.
    if (quit.closeLua)
        wLua::L.reset();
    m_logs.clear();

    Ostrel::Application::Quit();

    EXPECT_TRUE(quitingWhenStopped);
    EXPECT_EQ(m_kills, quit.luaQuitCalled ? 0 : 1);
    EXPECT_EQ(std::ranges::count(Trace(), "OnApplicationQuit"), quit.luaQuitCalled ? 1 : 0);
}

// A global that is not a function counts the same as a missing one. BeforeTheStart and
// WithoutLuaState do define the function in their script, but it must not be called, because the
// game has not started or the state is gone.
INSTANTIATE_TEST_SUITE_P(
    Quit, EntryPointQuitTest,
    ::testing::Values(QuitCase{"WithOnApplicationQuit", true,
                               "function OnApplicationQuit() print('OnApplicationQuit') end", false, true},
                      QuitCase{"WithoutOnApplicationQuit", true, "", false, false},
                      QuitCase{"OnApplicationQuitNotAFunction", true, "OnApplicationQuit = 1", false, false},
                      QuitCase{"BeforeTheStart", false,
                               "function OnApplicationQuit() print('OnApplicationQuit') end", false, false},
                      QuitCase{"WithoutLuaState", true,
                               "function OnApplicationQuit() print('OnApplicationQuit') end", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

class EntryPointReleaseAllTest : public EntryPointFixture
{
protected:
    // Runs the release-all request; true when it quit through Lua, destroyed
    // the entry component and unloaded, with no tick after the request.
    bool ReleaseAll()
    {
        EntryPoint* entry = StartGame(std::string(kPrintingGame) +
                                      "function OnApplicationQuit() print('OnApplicationQuit') end");
        entry->m_onUnloadAllResources = [] { Log("unload all"); };
        // A static request that the frame loop picks up by itself.
        EntryPoint::SetReleaseAllFlag();
        // The first frame carries out the request after EarlyTickGame, and the second would reveal
        // a tick that still runs once the entry component is gone.
        RunFrames(2);
        return EntryPoint::Instance() == nullptr && m_kills == 0 &&
               Trace() == std::vector<std::string>{"EarlyTickGame", "OnApplicationQuit", "unload all"};
    }
};

TEST_F(EntryPointReleaseAllTest, QuitsDestroysTheEntryAndUnloads)
{
    // The request is never cleared, so it runs in a child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports its result only through the exit code, 0 for success. _Exit ends it at
    // once, without static destructors or exit handlers, which could stumble over the half torn
    // down engine.
    EXPECT_EXIT(std::_Exit(ReleaseAll() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

class EntryPointResumeTest : public EntryPointFixture
{
protected:
    // One main step after the process clock moved by gap seconds.
    void StepAfter(double gap)
    {
        // The clock moves before the step, so this step is the one that sees the gap.
        m_now += gap;
        RunFrames(1);
    }

    std::vector<std::string> ResumeLogs() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Trace())
        {
            if (line.starts_with("EntryPoint just resumed"))
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(EntryPointResumeTest, GapAboveFourSecondsLogsTheWholeSeconds)
{
    StartGame(kPrintingGame);
    // A gap of exactly 4 s is not yet a resume: the limit itself is excluded.
    StepAfter(4.0);
    EXPECT_THAT(ResumeLogs(), IsEmpty());
    StepAfter(4.5);
    // The seconds are cut off, not rounded up: 4.5 is logged as 4.
    EXPECT_THAT(ResumeLogs(), ElementsAre("EntryPoint just resumed after 4 s"));
    EXPECT_EQ(EntryPointCache::LastResumeTime(), m_now);
    EXPECT_EQ(EntryPointCache::LastUpdateTime(), m_now);
}

TEST_F(EntryPointResumeTest, ResumeIsDetectedBeforeTheGameStarts)
{
    WriteGame(kPrintingGame);
    WriteScript("preload.lua", "return function() return false end");
    CreateEntry();
    // No frame ran before this one, so the gap is measured from the creation of the entry
    // component. 7.9 is logged as 7, where rounding would give 8.
    StepAfter(7.9);
    EXPECT_THAT(ResumeLogs(), ElementsAre("EntryPoint just resumed after 7 s"));
}

TEST_F(EntryPointResumeTest, IsJustResumedAroundAResume)
{
    StartGame(kPrintingGame);
    EXPECT_FALSE(EntryPointCache::IsJustResumed()); // a fresh start is no resume

    m_now += 4.5; // suspended; the frame loop has not seen it yet
    // The answer is true before any frame has run, so the query must compare the clock with the
    // last update itself and not rely on a resume already recorded by the loop.
    EXPECT_TRUE(EntryPointCache::IsJustResumed());
    RunFrames(1);
    EXPECT_TRUE(EntryPointCache::IsJustResumed());
    // Steps of 1 s are too short to count as resumes of their own, so the recorded resume time
    // stays put while its age grows to 3 s.
    for (int i = 0; i < 3; ++i)
        StepAfter(1.0);
    EXPECT_TRUE(EntryPointCache::IsJustResumed()); // 3 s after the resume
    StepAfter(1.0);
    EXPECT_FALSE(EntryPointCache::IsJustResumed()); // exactly 4 s after it
}

} // namespace
