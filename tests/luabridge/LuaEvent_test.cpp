// Host events with Lua listeners: ids, removal, invocation with arguments, a
// failing listener, listeners that change the event while it runs, and the
// event's two Lua functions.
#include "BridgeFixture.h"
#include "luabridge/LuaEvent.h"

#include <memory>
#include <string>

namespace
{

// Drives a host event from both sides: direct C++ calls on the event, and the Lua functions of an
// event object pushed as a global. RefTo evaluates a Lua expression and wraps the result as a
// registry reference, the form in which AddListener takes a callback. Invoke then runs the
// listeners, and the tests read the effects back through Lua globals and the captured log.
class LuaEvents : public BridgeFixture
{
protected:
    std::shared_ptr<LuaRegistryRef> RefTo(const std::string& expression)
    {
        Eval(expression);
        return LuaRegistryRef::CreateRef(L);
    }

    LuaHost::LuaEvent m_event;
};

TEST_F(LuaEvents, IdsCountUpAndAreNotReused)
{
    EXPECT_EQ(m_event.AddListener(RefTo("print")), 1);
    EXPECT_EQ(m_event.AddListener(RefTo("print")), 2);
    EXPECT_EQ(m_event.AddListener(RefTo("print")), 3);
    m_event.RemoveListener(2);
    m_event.RemoveListener(2); // unknown now: nothing
    m_event.RemoveListener(99);
    // Two listeners are left here, yet the next id is 4: it follows neither the freed id 2 nor the
    // length of the list.
    EXPECT_EQ(m_event.AddListener(RefTo("print")), 4);
}

TEST_F(LuaEvents, EveryListenerGetsTheArgumentsAndAFailingOneIsLogged)
{
    EXPECT_EQ(Run("got = {}"), "ok");
    m_event.AddListener(RefTo("function() error('listener broke') end"));
    m_event.AddListener(RefTo("function(a, b) got.a, got.b = a, b end"));
    m_event.AddListener(RefTo("nil")); // no value: skipped
    const int top = LuaDLL::lua_gettop(L);
    // The top was read before these two pushes, so finding it unchanged after Invoke(2) shows that
    // both arguments were popped.
    LuaDLL::lua_pushinteger(L, 7);
    LuaDLL::lua_pushstring(L, "x");
    m_event.Invoke(2);
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
    EXPECT_EQ(Run("assert(got.a == 7 and got.b == 'x')"), "ok");
    EXPECT_EQ(CountLogs(Ostrel::LogType::Error), 1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: "));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "listener broke"));

    m_event.Invoke(HostList{HostValue(1), HostValue(MakeKTString("y"))});
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
    EXPECT_EQ(Run("assert(got.a == 1 and got.b == 'y')"), "ok");
}

TEST_F(LuaEvents, LuaAddsAndRemovesListenersAlsoWhileTheEventRuns)
{
    const auto event = std::make_shared<LuaHost::LuaEvent>();
    LuaStatic::AddSceneObject2Lua(L, event);
    LuaDLL::lua_setglobal(L, "ev");
    EXPECT_EQ(Run(R"lua(
        calls = 0
        first = ev:AddListener(function() calls = calls + 1; ev:RemoveListener(first) end)
        second = ev:AddListener(function() calls = calls + 10 end)
        assert(first == 1 and second == 2)
    )lua"),
              "ok");
    // The first run calls both listeners, 1 + 10 = 11, although the first removes itself; the
    // second run adds only 10, which gives 21.
    event->Invoke(0);
    event->Invoke(0);
    EXPECT_EQ(Run("assert(calls == 21, calls)"), "ok");
    EXPECT_EQ(Run("ev:RemoveListener(second) ev:RemoveListener(5)"), "ok");
    event->Invoke(0);
    EXPECT_EQ(Run("assert(calls == 21)"), "ok");

    // Lua leaves self out of the count for a call written with a colon, so the id is argument 1.
    const std::string error = Run("ev:RemoveListener('two')");
    EXPECT_NE(error.find("bad argument #1 to 'RemoveListener' (number expected, got string)"),
              std::string::npos)
        << error;
}

} // namespace
