// The Lua code sampler over known scripts: the stretches of Lua code (the
// host's call into Lua, split by every C function the script calls, joined
// again when C calls back into Lua), their times on a clock that moves one
// millisecond at every reading, and the frame counts around a stop.
#include "host/LuaCodeSampler.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

// Lua text runs in a real LuaState that has two C functions registered, and the tests read back
// what the sampler stored for that run. StepClock moves s_now by 0.001 s at each reading, so a
// stretch with one reading at its start and one at its end lasts one step, whatever the speed of
// the machine. Only differences count, so s_now need not be reset between tests. SetUp makes the
// state before it installs the clock; TearDown stops the recording, takes the clock away and drops
// the state last.
float s_now = 0.0f;

float StepClock()
{
    s_now += 0.001f;
    return s_now;
}

int EmptyCFunction(lua_State* /*L*/)
{
    return 0;
}

// Takes the Lua function on top of the stack as its argument and runs it with no arguments or
// results. The call is unprotected, so an error in that function reaches the protected call inside
// luaL_dostring.
int CallBack(lua_State* L)
{
    LuaDLL::lua_call(L, 0, 0);
    return 0;
}

class LuaCodeSamplerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wLua::L = std::make_unique<LuaState>();
        lua_State* L = wLua::L->L();
        LuaDLL::lua_pushcfunction(L, &EmptyCFunction);
        LuaDLL::lua_setglobal(L, "cfn");
        LuaDLL::lua_pushcfunction(L, &CallBack);
        LuaDLL::lua_setglobal(L, "callback");
        LuaCodeSampler::SetRealTime(&StepClock);
    }
    void TearDown() override
    {
        // Stops a recording that an ASSERT may have left running, while the Lua state still
        // exists.
        LuaCodeSampler::StopRecord();
        LuaCodeSampler::SetRealTime(nullptr);
        wLua::L.reset();
    }
};

TEST_F(LuaCodeSamplerTest, StretchesOfKnownScripts)
{
    struct Case
    {
        const char* what;
        const char* script;
        int stretches;
    };
    // Three cfn calls give four stretches: before, twice between, and after. The callback case has
    // the chunk before, the inner function, and the chunk after. In the coroutine case
    // coroutine.wrap, both co() calls and coroutine.yield are C functions: chunk to wrap, chunk to
    // the first co, body to yield, chunk to the second co, body to its end, chunk to its end,
    // which makes six.
    const Case cases[] = {
        {"Lua calling Lua is one stretch", "local function f() return 1 end for i = 1, 5 do f() end", 1},
        {"each C call splits a stretch", "for i = 1, 3 do cfn() end", 4},
        {"C calling back into Lua", "callback(function() local x = 1 end)", 3},
        {"a coroutine's body", "local co = coroutine.wrap(function() coroutine.yield() end) co() co()", 6},
    };
    for (const Case& c : cases)
    {
        LuaCodeSampler::StartRecord();
        ASSERT_EQ(LuaDLL::luaL_dostring(wLua::L->L(), c.script), LUA_OK) << c.what;
        LuaCodeSampler::StopRecord();
        // A negative start value shows up if the call leaves the overhead unset.
        float overhead = -1.0f;
        std::vector<float> frameTimes;
        std::vector<float> luaTimes;
        std::vector<std::int32_t> counts;
        // No engine frame runs here, so the frame count is 0 and the stretches all sit in slot 0,
        // the one slot there is.
        EXPECT_EQ(LuaCodeSampler::GetRecordedData(overhead, frameTimes, luaTimes, counts), 0) << c.what;
        ASSERT_EQ(counts.size(), 1u) << c.what;
        EXPECT_EQ(counts[0], c.stretches) << c.what;
        ASSERT_EQ(luaTimes.size(), 1u) << c.what;
        EXPECT_NEAR(luaTimes[0], 0.001f * static_cast<float>(c.stretches), 1e-5f)
            << c.what << ": one clock step per stretch";
        EXPECT_NEAR(overhead, 0.002f, 1e-5f) << c.what << ": two readings per measured stretch";

        // The counts are usable from the first fetch only, so a caller must keep those vectors.
        std::vector<std::int32_t> again;
        LuaCodeSampler::GetRecordedData(overhead, frameTimes, luaTimes, again);
        EXPECT_EQ(again.at(0), 0) << c.what << ": the overhead estimate clears slot 0";
    }
}

TEST_F(LuaCodeSamplerTest, FrameCountWhileRecordingAndSamplingHookRemovesTheRecording)
{
    LuaCodeSampler::StartRecord();
    float overhead = 0.0f;
    std::vector<float> frameTimes;
    std::vector<float> luaTimes;
    std::vector<std::int32_t> counts;
    // A fetch during a recording answers -1 instead of a frame count.
    EXPECT_EQ(LuaCodeSampler::GetRecordedData(overhead, frameTimes, luaTimes, counts), -1);
    // Switching sampling on takes the hook from the recording, so the four stretches of the next
    // script must not reach it.
    LuaCodeSampler::StartOstrelProfilerSampling();
    ASSERT_EQ(LuaDLL::luaL_dostring(wLua::L->L(), "for i = 1, 3 do cfn() end"), LUA_OK);
    LuaCodeSampler::StopOstrelProfilerSampling();
    LuaCodeSampler::GetRecordedData(overhead, frameTimes, luaTimes, counts);
    EXPECT_TRUE(counts.empty() || counts[0] == 0) << "the recording saw no stretches";
}

} // namespace
