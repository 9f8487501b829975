// The client's UI event classes driven by touches through the event system,
// with Lua listeners recording what reaches them: the global execute event
// with and without a handler, a button click, a toggle in a group that
// forbids all off, the seventeen triggers, the long press, the holds, the
// click on elements that are not interactable, a failing listener, the
// collider click component, the game stop's reset, and the value-event
// listener on each widget.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Dropdown.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/InputField.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Toggle.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/ColliderClickComponent.h"
#include "ui/EventTriggers.h"
#include "ui/ExecuteEventHook.h"
#include "ui/Hold.h"
#include "ui/LongPress.h"
#include "ui/OtherEventListenner.h"
#include "ui/UninteractableClick.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// A screen of 200 x 100 with an overlay canvas; "Left" covers the left half
// and "Right" the right half. Frames are 0.05 s of game time.
class UIEventTriggersTest : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    // The base fixture goes first because the SetGlobal and Run calls below need its Lua state.
    // The scene is then built from the canvas down, and one frame runs before a test sends its
    // first touch.
    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        // The manual clock makes game time depend on the number of frames alone: ten RunFrame
        // calls are 0.5 s however long the machine takes.
        Engine::Instance().SetClock(std::make_unique<ManualClock>(0.05f));
        Screen::SetSize(200, 100);
        SceneObject* root = SceneObject::Create("Root", TransformKind::RectLayout);
        root->AddComponent<Canvas>();
        root->AddComponent<UI::GraphicRaycaster>();
        m_left = Area("Left", root, 0.0f, 0.5f);
        m_right = Area("Right", root, 0.5f, 1.0f);
        SceneObject* events = SceneObject::Create("EventSystem");
        events->AddComponent<Events::EventSystem>();
        events->AddComponent<Events::StandaloneInputModule>();
        // The mouse is parked outside the 200 x 100 screen so that it hovers neither area and adds
        // no enter or exit events to the log.
        Input::SetMousePosition({-1.0f, -1.0f, 0.0f});
        m_holder = SceneObject::Create("Holder")->AddComponent<LuaOstrelEventHandler>();
        SetGlobal("h", m_holder);
        SetGlobal("left", m_left);
        SetGlobal("right", m_right);
        // OnExecuteEvent hands out a static event and not a component of the scene, so Lua gets it
        // as a global of its own and listens to it through the holder h.
        SetGlobal("exec", static_cast<Events::PersistentEventBase*>(&ExecuteEventHook::OnExecuteEvent()));
        // rec(name) builds a listener that writes its name and then its arguments. select('#')
        // counts nil arguments too, so an event without arguments logs just "click", while a bool
        // event logs "value true". Userdata becomes the word "data" because its printed form would
        // differ between runs. The global log is looked up at call time, so recorders keep working
        // after Log() has replaced the table.
        ASSERT_EQ(Run("log = {} function rec(name) return function(...) "
                      "local parts = {name} for i = 1, select('#', ...) do local v = select(i, ...) "
                      "parts[#parts + 1] = type(v) == 'userdata' and 'data' or tostring(v) end "
                      "log[#log + 1] = table.concat(parts, ' ') end end"),
                  "ok");
        Engine::Instance().RunFrame();
    }

    // Zero offsets make the rectangle equal to its anchor span: with the 200 wide screen, 0.0 to
    // 0.5 is x 0 to 100 and 0.5 to 1.0 is x 100 to 200. The Image gives the raycaster something to
    // hit. Without it a touch would find no element here.
    static SceneObject* Area(const std::string& name, SceneObject* parent, float minX, float maxX)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin({minX, 0.0f});
        rect->SetAnchorMax({maxX, 1.0f});
        rect->SetOffsetMin({});
        rect->SetOffsetMax({});
        obj->AddComponent<UI::Image>();
        return obj;
    }

    // Returns the entries since the previous call and starts an empty table, so consecutive checks
    // do not see each other's events. The text is copied before the pop because Lua may free the
    // string once it is off the stack. EXPECT is used since the ASSERT macros need a function that
    // returns void.
    std::string Log()
    {
        Eval("table.concat(log, ', ')");
        std::string text = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        EXPECT_EQ(Run("log = {}"), "ok");
        return text;
    }

    // One frame with one touch of finger 0; x 50 is on Left, 150 on Right.
    static void Touch(TouchPhase phase, float x)
    {
        // The type needs its namespace here because the member function Touch hides the plain
        // name.
        Ostrel::Touch t;
        t.phase = phase;
        t.position = {x, 50.0f};
        Input::AddTouch(t);
        Engine::Instance().RunFrame();
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Engine::Instance().RunFrame();
    }
    static void Tap(float x)
    {
        // Press and release lie in separate frames, 0.05 s apart, so a tap counts as a short press
        // for LongPress as well.
        Touch(TouchPhase::Began, x);
        Touch(TouchPhase::Ended, x);
    }

    // These point to objects that live in the scene. They are not owned here, and they dangle once
    // a test destroys the object, as the collider test does with m_right.
    SceneObject* m_left = nullptr;
    SceneObject* m_right = nullptr;
    LuaOstrelEventHandler* m_holder = nullptr;
};

