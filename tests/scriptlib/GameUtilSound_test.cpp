// "GameUtil" sound, head-text and cool-down functions: the argument checks
// in order with their exact messages, the mute and count settings they pass
// to the sound manager.
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"
#include "world/SoundCacheMan.h"

#include "tests/support/GameUtilState.h"

#include <gtest/gtest.h>

namespace
{

// Runs short Lua calls against a fresh script state and compares the text that comes back with an
// expected beginning or value. SetUp resets the shared engine before it opens the state; TearDown
// closes the state before StopGameCleaner and the engine reset run, so that each test starts from
// the same point. Both tests share the state in L, and both also look at the SoundCacheMan
// singleton directly to see what the calls left behind.
class GameUtilSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(false);
        L = NewGameUtilState();
    }
    void TearDown() override
    {
        LuaDLL::lua_close(L);
        StopGameCleaner::ClearAll();
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    lua_State* L = nullptr;
};

TEST_F(GameUtilSoundTest, ArgumentErrorsInOrder)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // The leftmost bad argument decides the message: SetHudText('obj', {}) has two wrong ones and
    // reports param 1. io.stdout is a userdata but no scene object, so it passes the first check
    // and lets a row reach the later ones. A 4 in the last place is refused by name when four
    // arguments are given; with a fifth the call gets past that check and fails later.
    const Case cases[] = {
        {"RequestSound()", "RequestSound: param 1 must be string"},
        {"RequestSound({}, 'ui', 1, 0)", "RequestSound: param 1 must be string"},
        {"RequestSound('a', nil, 1, 0)", "RequestSound: param 2 must be string"},
        {"RequestSound('a', 'ui', 'x', 0)", "RequestSound: param 3 must be number [0-255]"},
        {"RequestSound('a', 'ui', 1)", "RequestSound: param 4 must be number OutputBus [0]-~]"},
        {"GetSoundMute(true)", "GetSoundMute: param 1 must be string"},
        {"LoadAudioMixer()", "LoadAudioMixer: param 1 must be string"},
        {"SetSoundMute(nil, true)", "SetSoundMute: param 1 must be string"},
        {"SetSoundMute('ui', 1)", "SetSoundMute: param 2 must be boolean"},
        {"SetSoundMaxCount('ui')", "SetSoundMaxCount: param 2 must be number"},
        {"SetSoundMaxCount(false, 1)", "SetSoundMaxCount: param 1 must be string"},
        {"SetHudText('obj', {})", "SetHudText: param 1 must be sceneobject"},
        {"SetHudText(io.stdout, 1)", "SetHudText: param 2 must be HUDTextCfg"},
        {"PreloadHUDFont()", "PreloadHUDFont: param 1 must be string"},
        {"AddCoolDownComponent(1, 2, true)", "AddCoolDownComponent: param 1 must be sceneobject"},
        {"AddCoolDownComponent(io.stdout, 'x', true)", "AddCoolDownComponent: param 2 must be int"},
        {"AddCoolDownComponent(io.stdout, 1, 1)", "AddCoolDownComponent: param 3 must be boolean"},
        {"AddCoolDownComponent(io.stdout, 1, true, 4)", "AddCoolDownComponent: param 4 must be sceneobject"},
        // Handles that name no live object.
        {"SetHudText(io.stdout, io.stdout)", "Lua traceback:"},
        {"AddCoolDownComponent(io.stdout, 1, true)", "Lua traceback:"},
        {"AddCoolDownComponent(io.stdout, 1, true, 4, 5)", "Lua traceback:"},
    };
    for (const Case& c : cases)
    {
        const std::string result = LuaRun(L, std::string("GameUtil.") + c.call);
        // rfind from position 0 can match only at the start, so this is a prefix test and the text
        // after the message stays free.
        EXPECT_EQ(result.rfind(c.error, 0), 0u) << c.call << " -> " << result;
    }
    // Nothing started: the manager was not made.
    EXPECT_FALSE(SoundCacheMan::HasInstance());
}

TEST_F(GameUtilSoundTest, MuteAndCountReachTheManager)
{
    // A type that was never set reads as not muted.
    EXPECT_EQ(EvalGameUtilExpression(L, "GameUtil.GetSoundMute('ui')"), "false");
    EXPECT_EQ(LuaRun(L, "GameUtil.SetSoundMute('ui', true)"), "ok");
    EXPECT_EQ(EvalGameUtilExpression(L, "GameUtil.GetSoundMute('ui')"), "true");
    // A number passes as a type name, 2 being the same type as '2', and the surplus third argument
    // is ignored.
    EXPECT_EQ(LuaRun(L, "GameUtil.SetSoundMute(2, false, false)"), "ok");
    EXPECT_EQ(EvalGameUtilExpression(L, "GameUtil.GetSoundMute('2')"), "false");
    // A numeric string passes as the count and arrives as the integer 3.
    EXPECT_EQ(LuaRun(L, "GameUtil.SetSoundMaxCount('ui', '3')"), "ok");
    EXPECT_EQ(SoundCacheMan::Instance()->FindType("ui")->m_maxCount, 3);
    // The setter returns nothing, which evaluates to empty text.
    EXPECT_EQ(EvalGameUtilExpression(L, "GameUtil.SetSoundMaxCount('ui', 4)"), "");
}

} // namespace
