// Lua callbacks on engine events through the bound component functions: the
// dispatch scenarios (removal and addition during a dispatch, a re-raise, a
// failing callback, the component destroyed by its own callback), every
// argument kind with the char and byte ranges, the argument errors, and the
// removal of callbacks by destruction and by the scene-object functions, and
// the UI package's widgets, each with a store of its own.
#include "BridgeFixture.h"
#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"

#include <gmock/gmock.h>

#include <functional>

namespace
{

using ::testing::HasSubstr;
using namespace Ostrel::Events;

// Adds and removes Lua callbacks on host events, raises the events and compares what ran and in
// which order. SetUp publishes the holder object, its handler and the shared event as the globals
// o, h and e, together with raise, which fires the event from inside Lua, and the helpers that
// write to the Lua table log. Raise is a static function without a this pointer, so it reaches the
// running test through s_current, which SetUp sets and TearDown clears. LogText joins the log into
// one string for the comparison.
class LuaOstrelEventHandlerTest : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // Replaces the fixture's choice of types with the whole registration list of the bridge.
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixture::SetUp();
        s_current = this;
        m_holder = Ostrel::SceneObject::Create("holder");
        m_handler = m_holder->AddComponent<LuaOstrelEventHandler>();
        SetGlobal("o", m_holder);
        SetGlobal("h", m_handler);
        // Pushed through the event's non-template base, the form that fits an event whatever its
        // argument types are.
        SetGlobal("e", static_cast<PersistentEventBase*>(&m_event));
        Register("raise", &LuaCFunction<&Raise>);
        // The helper fire adds a bar after each dispatch, so the log shows where one ends and the
        // next begins; rec makes a callback that only writes its name. A call to raise alone adds
        // no bar.
        ASSERT_EQ(Run("log = {} function fire() raise() log[#log + 1] = '|' end "
                      "function rec(name) return function() log[#log + 1] = name end end"),
                  "ok");
    }

    void TearDown() override
    {
        s_current = nullptr;
        BridgeFixture::TearDown();
    }

    std::string LogText()
    {
        // Eval leaves the joined string on the Lua stack and it is not popped here; the caller
        // gets its own copy.
        Eval("table.concat(log, ' ')");
        return *LuaDLL::lua_tostring(L, -1);
    }

    static int Raise(lua_State*)
    {
        s_current->m_event.Invoke();
        return 0;
    }

    static inline LuaOstrelEventHandlerTest* s_current = nullptr;
    Ostrel::SceneObject* m_holder = nullptr;
    LuaOstrelEventHandler* m_handler = nullptr;
    CustomOstrelEvent<> m_event;
};

