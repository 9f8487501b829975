// The binding test fixtures' own behaviour: Lua function references called
// and released, the write-only call properties, the event with its
// atomically swapped handler list, the failing routine, the caught chunk,
// the reflection fixture's sums and chain, and the bare second Lua state.
#include "BridgeFixture.h"
#include "fixtures/SimpleLuaState.h"
#include "fixtures/TestClass.h"
#include "fixtures/TestReflection.h"

#include <gmock/gmock.h>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace TestNamespace;

class BindingFixtures : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<TestClass>()};
        return types;
    }
};

TEST_F(BindingFixtures, FunctionReferencesAreCalledOnceAndReleased)
{
    EXPECT_EQ(Run(R"(
        calls = 0
        TestClass.CallFunc(function() calls = calls + 1 end)
        TestClass.PCallFunc(function() calls = calls + 1 end)
        TestClass.set_NextCallFunc(function() calls = calls + 1 end)
        assert(calls == 3)
        assert(TestClass.get_NextCallFunc() == nil and TestClass.get_NextPCallFunc() == nil))"),
              "ok");
    // A failing function is logged as a Lua error by the logged call.
    EXPECT_EQ(Run("TestClass.PCallFunc(function() error('pcall boom') end)"), "ok");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: "));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "pcall boom"));
    // The unlogged call: the failure is caught and logged as an exception.
    EXPECT_EQ(Run("TestClass.CatchCallFunc(function() error('catch boom') end)"), "ok");
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "catch boom"));
    EXPECT_EQ(Run("TestClass.CatchDoString('error(\"chunk boom\")')"), "ok");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "chunk boom"));
}

TEST_F(BindingFixtures, TheEventReachesItsHandlersUntilTheyAreRemoved)
{
    std::vector<std::string> seen;
    const int id = TestClass::AddDelegEvent([&](const KTString& tag) { seen.push_back(*tag); });
    EXPECT_EQ(Run("TestClass.testEvent('a')"), "ok");
    TestClass::RemoveDelegEvent(id);
    EXPECT_EQ(Run("TestClass.testEvent('b')"), "ok");
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "dispatch event, tag = b"));
}

TEST_F(BindingFixtures, ErrorAndNoEntryComponentAreNullReferenceFailures)
{
    EXPECT_THAT(Run("TestClass.Error()"), ::testing::StartsWith("NullReferenceError:"));
    EXPECT_THAT(Run("TestClass.YieldError()"), ::testing::HasSubstr("there is no entry component"));
}

TEST(ReflectionFixture, SumsChainsAndOutParameters)
{
    Ostrel::Engine::Instance();
    Ostrel::EngineLog::SetEchoToStderr(false);
    const auto reflection = std::make_shared<TestReflection>(7);
    EXPECT_EQ(reflection->Sum(std::vector<int>{}), 0);
    EXPECT_EQ(reflection->Sum(std::list<int>{}), 0);
    EXPECT_EQ(reflection->Sum(std::map<int, int>{}), 0);
    EXPECT_EQ(reflection->Sum(std::vector<int>{1, 2, 3}), 6);
    EXPECT_EQ(reflection->Sum(std::map<int, int>{{1, 10}, {2, 20}}), 30);
    EXPECT_EQ(reflection->ChainMethod1(), reflection);
    LuaOut<int> i;
    int j = 0;
    EXPECT_EQ(reflection->InstanceFieldWithRetOutRef(i, j), 7);
    EXPECT_EQ(i.value, 7);
    EXPECT_EQ(j, 7);
    EXPECT_EQ(*TestReflection::CreateTestClass()->Message, "created by CreateTestClass");
    EXPECT_EQ(*reflection->CreateTestStruct().GetMessage(), "created by CreateTestStruct");
    Ostrel::EngineLog::SetEchoToStderr(true);
}

TEST(SimpleLuaStateFixture, DisposedLogsNothingAndUndisposedLogsOnce)
{
    int errors = 0;
    Ostrel::Engine::Instance(); // this thread is the main thread: messages arrive at once
    Ostrel::EngineLog::SetEchoToStderr(false);
    const int handler = Ostrel::EngineLog::AddHandler(
        [&](const std::string& condition, const std::string&, Ostrel::LogType type) {
            errors += type == Ostrel::LogType::Error && condition == "LuaError: LuaStateWrapper not disposed";
        });
    lua_State* leaked = nullptr;
    {
        OstrelAssist::SimpleLuaState disposed;
        EXPECT_NE(disposed.L(), nullptr);
        disposed.Dispose();
        EXPECT_EQ(disposed.m_L, nullptr);
        disposed.Dispose();
    }
    EXPECT_EQ(errors, 0);
    {
        OstrelAssist::SimpleLuaState undisposed;
        leaked = undisposed.L();
    }
    EXPECT_EQ(errors, 1);
    lua_close(leaked); // the state stays open on purpose; the test closes it
    Ostrel::EngineLog::RemoveHandler(handler);
    Ostrel::EngineLog::SetEchoToStderr(true);
}

} // namespace