TEST_F(UIEventTriggersTest, ExecuteEventWithoutAndWithAHandler)
{
    // The listener keeps two event names because the hook reports other pointer events as well. A
    // missing handler component is written as "nil", which tells a miss from a hit in the log.
    ASSERT_EQ(
        Run("h:AddOstrelEventListener(exec, function(name, comp, data) "
            "if name == 'PointerClick' or name == 'PointerDown' then "
            "log[#log + 1] = name .. ':' .. (comp and comp.name or 'nil') .. ':' .. type(data) end end)"),
        "ok");
    // Right carries an Image but no event handler, so the touch hits an element and still finds
    // nobody to handle it.
    Tap(150.0f);
    EXPECT_EQ(Log(), "PointerDown:nil:userdata, PointerClick:nil:userdata")
        << "no handler: the miss, once each";

    // The button handles both the press and the click, so the same two events now carry the name
    // Left. Its own onClick comes last, after the hook has been told.
    auto* button = m_left->AddComponent<UI::Button>();
    SetGlobal("button", button);
    ASSERT_EQ(Run("button:AddOstrelEventListener(button.onClick, rec('clicked'))"), "ok");
    Tap(50.0f);
    EXPECT_EQ(Log(), "PointerDown:Left:userdata, PointerClick:Left:userdata, clicked")
        << "the hook hears the button before it reacts";

    // The game stop drops the listeners with the event, and leaves no
    // engine object behind until the next use.
    ExecuteEventHook::ClearStaticStates();
    // This has to be checked before OnExecuteEvent is called again, since the accessor creates the
    // event on demand and would bring an object back.
    EXPECT_TRUE(Object::FindAllObjectsOfType<ExecuteEvent>().empty());
    Tap(150.0f);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(ExecuteEventHook::OnExecuteEvent().ListenerCount(), 0);
}

TEST_F(UIEventTriggersTest, EventNamesAndTheLiveHandlerRule)
{
    EXPECT_EQ(ExecuteEventHook::GetEventName(typeid(Events::IInitializePotentialDragHandler)),
              "InitializePotentialDrag");
    EXPECT_EQ(ExecuteEventHook::GetEventName(typeid(Events::ICancelHandler)), "Cancel");
    EXPECT_EQ(ExecuteEventHook::GetEventName(typeid(int)), "") << "not a handler interface";
    Events::BaseEventData data;
    EXPECT_FALSE(ExecuteEventHook::TriggerExecuteEvent("Submit", nullptr, data));
    EXPECT_TRUE(ExecuteEventHook::TriggerExecuteEvent("Submit", m_holder, data));
}

TEST_F(UIEventTriggersTest, ToggleInAGroupThatForbidsAllOffClicksAndStaysOn)
{
    // The group sits on the canvas root, the parent of Left, and keeps its default setting, under
    // which its last toggle that is on cannot be switched off.
    auto* group = m_left->GetTransform()->Parent()->GetSceneObject()->AddComponent<UI::ToggleGroup>();
    auto* toggle = m_left->AddComponent<UI::Toggle>();
    toggle->SetGroup(group);
    // Switched on before the listeners are added, so this first change does not reach the log.
    toggle->SetIsOn(true);
    SetGlobal("toggle", toggle);
    ASSERT_EQ(Run("toggle:AddOstrelEventListener(toggle.onClick, rec('click')) "
                  "toggle:AddOstrelEventListener(toggle.onValueChanged, rec('value'))"),
              "ok");
    // The tap asks the toggle to go off and the group refuses. The listeners still hear the click
    // and then a value event, and that event carries true, the state that was kept.
    Tap(50.0f);
    EXPECT_EQ(Log(), "click, value true");
    EXPECT_TRUE(toggle->IsOn());
}

