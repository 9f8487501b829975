// The native profiler's per-frame driver: updates once per frame from the
// frame of the start, the period profiler after a failed listen, one routine
// for two starts, a shutdown without a start, and the routine lost with its
// host at a game stop until a shutdown and a new start.
#include "host/KTRuntime.h"
#include "host/LuaQProfiler.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Time.h"
#include "platform/native/LuaQProfilerExports.h"

#include <gtest/gtest.h>

namespace
{

// The tests start the profiler driver, let the engine fixture run a known number of frames, and
// compare the counters in the native profiler's status. A start makes a routine on the KTRuntime
// host, and that routine makes one native update at the end of each frame. The native status and
// the driver's state outlive a single test, so both ends of the fixture reset them. In TearDown
// the driver shuts down first, while the host of its routine is still there.
class LuaQProfilerTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        NativeProfilerReset();
    }
    void TearDown() override
    {
        LuaQProfiler::Shutdown();
        KTRuntime::ClearStaticState();
        NativeProfilerReset();
        EngineFixture::TearDown();
    }
};

TEST_F(LuaQProfilerTest, UpdatesOncePerFrameFromTheFrameOfTheStart)
{
    RunFrames(2);
    // Two frames have passed already, so a driver that counted frames from the engine's start
    // would show 5 updates below instead of 3.
    LuaQProfiler::Start(0);
    EXPECT_TRUE(LuaQProfiler::IsRunning());
    EXPECT_TRUE(NativeProfilerGetStatus().listening);
    EXPECT_EQ(NativeProfilerGetStatus().updates, 0) << "the first update comes at the end of a frame";
    RunFrames(3);
    const NativeProfilerStatus status = NativeProfilerGetStatus();
    EXPECT_EQ(status.updates, 3);
    EXPECT_EQ(status.periodUpdates, 0);
    // The last update saw the current frame number, so the driver does not lag a frame behind.
    EXPECT_EQ(status.lastFrame, Ostrel::Time::FrameCount());
    EXPECT_FLOAT_EQ(status.lastFrameTime, 0.25f) << "the frame's delta time";
}

TEST_F(LuaQProfilerTest, FailedListenDrivesThePeriodProfiler)
{
    // 70000 is above 65535, the highest port number, so listening fails. The routine then feeds
    // the period counter, and the normal one stays at 0.
    LuaQProfiler::Start(70000);
    EXPECT_FALSE(LuaQProfiler::IsRunning());
    EXPECT_TRUE(LuaQProfiler::HasRoutine()) << "the routine starts all the same";
    RunFrames(2);
    EXPECT_EQ(NativeProfilerGetStatus().periodUpdates, 2);
    EXPECT_EQ(NativeProfilerGetStatus().updates, 0);
}

TEST_F(LuaQProfilerTest, TwoStartsRunOneRoutine)
{
    LuaQProfiler::Start(0);
    // The second start finds the routine's handle and adds nothing; two routines would make 4
    // updates in two frames.
    LuaQProfiler::Start(0);
    RunFrames(2);
    EXPECT_EQ(NativeProfilerGetStatus().updates, 2);
}

TEST_F(LuaQProfilerTest, ShutdownWithoutStartOnlyShutsTheNativeSideDown)
{
    LuaQProfiler::Shutdown();
    EXPECT_FALSE(LuaQProfiler::IsRunning());
    EXPECT_FALSE(LuaQProfiler::HasRoutine());
    RunFrames(1);
    EXPECT_EQ(NativeProfilerGetStatus().updates + NativeProfilerGetStatus().periodUpdates, 0);
}

TEST_F(LuaQProfilerTest, GameStopEndsTheRoutineUntilShutdownAndStart)
{
    LuaQProfiler::Start(0);
    RunFrames(1);
    // Clearing the runtime ends the routine together with its host, but the driver is not told and
    // keeps its handle.
    KTRuntime::ClearStaticState();
    RunFrames(1);
    const int before = NativeProfilerGetStatus().updates;
    LuaQProfiler::Start(0);
    RunFrames(2);
    EXPECT_EQ(NativeProfilerGetStatus().updates, before) << "the kept handle blocks a new routine";
    EXPECT_TRUE(LuaQProfiler::IsRunning());

    LuaQProfiler::Shutdown();
    LuaQProfiler::Start(0);
    RunFrames(2);
    // Shutdown drops the stale handle, so this start gets a live routine. The native counter went
    // on from its old value, hence before + 2.
    EXPECT_EQ(NativeProfilerGetStatus().updates, before + 2);
}

} // namespace
