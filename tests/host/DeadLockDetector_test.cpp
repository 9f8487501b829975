// The dead-lock watchdog over a manual clock whose sleeps advance it at
// once: the threshold's edge, detection within the threshold for given and
// for clamped values, recovery in the grace time, no counting while paused
// or switched off, a second start that changes nothing, and the crash on a
// confirmed dead lock (in a child process).
#include "host/DeadLockDetector.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/ServiceRecorder.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/ForkedChild.h"
#include "support/GameUtilState.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using ::testing::HasSubstr;

namespace
{

// A clock in microseconds that only the watchdog's sleeps advance.
struct ManualWatchdogTime
{
    // Whole microseconds keep the sum exact over hundreds of short sleeps. The watchdog's thread
    // writes the atomics while the test's thread reads them.
    std::atomic<std::int64_t> micros{0};
    std::atomic<int> sleeps{0};
    std::atomic<int> lastSleep{0}; // milliseconds of the newest sleep
    std::mutex lock;
    std::vector<double> graceStarts; // clock seconds at each grace sleep
    // Runs on the watchdog's thread, so a test has to set it before Start.
    std::function<void(int graceIndex)> onGrace;

    double Now() const { return static_cast<double>(micros.load()) / 1e6; }

    // Both functions keep a pointer to this object, so the watchdog must be shut down before the
    // object goes away.
    void Install()
    {
        DeadLockDetector::SetTimeSource([this] { return Now(); },
                                        [this](int ms)
                                        {
                                            // A grace sleep is known by its length alone; a check
                                            // interval of the same length would be recorded as one
                                            // too.
                                            if (ms == DeadLockDetector::GraceMilliseconds)
                                            {
                                                int index = 0;
                                                {
                                                    std::lock_guard<std::mutex> guard(lock);
                                                    graceStarts.push_back(Now());
                                                    index = static_cast<int>(graceStarts.size()) - 1;
                                                }
                                                // Called after the lock is released, so the callback
                                                // may call Graces(), and before the clock moves, so
                                                // a beat given here falls at the start of the grace
                                                // time.
                                                if (onGrace)
                                                    onGrace(index);
                                            }
                                            lastSleep = ms;
                                            // Widened before the multiplication: the longest
                                            // sleep, the maximum of int, times 1000 would overflow
                                            // an int.
                                            micros += static_cast<std::int64_t>(ms) * 1000;
                                            // Counted last, so a test that has seen the count rise
                                            // also sees the new lastSleep and clock value.
                                            ++sleeps;
                                            std::this_thread::yield();
                                        });
    }

    std::vector<double> Graces()
    {
        std::lock_guard<std::mutex> guard(lock);
        return graceStarts;
    }
};

// Polls against real time, not the manual clock. The limit of 10 seconds turns a watchdog that
// never gets there into a failed test instead of a hang.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class DeadLockDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shutdown comes first because the installed functions point into the old clock, which the
        // next line destroys when a test calls SetUp again.
        DeadLockDetector::Shutdown();
        m_time = std::make_unique<ManualWatchdogTime>();
        m_time->Install();
    }
    void TearDown() override
    {
        DeadLockDetector::Shutdown();
        // Takes back the functions that point into m_time before the fixture frees it.
        DeadLockDetector::SetTimeSource({}, {});
    }

    std::unique_ptr<ManualWatchdogTime> m_time;
};

TEST_F(DeadLockDetectorTest, TwoHundredFiftyUnbeatenTicksAreNoDeadLockButOneMoreIs)
{
    // The first number is the ticks counted, the second the tick of the last beat. The limit of
    // 250 equals 25 s divided by 0.1 s, the initial values in the table below.
    DeadLockDetector::SetTickCounts(250, 0);
    EXPECT_FALSE(DeadLockDetector::IsDeadLockDetected());
    DeadLockDetector::SetTickCounts(251, 0);
    EXPECT_TRUE(DeadLockDetector::IsDeadLockDetected());
    DeadLockDetector::Update();
    EXPECT_FALSE(DeadLockDetector::IsDeadLockDetected()) << "the beat";
    // From the maximum less 300 up to the maximum is 300 ticks, one more wraps to the minimum, and
    // 5 follow: 306, which is over 250.
    DeadLockDetector::SetTickCounts(std::numeric_limits<std::int32_t>::min() + 5,
                                    std::numeric_limits<std::int32_t>::max() - 300);
    EXPECT_TRUE(DeadLockDetector::IsDeadLockDetected()) << "a wrapped counter still counts";
}

TEST_F(DeadLockDetectorTest, AStalledMainThreadIsDetectedWithinTheThreshold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float threshold;
        float interval;
        // Detection takes one tick more than the threshold holds: 1 s at 0.5 s is 2 ticks, so the
        // third, at 1.5 s, detects. The 25.01 of the clamped rows fits 25 s at 0.01 s: 2501 ticks.
        double detectedAt; // clock seconds at the warning
    };
    const Case cases[] = {
        {"the initial values", 25.0f, 0.1f, 25.1},
        {"a short threshold", 1.0f, 0.5f, 1.5},
        {"a zero threshold and a tiny interval", 0.0f, 0.001f, 25.01},
        {"a negative threshold", -3.0f, 0.1f, 25.1},
        {"NaN for both", nan, nan, 25.01},
    };
    for (const Case& c : cases)
    {
        // Gives each row a stopped watchdog and a clock at zero, since the detection times are
        // absolute.
        SetUp();
        ServiceRecorder::Clear();
        DeadLockDetector::Start(c.threshold, c.interval, false);
        // Nothing beats here, so the watchdog ends by itself after the grace time; once it has,
        // the records read below are final.
        ASSERT_TRUE(WaitUntil([] { return !DeadLockDetector::IsRunning(); })) << c.what;
        const std::vector<double> graces = m_time->Graces();
        ASSERT_EQ(graces.size(), 1u) << c.what;
        EXPECT_NEAR(graces[0], c.detectedAt, 1e-6) << c.what;
        const std::vector<ServiceCall> native = ServiceRecorder::Calls("ANativeRuntime");
        ASSERT_EQ(native.size(), 1u) << c.what;
        EXPECT_EQ(native[0].name, "lua_setup_hook_deadlock") << c.what;
    }
}

