// The host's thin layers over the platform services the start-up calls: the
// native runtime's log callback and the crash agent's preprocessor.
#include "host/ANativeRuntime.h"
#include "host/VantixAgent.h"
#include "platform/engine/EngineFixture.h"
#include "platform/services/NativeRuntimeExports.h"
#include "platform/services/ServiceRecorder.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{

class NativeLogTest : public EngineTesting::EngineFixture
{
};

TEST_F(NativeLogTest, TypesMapToEngineMessages)
{
    ANativeRuntime::OstrelLog(2, "native warning");
    ANativeRuntime::OstrelLog(3, nullptr);
    ANativeRuntime::OstrelLog(1, "native assert");
    ANativeRuntime::OstrelLog(5, "ignored");
    ANativeRuntime::OstrelLog(-1, "ignored too");
    ANativeRuntime::OstrelException("native exception");
    std::vector<std::pair<Ostrel::LogType, std::string>> logged;
    for (const EngineTesting::LoggedMessage& m : m_logs)
        logged.emplace_back(m.type, m.condition);
    EXPECT_THAT(logged, ElementsAre(std::pair(Ostrel::LogType::Warning, std::string("native warning")),
                                    std::pair(Ostrel::LogType::Log, std::string("<log is null>")),
                                    std::pair(Ostrel::LogType::Error, std::string("native assert")),
                                    std::pair(Ostrel::LogType::Error, std::string("native exception"))));
}

TEST_F(NativeLogTest, TheNativeSideHoldsTheHostsCallbacks)
{
    ANativeRuntime::InitEncodingConvertor();
    ASSERT_NE(NativeRuntimeLogCallback(), nullptr);
    ASSERT_NE(NativeRuntimeExceptionCallback(), nullptr);
    NativeRuntimeLogCallback()(2, "native log through the callback");
    NativeRuntimeExceptionCallback()("native exception through the callback");
    std::vector<std::pair<Ostrel::LogType, std::string>> logged;
    for (const EngineTesting::LoggedMessage& m : m_logs)
        logged.emplace_back(m.type, m.condition);
    EXPECT_THAT(
        logged,
        ElementsAre(std::pair(Ostrel::LogType::Warning, std::string("native log through the callback")),
                    std::pair(Ostrel::LogType::Error, std::string("native exception through the callback"))));
}

TEST(VantixLogPreprocessTest, LuaFailuresMoveTheirTracebackAndGetAName)
{
    struct Case
    {
        Ostrel::LogType type;
        const char* condition;
        const char* text;  // after
        const char* stack; // begins with
        const char* name;
    };
    const Case cases[] = {
        {Ostrel::LogType::Error, "LuaError: boom\nstack traceback:\n\tmain.lua:3", "LuaError: boom\n",
         "stack traceback:\n\tmain.lua:3\nhost", "LuaError"},
        {Ostrel::LogType::Warning, "LuaErrorCode: 7,bad thing\nstack traceback:\n\tx",
         "LuaErrorCode: 7,bad thing\n", "stack traceback:", "LuaErrorCode: 7"},
        {Ostrel::LogType::Warning, "LuaErrorCode:nocomma", "LuaErrorCode:nocomma", "host", "LuaErrorCode"},
        {Ostrel::LogType::Warning, "plain warning", "plain warning", "host", ""},
    };
    for (const Case& c : cases)
    {
        std::string condition = c.condition;
        std::string stack = "host";
        Ostrel::LogType type = c.type;
        std::string name;
        EXPECT_TRUE(VantixLogPreprocess::PreprocessLog(condition, stack, type, name)) << c.condition;
        EXPECT_EQ(condition, c.text);
        EXPECT_TRUE(stack.starts_with(c.stack)) << stack;
        EXPECT_EQ(name, c.name);
    }
}

} // namespace