TEST_F(UIEventTriggersTest, TriggersRaiseTheirEventsToLua)
{
    // These are the fifteen triggers placed on Left. The strings are used as Lua type names in
    // GetComponent, so they must match the registered class names exactly.
    const char* const names[] = {
        "PointerEnterTrigger", "PointerExitTrigger",  "PointerDownTrigger",
        "PointerUpTrigger",    "PointerClickTrigger", "InitializePotentialDragTrigger",
        "BeginDragTrigger",    "DragTrigger",         "EndDragTrigger",
        "SelectTrigger",       "DeselectTrigger",     "UpdateSelectedTrigger",
        "SubmitTrigger",       "CancelTrigger",       "MoveTrigger"};
    m_left->AddComponent<Events::PointerEnterTrigger>();
    m_left->AddComponent<Events::PointerExitTrigger>();
    m_left->AddComponent<Events::PointerDownTrigger>();
    m_left->AddComponent<Events::PointerUpTrigger>();
    m_left->AddComponent<Events::PointerClickTrigger>();
    m_left->AddComponent<Events::InitializePotentialDragTrigger>();
    m_left->AddComponent<Events::BeginDragTrigger>();
    m_left->AddComponent<Events::DragTrigger>();
    m_left->AddComponent<Events::EndDragTrigger>();
    m_left->AddComponent<Events::SelectTrigger>();
    m_left->AddComponent<Events::DeselectTrigger>();
    m_left->AddComponent<Events::UpdateSelectedTrigger>();
    m_left->AddComponent<Events::SubmitTrigger>();
    m_left->AddComponent<Events::CancelTrigger>();
    m_left->AddComponent<Events::MoveTrigger>();
    // A drop goes to the object under the finger at release, not to the dragged one, so this
    // trigger belongs on Right. The wheel is turned over Right too.
    m_right->AddComponent<Events::DropTrigger>();
    m_right->AddComponent<Events::ScrollTrigger>();
    for (const char* name : names)
    {
        ASSERT_EQ(Run(std::string("local t = left:GetComponent('") + name +
                      "') t:AddOstrelEventListener(t.onTrigger, rec('" + name + "'))"),
                  "ok")
            << name;
    }
    ASSERT_EQ(Run("for _, n in ipairs({'DropTrigger', 'ScrollTrigger'}) do local t = right:GetComponent(n) "
                  "t:AddOstrelEventListener(t.onTrigger, rec(n)) end"),
              "ok");

    // A tap, then a drag from Left onto Right.
    Tap(50.0f);
    // The exit follows the click because the lifted finger is no longer over anything. No drag
    // events appear, since the touch did not move.
    EXPECT_EQ(Log(),
              "PointerEnterTrigger data, PointerDownTrigger data, InitializePotentialDragTrigger data, "
              "PointerUpTrigger data, PointerClickTrigger data, PointerExitTrigger data");
    // The jump from x 50 to 150 in the second frame leaves Left and starts the drag at once, so
    // exit, begin and drag share that frame. The release gives up, drop and end in that order.
    // There is no click, because the press turned into a drag that ended on another object.
    Touch(TouchPhase::Began, 50.0f);
    Touch(TouchPhase::Moved, 150.0f);
    Touch(TouchPhase::Ended, 150.0f);
    EXPECT_EQ(Log(),
              "PointerEnterTrigger data, PointerDownTrigger data, InitializePotentialDragTrigger data, "
              "PointerExitTrigger data, BeginDragTrigger data, DragTrigger data, PointerUpTrigger data, "
              "DropTrigger data, EndDragTrigger data");

    // The wheel over Right.
    Input::SetMousePosition({150.0f, 50.0f, 0.0f});
    // The wheel delta counts for one frame: the mouse stays over Right in the frame run further
    // down, and the log there holds no second ScrollTrigger.
    Input::SetMouseScrollDelta({0.0f, 1.0f});
    Frames(1);
    EXPECT_EQ(Log(), "ScrollTrigger data");

    // Selection, its update, and the navigation events.
    Events::EventSystem::Current()->SetSelectedGameObject(m_left);
    // Selecting the object raises the select event, but the update event needs a frame of the
    // input module.
    Frames(1);
    Events::BaseEventData plain;
    Events::AxisEventData axis;
    // Submit, cancel and move are sent straight to Left through ExecuteEvents, so no key or axis
    // input has to be simulated.
    Events::ExecuteEvents::Execute(m_left, plain, &Events::ExecuteEvents::SubmitHandler);
    Events::ExecuteEvents::Execute(m_left, plain, &Events::ExecuteEvents::CancelHandler);
    Events::ExecuteEvents::Execute(m_left, axis, &Events::ExecuteEvents::MoveHandler);
    Events::EventSystem::Current()->SetSelectedGameObject(nullptr);
    // The select, update, submit, cancel and deselect triggers raise their event without an
    // argument, so the bare name is logged. Move passes its axis data on, as the pointer triggers
    // do with theirs.
    EXPECT_EQ(Log(), "SelectTrigger, UpdateSelectedTrigger, SubmitTrigger, CancelTrigger, MoveTrigger data, "
                     "DeselectTrigger");
}

