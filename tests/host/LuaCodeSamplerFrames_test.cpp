// The Lua code sampler over the entry component's frames: a known tick that
// calls a host function gives known stretch counts, Lua times and frame
// times per frame slot, on a clock that moves one millisecond at each
// reading and ten more inside the host function; and the same with the
// worker-thread Lua job adding its stretches on another thread (run under
// ThreadSanitizer: the hook there and the frame routine here write
// different lists).
#include "EntryPointFixture.h"

#include "host/LuaCodeSampler.h"
#include "luabridge/ThreadJobForLua.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

// The clock of the sampler; only the main thread or the job's worker (which
// holds the Lua state alone) reads it.
std::atomic<float> s_now{0.0f};

float StepClock()
{
    const float now = s_now.load() + 0.001f;
    s_now.store(now);
    return now;
}

int HostWork(lua_State* /*L*/)
{
    s_now.store(s_now.load() + 0.010f);
    return 0;
}

constexpr const char* kGame = R"(
function GetGameDataSendFilter() return {} end
function StartGame() end
function TickGame(dt)
    local sum = 0
    for i = 1, 3 do
        sum = sum + i
        hostwork()
    end
end
function DoThreadJob()
    hostwork()
    hostwork()
end
)";

class LuaCodeSamplerFramesTest : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kGame);
        LuaDLL::lua_pushcfunction(wLua::L->L(), &HostWork);
        LuaDLL::lua_setglobal(wLua::L->L(), "hostwork");
        s_now = 0.0f;
        LuaCodeSampler::SetRealTime(&StepClock);
    }
    void TearDown() override
    {
        LuaCodeSampler::StopRecord();
        LuaCodeSampler::SetRealTime(nullptr);
        ThreadJobForLua::Destroy();
        EntryPointFixture::TearDown();
    }

    struct Recorded
    {
        int frames = 0;
        std::vector<float> frameTimes;
        std::vector<float> luaTimes;
        std::vector<std::int32_t> counts;
    };
    static Recorded Fetch()
    {
        Recorded r;
        float overhead = 0.0f;
        r.frames = LuaCodeSampler::GetRecordedData(overhead, r.frameTimes, r.luaTimes, r.counts);
        return r;
    }

    // Records `frames` frames, asking for a job before each when withJob.
    Recorded RecordFrames(int frames, bool withJob)
    {
        LuaCodeSampler::StartRecord();
        for (int i = 0; i < frames; ++i)
        {
            if (withJob)
                ThreadJobForLua::SetHasPendingJob();
            RunFrames(1);
        }
        LuaCodeSampler::StopRecord();
        return Fetch();
    }
};

TEST_F(LuaCodeSamplerFramesTest, KnownTickGivesKnownCountsAndLuaShares)
{
    const Recorded r = RecordFrames(3, false);
    EXPECT_EQ(r.frames, 3);
    ASSERT_EQ(r.counts.size(), 4u);
    ASSERT_EQ(r.frameTimes.size(), 4u);
    for (std::size_t slot = 1; slot <= 3; ++slot)
    {
        // Three host calls split the tick into four stretches of one clock
        // step each; the frame holds their eight readings, the routine's own
        // reading and 30 ms inside the host.
        EXPECT_EQ(r.counts[slot], 4) << slot;
        EXPECT_NEAR(r.luaTimes[slot], 0.004f, 1e-4f) << slot;
        EXPECT_NEAR(r.frameTimes[slot], 0.039f, 1e-4f) << slot;
        EXPECT_NEAR(r.luaTimes[slot] / r.frameTimes[slot], 4.0f / 39.0f, 1e-3f) << slot;
    }
    EXPECT_NEAR(r.frameTimes[0], 0.001f, 1e-5f) << "the first step, at the start";
}

TEST_F(LuaCodeSamplerFramesTest, ARestartedRecordingHasOneFrameRoutine)
{
    LuaCodeSampler::StartRecord();
    LuaCodeSampler::StopRecord();
    const Recorded r = RecordFrames(2, false);
    ASSERT_EQ(r.frameTimes.size(), 3u);
    EXPECT_NEAR(r.frameTimes[1], 0.039f, 1e-4f) << "the first recording's routine ended";
    EXPECT_NEAR(r.frameTimes[2], 0.039f, 1e-4f);
}

TEST_F(LuaCodeSamplerFramesTest, WorkerJobStretchesCountInTheirFrames)
{
    ThreadJobForLua::Init(false);
    RunFrames(1);
    const Recorded r = RecordFrames(3, true);
    EXPECT_EQ(r.frames, 3);
    ASSERT_EQ(r.counts.size(), 4u);
    for (std::size_t slot = 1; slot <= 3; ++slot)
    {
        // Four stretches of the tick and three of the job (two host calls).
        EXPECT_EQ(r.counts[slot], 7) << slot;
        EXPECT_NEAR(r.luaTimes[slot], 0.007f, 1e-4f) << slot;
    }
    EXPECT_NEAR(r.frameTimes[2], 0.065f, 1e-4f) << "14 readings, the routine's and 50 ms in the host";
}

} // namespace