TEST_F(LuaOstrelEventHandlerTest, DispatchScenarios)
{
    // The re-raise row, traced: the outer dispatch calls a, which raises again; the inner one runs
    // a and b; the outer then stops without calling b a second time, which gives "a a b" and a
    // single bar from fire.
    const struct
    {
        const char* what;
        // Runs in a fresh Lua state with the globals from SetUp, so a chunk can add its callbacks
        // without clearing those of an earlier row.
        const char* chunk;
        // Names in the order they ran, with a bar for each finished fire. In the first row "f g f"
        // comes from three entries; the removal takes the earlier f, so the second fire gives "g
        // f". A row ending in "| |" had no callbacks left for its second fire.
        const char* log;
    } cases[] = {
        {"a function added twice runs twice; one removal takes the earlier one", R"(
            local f, g = rec('f'), rec('g')
            h:AddOstrelEventListener(e, f) h:AddOstrelEventListener(e, g) h:AddOstrelEventListener(e, f)
            fire() assert(h:RemoveOstrelEventListener(e, f)) fire())",
         "f g f | g f |"},
        {"removal of one copy per call, then false", R"(
            local f = rec('f')
            h:AddOstrelEventListener(e, f) h:AddOstrelEventListener(e, f)
            assert(h:RemoveOstrelEventListener(e, f) == true)
            assert(h:RemoveOstrelEventListener(e, f) == true)
            assert(h:RemoveOstrelEventListener(e, f) == false) fire())",
         "|"},
        {"a callback that removes itself skips nobody", R"(
            local a a = function() log[#log + 1] = 'a' h:RemoveOstrelEventListener(e, a) end
            h:AddOstrelEventListener(e, a) h:AddOstrelEventListener(e, rec('b'))
            h:AddOstrelEventListener(e, rec('c')) fire() fire())",
         "a b c | b c |"},
        {"removing an earlier callback skips nobody", R"(
            local a = rec('a')
            h:AddOstrelEventListener(e, a)
            h:AddOstrelEventListener(e, function() log[#log + 1] = 'b' h:RemoveOstrelEventListener(e, a) end)
            h:AddOstrelEventListener(e, rec('c')) fire() fire())",
         "a b c | b c |"},
        {"removing a later callback keeps it from running", R"(
            local c = rec('c')
            h:AddOstrelEventListener(e, function() log[#log + 1] = 'a' h:RemoveOstrelEventListener(e, c) end)
            h:AddOstrelEventListener(e, rec('b')) h:AddOstrelEventListener(e, c) fire() fire())",
         "a b | a b |"},
        {"a callback added during a dispatch runs from the next one", R"(
            local added = false
            h:AddOstrelEventListener(e, function()
                log[#log + 1] = 'a'
                if not added then added = true h:AddOstrelEventListener(e, rec('d')) end
            end)
            h:AddOstrelEventListener(e, rec('b')) fire() fire())",
         "a b | a b d |"},
        {"a re-raise runs the whole list inside and ends the outer dispatch", R"(
            local depth = 0
            h:AddOstrelEventListener(e, function()
                log[#log + 1] = 'a'
                if depth == 0 then depth = 1 raise() end
            end)
            h:AddOstrelEventListener(e, rec('b')) fire())",
         "a a b |"},
        {"a failing callback is logged and the next one runs", R"(
            h:AddOstrelEventListener(e, function() log[#log + 1] = 'a' error('boom') end)
            h:AddOstrelEventListener(e, rec('b')) fire())",
         "a b |"},
        {"removing all callbacks ends the dispatch after the running one", R"(
            h:AddOstrelEventListener(e, function() log[#log + 1] = 'a' h:RemoveOstrelEventListeners() end)
            h:AddOstrelEventListener(e, rec('b')) fire() fire())",
         "a | |"},
        {"the component destroyed by its own callback", R"(
            h:AddOstrelEventListener(e, function() log[#log + 1] = 'a' package.loaded['Ostrel.Object'].DestroyImmediate(h) end)
            h:AddOstrelEventListener(e, rec('b')) fire() fire())",
         "a | |"},
        {"the scene object's removal inside a callback", R"(
            h:AddOstrelEventListener(e, function() log[#log + 1] = 'a' o:RemoveOstrelEventListeners() end)
            h:AddOstrelEventListener(e, rec('b')) fire() fire())",
         "a | |"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets a new Lua state, holder and handler by running the fixture's two steps by
        // hand, in this order because the framework has already called SetUp once and will call
        // TearDown after the last row. The event m_event is a member and lives on across the rows.
        TearDown();
        SetUp();
        ASSERT_EQ(Run(c.chunk), "ok");
        EXPECT_EQ(LogText(), c.log);
    }
    // The failing row is not the last one, so its log entries must outlast the TearDown and SetUp
    // of the rows after it.
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: LuaOstrelEventHandler failed to call callback: "));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "boom"));
}

TEST_F(LuaOstrelEventHandlerTest, EveryArgumentKindReachesLuaAsItsValues)
{
    PointerEventData pointer;
    // An id that differs from zero shows in the text Lua builds, so the callback is known to have
    // received this very object's data.
    pointer.SetPointerId(7);
    AxisEventData axis;
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("target");

    CustomOstrelEvent<bool> boolEvent;
    CustomOstrelEvent<std::string> textEvent;
    CustomOstrelEvent<int> intEvent;
    PersistentEvent<char16_t> charEvent;
    PersistentEvent<std::uint8_t> byteEvent;
    PersistentEvent<float> floatEvent;
    PersistentEvent<double> doubleEvent;
    CustomOstrelEvent<Ostrel::Vector2> v2Event;
    PersistentEvent<Ostrel::Vector3> v3Event;
    PersistentEvent<Ostrel::Color> colorEvent;
    CustomOstrelEvent<PointerEventData*> pointerEvent;
    CustomOstrelEvent<AxisEventData*> axisEvent;
    // The last parameter is declared as a base pointer, yet Lua sees PointerEventData: the class
    // object follows the type of the object itself. The null component in the middle has to arrive
    // as nil and keep its place.
    CustomOstrelEvent<std::string, Ostrel::Component*, BaseEventData*> hookEvent;
    PersistentEvent<Ostrel::SceneObject*> objectEvent;
    PersistentEvent<int, int, std::string, std::string> fourEvent;

    const struct
    {
        const char* what;
        // The base pointer is enough to publish the event to Lua; raising it needs the exact
        // argument types, so that is left to the function in the next field.
        PersistentEventBase* event;
        std::function<void()> raise;
        // The received arguments as text, separated by blanks. Lua writes a whole float as 1.0 and
        // an integer as 1, so the text also tells which kind of number arrived.
        const char* received;
    } cases[] = {
        {"boolean", &boolEvent, [&] { boolEvent.Invoke(true); }, "true"},
        {"text", &textEvent, [&] { textEvent.Invoke("link"); }, "link"},
        {"integer", &intEvent, [&] { intEvent.Invoke(-5); }, "-5"},
        {"lowest character", &charEvent, [&] { charEvent.Invoke(u'\0'); }, "0"},
        {"highest character", &charEvent, [&] { charEvent.Invoke(char16_t{0xFFFF}); }, "65535"},
        {"lowest byte", &byteEvent, [&] { byteEvent.Invoke(0); }, "0"},
        {"highest byte", &byteEvent, [&] { byteEvent.Invoke(255); }, "255"},
        {"float", &floatEvent, [&] { floatEvent.Invoke(0.5f); }, "0.5"},
        {"double", &doubleEvent, [&] { doubleEvent.Invoke(0.25); }, "0.25"},
        {"2-vector", &v2Event,
         [&] {
             // A vector reaches the callback as two separate numbers and not as one object, so a
             // Lua function takes it as x, y.
             v2Event.Invoke({1, 2});
         },
         "1.0 2.0"},
        {"3-vector", &v3Event,
         [&] {
             v3Event.Invoke({1, 2, 3});
         },
         "1.0 2.0 3.0"},
        {"colour", &colorEvent,
         [&] {
             // The four components follow in the order given here. Halves and quarters have an
             // exact binary form, so their text carries no rounding noise.
             colorEvent.Invoke({0.5f, 0.25f, 1, 0});
         },
         "0.5 0.25 1.0 0.0"},
        {"pointer data", &pointerEvent, [&] { pointerEvent.Invoke(&pointer); }, "PointerEventData:7"},
        {"axis data", &axisEvent, [&] { axisEvent.Invoke(&axis); }, "AxisEventData"},
        {"name, no component, data", &hookEvent, [&] { hookEvent.Invoke("OnClick", nullptr, &pointer); },
         "OnClick nil PointerEventData:7"},
        {"scene object", &objectEvent, [&] { objectEvent.Invoke(target); }, "SceneObject"},
        {"two integers and two texts", &fourEvent, [&] { fourEvent.Invoke(1, 2, "a", "b"); }, "1 2 a b"},
    };
    // The loop runs to select('#', ...) because a nil among the arguments would make the length of
    // a table unreliable. The inner parentheses cut the result of select down to one value, which
    // would otherwise include the rest of the arguments.
    ASSERT_EQ(Run(R"(
        function describe(v)
            if type(v) ~= 'userdata' then return tostring(v) end
            local mt = getmetatable(v)
            return mt.name .. (mt.name == 'PointerEventData' and (':' .. v.pointerId) or '')
        end
        function record(...)
            local t = {}
            for i = 1, select('#', ...) do t[#t + 1] = describe((select(i, ...))) end
            received = table.concat(t, ' ')
        end)"),
              "ok");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetGlobal("ev", c.event);
        // Clearing received keeps a callback that did not run from passing with the text of the
        // row before. Removing the listeners matters for the character and byte events, which
        // appear in two rows each and would otherwise call record twice.
        ASSERT_EQ(Run("received = nil h:RemoveOstrelEventListeners() h:AddOstrelEventListener(ev, record)"),
                  "ok");
        // Read before the event is raised, so the comparison covers both the arguments and the
        // function pushed for the call.
        const int top = LuaDLL::lua_gettop(L);
        c.raise();
        EXPECT_EQ(LuaDLL::lua_gettop(L), top) << "the arguments are popped";
        Eval("received");
        EXPECT_EQ(*LuaDLL::lua_tostring(L, -1), c.received);
        LuaDLL::lua_pop(L, 1);
    }
}

TEST_F(LuaOstrelEventHandlerTest, WrongArgumentsFailAndChangeNothing)
{
    const struct
    {
        const char* what;
        const char* chunk;
        // Only a part of the message is compared, since Lua may put the position in the chunk in
        // front of it.
        const char* error;
    } cases[] = {
        {"an object that is no event", "h:AddOstrelEventListener(o, print)",
         "LuaOstrelEventHandler got unknown ostrelEvent type: Ostrel.SceneObject"},
        {"a component without callbacks", "o.transform:AddOstrelEventListener(e, print)",
         "ILuaOstrelEventHandler expected, got Ostrel.Transform"},
        {"no function", "h:AddOstrelEventListener(e, 5)", "function expected"},
        {"no object", "h:AddOstrelEventListener(5, print)", "Core.Object expected, got LUA_TNUMBER"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.error));
    }
    // The calls that name a real event fail on their other argument, and they must do so before a
    // host listener is attached to it.
    EXPECT_EQ(m_event.ListenerCount(), 0);
    // Asking a component for its ability to hold callbacks is allowed on a plain transform, which
    // answers false, whereas adding one there raises the error in the table above.
    EXPECT_EQ(Run("assert(h:IsLuaOstrelEventHandler() and not o.transform:IsLuaOstrelEventHandler()) "
                  "assert(LuaOstrelEventHandler.verionFlag_RemoveHandlerUnrefFixed == true)"),
              "ok");
}

TEST_F(LuaOstrelEventHandlerTest, DestructionAndTheSceneObjectFunctionsRemoveCallbacks)
{
    // One handler on an inactive grandchild.
    Ostrel::SceneObject* child = Ostrel::SceneObject::Create("child");
    child->GetTransform()->SetParent(m_holder->GetTransform());
    Ostrel::SceneObject* grandchild = Ostrel::SceneObject::Create("grandchild");
    grandchild->GetTransform()->SetParent(child->GetTransform());
    // Deactivated after the hierarchy is built, so the handler below it can only be reached by a
    // search that includes inactive objects.
    child->SetActive(false);
    SetGlobal("deep", grandchild->AddComponent<LuaOstrelEventHandler>());
    CustomOstrelEvent<> other;
    SetGlobal("other", static_cast<PersistentEventBase*>(&other));

    // One callback on the holder and one two levels down, on separate events, so the listener
    // counts show which of the two a removal reached.
    ASSERT_EQ(Run("h:AddOstrelEventListener(e, print) deep:AddOstrelEventListener(other, print)"), "ok");
    ASSERT_EQ(Run("o:RemoveOstrelEventListeners()"), "ok");
    EXPECT_EQ(m_event.ListenerCount(), 0);
    EXPECT_EQ(other.ListenerCount(), 1) << "only the object's own components";
    ASSERT_EQ(Run("o:RemoveOstrelEventListenersInChildren()"), "ok");
    EXPECT_EQ(other.ListenerCount(), 0) << "inactive descendants too";

    // The previous step emptied the store, so a callback is added again to give the destruction
    // something to remove.
    ASSERT_EQ(Run("deep:AddOstrelEventListener(other, print)"), "ok");
    Ostrel::Object::DestroyImmediate(grandchild);
    EXPECT_EQ(other.ListenerCount(), 0) << "destroying the component removes its callbacks";

    ASSERT_EQ(Run("h:AddOstrelEventListener(e, print)"), "ok");
    // A static call that names no handler, yet it has to find the callback that h holds on the
    // shared event.
    LuaOstrelEventHandler::ClearAllInstance();
    EXPECT_EQ(m_event.ListenerCount(), 0);
}

// Every behaviour of the UI package carries its own store: a button takes
// Lua callbacks on its click event, and loses them with the scene-object
// functions and with its destruction.
TEST_F(LuaOstrelEventHandlerTest, UIWidgetsCarryTheirOwnCallbacks)
{
    Ostrel::SceneObject* widget = Ostrel::SceneObject::Create("widget", Ostrel::TransformKind::RectLayout);
    // Neither widget gets a separate handler component: both answer IsLuaOstrelEventHandler with
    // true and take callbacks themselves.
    auto* button = widget->AddComponent<Ostrel::UI::Button>();
    auto* label = widget->AddComponent<Ostrel::UI::Text>();
    SetGlobal("widget", widget);
    SetGlobal("button", button);
    SetGlobal("label", label);
    // The first press runs click and again, then the bar is written by hand; after click is
    // removed the second press runs only again. The label returns false for the same function,
    // which it never held.
    ASSERT_EQ(Run("assert(button:IsLuaOstrelEventHandler() and label:IsLuaOstrelEventHandler()) "
                  "click = rec('click') "
                  "button:AddOstrelEventListener(button.onClick, click) "
                  "button:AddOstrelEventListener(button.onClick, rec('again')) "
                  "button:Press() log[#log + 1] = '|' "
                  "assert(button:RemoveOstrelEventListener(button.onClick, click)) "
                  "assert(not label:RemoveOstrelEventListener(button.onClick, click)) "
                  "button:Press()"),
              "ok");
    EXPECT_EQ(LogText(), "click again | again");
    EXPECT_EQ(button->OnClick().ListenerCount(), 1) << "one host listener for the event";

    // Called on the scene object, this empties the button's store, and with the last callback gone
    // the host listener is detached from the click event too.
    ASSERT_EQ(Run("widget:RemoveOstrelEventListeners() button:Press()"), "ok");
    EXPECT_EQ(button->OnClick().ListenerCount(), 0);
    EXPECT_EQ(LogText(), "click again | again");

    // Destroying the widget releases the references of its callbacks.
    ASSERT_EQ(Run("do local f = rec('gone') gone = setmetatable({f}, {__mode = 'v'}) "
                  "button:AddOstrelEventListener(button.onClick, f) end "
                  "collectgarbage() assert(gone[1] ~= nil)"),
              "ok");
    // The local f has gone out of scope and the table gone holds it weakly, so the button's store
    // has the last strong reference. The callback survived the collection before this line and
    // must not survive the one after it.
    Ostrel::Object::DestroyImmediate(widget);
    EXPECT_EQ(Run("collectgarbage() assert(gone[1] == nil)"), "ok");
    // A handler on another object still works after the widget is gone. The log was never cleared,
    // so h follows the earlier names; only fire adds a bar, which is why none stands between again
    // and h.
    ASSERT_EQ(Run("h:AddOstrelEventListener(e, rec('h')) fire()"), "ok");
    EXPECT_EQ(LogText(), "click again | again h |");
}

} // namespace