// Both triggers sit on the same object and receive the same click. The Lua error of the first
// listener must be caught at the bridge: if it escaped, the second trigger would not be reached
// and its entry would be missing.
TEST_F(UIEventTriggersTest, FailingListenerIsLoggedAndTheNextHandlerRuns)
{
    m_left->AddComponent<Events::PointerClickTrigger>();
    m_left->AddComponent<Events::PointerClickTrigger>();
    ASSERT_EQ(Run("local ts = left:GetComponents('PointerClickTrigger') "
                  "ts[1]:AddOstrelEventListener(ts[1].onTrigger, function() error('listener failed') end) "
                  "ts[2]:AddOstrelEventListener(ts[2].onTrigger, rec('second'))"),
              "ok");
    Tap(50.0f);
    EXPECT_EQ(Log(), "second data");
    EXPECT_TRUE(Logged(LogType::Error, "listener failed"));
}

// One press that may slide from Left to Right before it is released. Times follow from the frame
// counts at 0.05 s a frame.
struct GestureCase
{
    const char* name;
    // Frames between the press and the release (or the slide off).
    int heldFrames;
    // Index of the first frame in which the finger is over Right, where the press itself is frame
    // 0. With 2 the slide comes 0.1 s after the press.
    int slideOffAfter; // -1: no slide
    const char* expected;
};

// The delay is left at its default, which the cases place above 0.15 s and at most 0.5 s. A
// release before the delay is a click even when the finger has slid off. Sliding off cancels the
// pending press, so a late release after a slide raises nothing, and a completed press suppresses
// the click.
TEST_F(UIEventTriggersTest, LongPressAtTheDefaultDelay)
{
    auto* press = m_left->AddComponent<LongPress>();
    SetGlobal("press", press);
    ASSERT_EQ(Run("press:AddOstrelEventListener(press.onPress, rec('press')) "
                  "press:AddOstrelEventListener(press.onClick, rec('click'))"),
              "ok");
    const GestureCase cases[] = {
        {"released after 0.15 s", 3, -1, "click"},
        {"held 0.5 s", 10, -1, "press"},
        {"slid off at 0.1 s, released at 0.5 s", 10, 2, ""},
        {"slid off at 0.05 s, released at 0.15 s", 3, 1, "click"},
    };
    for (const GestureCase& c : cases)
    {
        Touch(TouchPhase::Began, 50.0f);
        // The press frame counts as the first held frame, so the loop starts at 1. With heldFrames
        // 10 and slideOffAfter 2, frame 1 stays at x 50, frames 2 to 9 are at 150, and the release
        // follows at 150.
        for (int i = 1; i < c.heldFrames; ++i)
            Touch(TouchPhase::Moved, c.slideOffAfter >= 0 && i >= c.slideOffAfter ? 150.0f : 50.0f);
        Touch(TouchPhase::Ended, c.slideOffAfter >= 0 ? 150.0f : 50.0f);
        EXPECT_EQ(Log(), c.expected) << c.name;
        // The same component serves all four cases, so a press still pending here would fire into
        // the next one.
        EXPECT_FALSE(press->isToInvoke) << c.name;
    }
}

