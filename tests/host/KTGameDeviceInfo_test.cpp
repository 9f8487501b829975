// The device information the login asks for: the Lua global
// GenerateDeviceInfo() in protected mode, "<unknown>" after logging why.
#include "host/KTGame.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Drops the Lua state after each test, which the test without a state depends on, and searches the
// engine messages that the base fixture collected.
class KTGameDeviceInfoTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        wLua::L.reset();
        EngineFixture::TearDown();
    }

    // Looks for a fragment, so text around it does not matter, and ignores messages of other
    // types.
    bool LoggedError(const std::string& text) const
    {
        for (const EngineTesting::LoggedMessage& message : m_logs)
        {
            if (message.type == Ostrel::LogType::Error && message.condition.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

struct DeviceInfoCase
{
    const char* name;
    const char* script;
    const char* result;
    const char* error; // a fragment of the logged error; empty: none
};

// Kept apart from the plain fixture so that the test without a Lua state runs once and needs no
// parameter.
class KTGameDeviceInfoCases : public KTGameDeviceInfoTest,
                              public ::testing::WithParamInterface<DeviceInfoCase>
{
};

TEST_P(KTGameDeviceInfoCases, AsksLua)
{
    const DeviceInfoCase& c = GetParam();
    wLua::L = std::make_unique<LuaState>();
    ASSERT_TRUE(wLua::L->DoString(c.script, true));
    EXPECT_EQ(KTGame::GenerateDeviceInfo(), c.result);
    // The stack must be empty on the failing paths too: neither the result nor the error message
    // may stay on it.
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
    // A case without an expected error must log nothing at all, not merely no error.
    if (*c.error != '\0')
        EXPECT_TRUE(LoggedError(c.error));
    else
        EXPECT_TRUE(m_logs.empty());
}

// The empty script leaves the global nil, so the call itself fails and is caught like an error
// raised inside the function. The name of each case becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KTGameDeviceInfoCases,
    ::testing::Values(DeviceInfoCase{"Text", "function GenerateDeviceInfo() return 'model=x;os=y' end",
                                     "model=x;os=y", ""},
                      DeviceInfoCase{"Raises", "function GenerateDeviceInfo() error('no device') end",
                                     "<unknown>", "LuaError: [string \"chunk\"]:1: no device"},
                      DeviceInfoCase{"Missing", "", "<unknown>",
                                     "LuaError: attempt to call a nil value (global 'GenerateDeviceInfo')"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KTGameDeviceInfoTest, WithoutLuaStateIsUnknown)
{
    // The caller gets the same placeholder as after a script error, and only the logged message
    // tells the two apart.
    EXPECT_EQ(KTGame::GenerateDeviceInfo(), "<unknown>");
    EXPECT_TRUE(LoggedError("LuaError: try to GenerateDeviceInfo when lua state not initialized"));
}

} // namespace