TEST_F(DeadLockDetectorTest, ABeatInTheGraceTimeKeepsItRunningUntilTheNextStall)
{
    m_time->onGrace = [](int index)
    {
        // Only the first grace time gets a beat; the second stall goes unanswered and ends the
        // watchdog.
        if (index == 0)
            DeadLockDetector::Update();
    };
    DeadLockDetector::Start(1.0f, 0.1f, false);
    ASSERT_TRUE(WaitUntil([] { return !DeadLockDetector::IsRunning(); }));
    const std::vector<double> graces = m_time->Graces();
    ASSERT_EQ(graces.size(), 2u);
    EXPECT_NEAR(graces[0], 1.1, 1e-6);
    // The first stall is found after 11 ticks of 0.1 s, the grace sleep takes 4 s, and another 11
    // ticks follow: 6.2 s in all.
    EXPECT_NEAR(graces[1], 1.1 + 4.0 + 1.1, 1e-6) << "counting starts again from the beat";
}

TEST_F(DeadLockDetectorTest, NoTicksCountWhilePaused)
{
    DeadLockDetector::SetApplicationPause(true);
    DeadLockDetector::Start(1.0f, 0.1f, false);
    // 300 sleeps are far more than the 11 ticks that would reveal a stall at these settings, so an
    // empty grace list means that no ticks were counted.
    ASSERT_TRUE(WaitUntil([this] { return m_time->sleeps.load() >= 300; }));
    EXPECT_TRUE(DeadLockDetector::IsRunning());
    EXPECT_TRUE(m_time->Graces().empty());
    EXPECT_EQ(DeadLockDetector::CurrentTickCount(), 0);
}

TEST_F(DeadLockDetectorTest, ScriptsSwitchItOnLaterAndASecondStartChangesNothing)
{
    lua_State* L = NewGameUtilState();
    // Detection is switched off before the start, so the watchdog runs without counting. The
    // interval is passed as a string to show that numeric strings are accepted.
    ASSERT_EQ(LuaDLL::luaL_dostring(L, "GameUtil.SetDeadLockDetectActive(false)"
                                       "GameUtil.StartDeadLockDetect(1, '0.1')"),
              LUA_OK);
    ASSERT_TRUE(WaitUntil([this] { return m_time->sleeps.load() >= 300; }));
    EXPECT_TRUE(m_time->Graces().empty()) << "switched off: nothing counts";
    // Had this start taken effect, 100 s at 5 s would allow 20 ticks and detect on the 21st; the
    // count checked below tells the two apart.
    ASSERT_EQ(LuaDLL::luaL_dostring(L, "GameUtil.StartDeadLockDetect(100, 5)"
                                       "GameUtil.SetDeadLockDetectActive(1)"),
              LUA_OK);
    ASSERT_TRUE(WaitUntil([] { return !DeadLockDetector::IsRunning(); }));
    const std::vector<double> graces = m_time->Graces();
    ASSERT_EQ(graces.size(), 1u);
    // 1 s at 0.1 s allows 10 ticks, so the eleventh detects, and the count stays there once the
    // watchdog has ended.
    EXPECT_EQ(DeadLockDetector::CurrentTickCount(), 11)
        << "the first start's 1 s threshold and 0.1 s interval hold";
    // A string that is not a number raises a Lua error, whose message is left on top of the stack.
    EXPECT_NE(LuaDLL::luaL_dostring(L, "GameUtil.StartDeadLockDetect('soon', 1)"), LUA_OK);
    EXPECT_THAT(*LuaDLL::lua_tostring(L, -1),
                HasSubstr("bad argument #1 to 'StartDeadLockDetect' (number expected, got string)"));
    LuaDLL::lua_close(L);
}

TEST_F(DeadLockDetectorTest, AnIntervalBeyondTheSleepsRangeSleepsTheLongestInsteadOfSpinning)
{
    // 1e10 seconds are 1e13 milliseconds, far beyond an int, so the sleep has to be held to the
    // largest int.
    DeadLockDetector::Start(25.0f, 1e10f, false);
    ASSERT_TRUE(WaitUntil([this] { return m_time->sleeps.load() >= 2; }));
    EXPECT_EQ(m_time->lastSleep.load(), std::numeric_limits<int>::max());
}

TEST_F(DeadLockDetectorTest, AConfirmedDeadLockCrashesWhenAskedTo)
{
    // The crash ends its whole process, so it happens in a child, which takes over the manual
    // clock installed by SetUp.
    const ChildResult child = RunInChild(
        []
        {
            // Both echoes are needed for the log line and the recorded native call to show up in
            // the child's output.
            ServiceRecorder::SetEcho(true);
            Ostrel::EngineLog::SetEchoToStderr(true);
            DeadLockDetector::Start(1.0f, 0.1f, true);
            // Keeps the child alive until the watchdog's thread crashes it; without a crash the
            // child would end without the expected signal.
            WaitUntil([] { return !DeadLockDetector::IsRunning(); });
        });
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(child.signal, SIGABRT);
    EXPECT_THAT(child.output, HasSubstr("DeadLockDetector, crash!"));
    EXPECT_THAT(child.output, HasSubstr("[ANativeRuntime] exp_crash()"));
}

} // namespace