// Hold ends when the finger leaves the element, while Hold2 stays down until the release and
// reports leaving through onEnter. Both hear the events in the order they were added.
TEST_F(UIEventTriggersTest, HoldPressedLeftReleased)
{
    auto* hold = m_left->AddComponent<Hold>();
    auto* hold2 = m_left->AddComponent<Hold2>();
    SetGlobal("hold", hold);
    SetGlobal("hold2", hold2);
    ASSERT_EQ(Run("hold:AddOstrelEventListener(hold.onHold, rec('hold')) "
                  "hold2:AddOstrelEventListener(hold2.onHold, rec('hold2')) "
                  "hold2:AddOstrelEventListener(hold2.onEnter, rec('enter2'))"),
              "ok");
    Touch(TouchPhase::Began, 50.0f);
    EXPECT_EQ(Log(), "enter2 true, hold true, hold2 true");
    // Sliding off makes Hold raise false and clear isDown. Hold2 raises false on onEnter alone and
    // keeps isDown.
    Touch(TouchPhase::Moved, 150.0f);
    EXPECT_EQ(Log(), "hold false, enter2 false");
    EXPECT_FALSE(hold->isDown);
    EXPECT_TRUE(hold2->isDown);
    Touch(TouchPhase::Ended, 150.0f);
    EXPECT_EQ(Log(), "hold false, hold2 false") << "the release raises false again";
    EXPECT_FALSE(hold2->isDown || hold2->isEnter);
}

TEST_F(UIEventTriggersTest, UninteractableClickOnlyForElementsThatAreNotInteractable)
{
    auto* button = m_left->AddComponent<UI::Button>();
    auto* click = m_left->AddComponent<UninteractableClick>();
    // Right has no selectable at all. That counts as nothing to report, not as an element that is
    // not interactable.
    m_right->AddComponent<UninteractableClick>();
    SetGlobal("button", button);
    SetGlobal("click", click);
    ASSERT_EQ(Run("button:AddOstrelEventListener(button.onClick, rec('button')) "
                  "click:AddOstrelEventListener(click.onClick, rec('uninteractable')) "
                  "local other = right:GetComponent('UninteractableClick') "
                  "other:AddOstrelEventListener(other.onClick, rec('no selectable'))"),
              "ok");
    // A tap on Left reaches exactly one of the two listeners, depending on the button's state. The
    // last case would log "no selectable" if the component fired without a selectable beside it.
    const struct
    {
        bool interactable;
        float x;
        const char* expected;
    } cases[] = {
        {true, 50.0f, "button"},
        {false, 50.0f, "uninteractable"},
        {false, 150.0f, ""},
    };
    for (const auto& c : cases)
    {
        button->SetInteractable(c.interactable);
        Tap(c.x);
        EXPECT_EQ(Log(), c.expected) << c.interactable << " " << c.x;
    }
}

// The click methods are called directly from Lua and C++ instead of through touches. The input
// type reaches Lua as a plain number: MouseMiddle is logged as 3.
TEST_F(UIEventTriggersTest, ColliderClickComponentRaisesItsEventsAndReleasesItsStore)
{
    auto* component = m_right->AddComponent<ColliderClickComponent>();
    SetGlobal("collider", component);
    ASSERT_EQ(Run("collider:AddOstrelEventListener(collider.onClick, rec('click')) "
                  "collider:AddOstrelEventListener(collider.onClickEx, rec('clickEx')) "
                  "collider:OnClick() collider:OnClickEx(2)"),
              "ok");
    EXPECT_EQ(Log(), "click, clickEx 2");
    EXPECT_EQ(component->OnClickExEvent().ListenerCount(), 1);
    component->OnClickEx(InputType::MouseMiddle);
    EXPECT_EQ(Log(), "clickEx 3");
    Object::DestroyImmediate(m_right);
    // Lua does not consult a metatable when it compares userdata with nil, so as long as the
    // global holds its userdata the pcall decides: the method call has to raise an error, not run
    // on the destroyed component.
    EXPECT_EQ(Run("assert(collider == nil or not pcall(collider.OnClick, collider))"), "ok")
        << "a destroyed component refuses the call";
}

TEST_F(UIEventTriggersTest, OtherEventListennerCallsTheSlotOfEachWidget)
{
    struct Widget
    {
        const char* name;
        std::function<void(SceneObject&)> add;
        // A pointer to the member that holds the callback, so that one loop can fill a different
        // slot for each widget through listener->*slot.
        OtherEventListenner::ValueChangeAction OtherEventListenner::*slot;
        std::function<void(SceneObject&)> change;
        // Despite its name this puts the widget back to its starting value, for example the toggle
        // to off or the scroll rect to 1.0, so that the next change is a real one. For the end of
        // an edit it merely deactivates the field again.
        std::function<void(SceneObject&)> same;
    };
    const Widget widgets[] = {
        {"input value", [](SceneObject& o) { o.AddComponent<UI::InputField>(); },
         &OtherEventListenner::inputvalueChangeAction,
         [](SceneObject& o) { o.GetComponent<UI::InputField>()->SetText("a"); },
         [](SceneObject& o) { o.GetComponent<UI::InputField>()->SetText(""); }},
        {"input end", [](SceneObject& o) { o.AddComponent<UI::InputField>(); },
         &OtherEventListenner::inputeditEndAction,
         [](SceneObject& o)
         {
             // The end event needs an edit that is under way, so the field is activated first.
             o.GetComponent<UI::InputField>()->ActivateInputField();
             o.GetComponent<UI::InputField>()->DeactivateInputField();
         },
         [](SceneObject& o) { o.GetComponent<UI::InputField>()->DeactivateInputField(); }},
        {"toggle", [](SceneObject& o) { o.AddComponent<UI::Toggle>(); },
         &OtherEventListenner::togglevalueChangeAction,
         [](SceneObject& o) { o.GetComponent<UI::Toggle>()->SetIsOn(true); },
         [](SceneObject& o) { o.GetComponent<UI::Toggle>()->SetIsOn(false); }},
        {"scrollbar", [](SceneObject& o) { o.AddComponent<UI::Scrollbar>(); },
         &OtherEventListenner::scrollbarvalueChangeAction,
         [](SceneObject& o) { o.GetComponent<UI::Scrollbar>()->SetValue(0.5f); },
         [](SceneObject& o) { o.GetComponent<UI::Scrollbar>()->SetValue(0.0f); }},
        {"slider", [](SceneObject& o) { o.AddComponent<UI::Slider>(); },
         &OtherEventListenner::slidervalueChangeAction,
         [](SceneObject& o) { o.GetComponent<UI::Slider>()->SetValue(0.5f); },
         [](SceneObject& o) { o.GetComponent<UI::Slider>()->SetValue(0.0f); }},
        {"dropdown",
         [](SceneObject& o) {
             // Two options are needed so that both 0 and 1 are valid choices.
             o.AddComponent<UI::Dropdown>()->AddOptions({"a", "b"});
         },
         &OtherEventListenner::dropdownvalueChangeAction,
         [](SceneObject& o) { o.GetComponent<UI::Dropdown>()->SetValue(1); },
         [](SceneObject& o) { o.GetComponent<UI::Dropdown>()->SetValue(0); }},
        {"scroll rect", [](SceneObject& o) { o.AddComponent<UI::ScrollRect>(); },
         &OtherEventListenner::scrollrectvalueChangeAction,
         [](SceneObject& o) { o.GetComponent<UI::ScrollRect>()->SetVerticalNormalizedPosition(0.5f); },
         [](SceneObject& o) { o.GetComponent<UI::ScrollRect>()->SetVerticalNormalizedPosition(1.0f); }},
    };
    for (const Widget& w : widgets)
    {
        SceneObject* obj = SceneObject::Create(w.name);
        w.add(*obj);
        // The widget is added first, so it is already on the object when the listener arrives.
        auto* listener = obj->AddComponent<OtherEventListenner>();
        std::vector<SceneObject*> calls;
        w.change(*obj);
        EXPECT_TRUE(calls.empty()) << w.name << ": an empty slot calls nothing";
        // Goes back to the starting value while the slot is still empty. Without this the next
        // change would set the value the widget already has and raise no event.
        w.same(*obj);
        listener->*w.slot = [&calls](SceneObject* o) { calls.push_back(o); };
        w.change(*obj);
        EXPECT_EQ(calls, std::vector<SceneObject*>{obj}) << w.name;
        // The callback holds a reference to calls, which ends with this pass of the loop, while
        // the widget stays in the scene. Destroying the listener must cut the link: the value
        // changes once more below and the count has to stay at 1.
        Object::DestroyImmediate(listener);
        w.same(*obj);
        EXPECT_EQ(calls.size(), 1u) << w.name << ": a destroyed listener hears nothing";
    }
}

} // namespace
