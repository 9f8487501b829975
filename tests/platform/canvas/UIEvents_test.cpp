// The event system's pointer rules: touches and mouse buttons become enter,
// exit, down, up, click, drag, drop and scroll events on the objects under
// the pointer; which pointers are over the UI; the dispatch hook; handlers
// that throw; selection; toggles in groups and the value events.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Dropdown.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/InputField.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Toggle.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Ostrel;
using namespace Ostrel::Events;

// Drives the event system through whole frames of made-up input and compares the order of the
// events that reach the scene. A Step is fed to Input by Run, one frame is run, the input module
// finds the object under the pointer, and the recorders on the objects append to this one list.
// Other tests skip the input and call ExecuteEvents or a control directly. The list is static and
// outlives a test, so SetUp and TearDown both clear it, and tests clear it midway to look at a
// single step.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

// Takes every kind of event and records "<object>.<event>", with "/R" or
// "/M" for the right and middle buttons.
class EventRecorder : public Behaviour,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler,
                      public IInitializePotentialDragHandler,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler,
                      public IDropHandler,
                      public IScrollHandler,
                      public IUpdateSelectedHandler,
                      public ISelectHandler,
                      public IDeselectHandler,
                      public IMoveHandler,
                      public ISubmitHandler,
                      public ICancelHandler
{
public:
    bool throwOnClick = false;
    // The object to destroy at once when this one is pressed.
    SceneObject* destroyOnDown = nullptr;

    void OnPointerEnter(PointerEventData& e) override { Record("PointerEnter", e); }
    void OnPointerExit(PointerEventData& e) override { Record("PointerExit", e); }
    void OnPointerDown(PointerEventData& e) override
    {
        Record("PointerDown", e);
        // The object destroyed may own this recorder. The event is therefore recorded first and
        // the member emptied before the call, and nothing of this object is touched after it.
        if (destroyOnDown != nullptr)
            Object::DestroyImmediate(std::exchange(destroyOnDown, nullptr));
    }
    void OnPointerUp(PointerEventData& e) override { Record("PointerUp", e); }
    void OnPointerClick(PointerEventData& e) override
    {
        Record("PointerClick", e);
        // Throws only after recording, so the call still shows in the list.
        if (throwOnClick)
            throw std::runtime_error("click handler failed");
    }
    void OnInitializePotentialDrag(PointerEventData& e) override { Record("InitializePotentialDrag", e); }
    void OnBeginDrag(PointerEventData& e) override { Record("BeginDrag", e); }
    void OnDrag(PointerEventData& e) override { Record("Drag", e); }
    void OnEndDrag(PointerEventData& e) override { Record("EndDrag", e); }
    void OnDrop(PointerEventData& e) override { Record("Drop", e); }
    void OnScroll(PointerEventData& e) override { Record("Scroll", e); }
    void OnUpdateSelected(BaseEventData&) override { Record("UpdateSelected"); }
    void OnSelect(BaseEventData&) override { Record("Select"); }
    void OnDeselect(BaseEventData&) override { Record("Deselect"); }
    void OnMove(AxisEventData&) override { Record("Move"); }
    void OnSubmit(BaseEventData&) override { Record("Submit"); }
    void OnCancel(BaseEventData&) override { Record("Cancel"); }

private:
    void Record(const std::string& what, const PointerEventData& e)
    {
        // Indexed by the button's value: 0 adds nothing, 1 adds "/R" and 2 adds "/M". The table
        // has three entries, so the value must lie between 0 and 2.
        static const char* const suffix[] = {"", "/R", "/M"};
        Record(what + suffix[static_cast<int>(e.Button())]);
    }
    void Record(const std::string& what) { Calls().push_back(GetSceneObject()->Name() + "." + what); }
};

// One frame of input: touches, or a mouse position with presses and
// releases of buttons and a wheel movement.
struct Step
{
    // The defaults mean no input of that kind: a mouse x below zero leaves the mouse where it was,
    // and -1 presses or releases no button. The constructor is not explicit, so the tables can
    // write steps as bare brace lists: {{}, {50, 25}, -1, 1} has no touches, puts the mouse at
    // (50, 25) and releases button 1.
    Step(std::vector<Touch> touches_ = {}, Vector2 mouse_ = {-1.0f, -1.0f}, int press_ = -1,
         int release_ = -1, Vector2 scroll_ = {})
        : touches(std::move(touches_)), mouse(mouse_), press(press_), release(release_), scroll(scroll_)
    {
    }

    std::vector<Touch> touches;
    Vector2 mouse;
    int press;
    int release;
    Vector2 scroll;
};

Touch Finger(int id, TouchPhase phase, float x, float y)
{
    Touch t;
    t.fingerId = id;
    t.phase = phase;
    t.position = {x, y};
    return t;
}

constexpr auto Began = TouchPhase::Began;
constexpr auto Moved = TouchPhase::Moved;
constexpr auto Ended = TouchPhase::Ended;
constexpr auto Canceled = TouchPhase::Canceled;

// The screen is 200 x 100. "Panel" is the left half, "A" its lower and "B"
// its upper half; "C" is the right half. All four record.
class UIEventsTest : public EngineTesting::EngineFixture
{
protected:
    // Also called by hand from the tests that loop over a table, so it has to build everything
    // anew, down to the selection and pointer state held by the event system.
    void SetUp() override
    {
        EngineFixture::SetUp();
        Calls().clear();
        // Starts without a hook, so that only tests that set one see it. The process's own hook
        // was already saved when the fixture object was constructed.
        ExecuteEvents::SetExecuteHook(nullptr);
        Screen::SetSize(200, 100);
        m_root = SceneObject::Create("Root", TransformKind::RectLayout);
        m_root->AddComponent<Canvas>();
        m_root->AddComponent<UI::GraphicRaycaster>();
        // The anchors are fractions of the parent, so on this screen the panel covers x from 0 to
        // 100 over the full height, "A" has y from 0 to 50 and "B" y from 50 to 100. The points in
        // the tests are chosen from these areas: (50, 25) is in "A", (50, 75) in "B" and (150, 25)
        // in "C".
        SceneObject* panel = Area("Panel", m_root, {0.0f, 0.0f}, {0.5f, 1.0f});
        Area("A", panel, {0.0f, 0.0f}, {1.0f, 0.5f});
        Area("B", panel, {0.0f, 0.5f}, {1.0f, 1.0f});
        Area("C", m_root, {0.5f, 0.0f}, {1.0f, 1.0f});
        SceneObject* events = SceneObject::Create("EventSystem");
        m_system = events->AddComponent<EventSystem>();
        m_module = events->AddComponent<StandaloneInputModule>();
        // Keeps the mouse off all areas, so that it adds no enter events to tests that use touches
        // alone.
        Input::SetMousePosition({-1.0f, -1.0f, 0.0f});
        RunFrames(1);
    }

    void TearDown() override
    {
        // Put back here and not at the end of a test, so it also happens when an assertion has
        // ended the test early.
        ExecuteEvents::SetExecuteHook(m_savedHook);
        Calls().clear();
        EngineFixture::TearDown();
    }

    // Makes a child that fills the part of its parent between the two anchors; zero offsets leave
    // no margin. The image is what the ray caster can hit. Without a recorder the object can be
    // hit but handles none of the recorded events.
    static SceneObject* Area(const std::string& name, SceneObject* parent, const Vector2& min,
                             const Vector2& max, bool recorder = true)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin(min);
        rect->SetAnchorMax(max);
        rect->SetOffsetMin({});
        rect->SetOffsetMax({});
        obj->AddComponent<UI::Image>();
        if (recorder)
            obj->AddComponent<EventRecorder>();
        return obj;
    }

    // The path starts below the root, as in "Panel/A". The result is used unchecked, so the object
    // must exist at that moment; tests that destroy objects look them up beforehand.
    SceneObject* Find(const std::string& path) const
    {
        return m_root->GetTransform()->Find(path)->GetSceneObject();
    }

    // Sets all input first and then runs exactly one frame, so what a step contains is seen
    // together. Two touches in one step are two fingers in the same frame.
    static void Run(const Step& step)
    {
        for (const Touch& t : step.touches)
            Input::AddTouch(t);
        if (step.mouse.x >= 0.0f)
            Input::SetMousePosition({step.mouse.x, step.mouse.y, 0.0f});
        if (step.press >= 0)
            Input::PressMouseButton(step.press);
        if (step.release >= 0)
            Input::ReleaseMouseButton(step.release);
        // Set in each step, even to zero, so a wheel movement lasts for one frame only.
        Input::SetMouseScrollDelta(step.scroll);
        RunFrames(1);
    }

    SceneObject* m_root = nullptr;
    EventSystem* m_system = nullptr;
    StandaloneInputModule* m_module = nullptr;
    // The hook the process runs with, put back after each test.
    const ExecuteEvents::ExecuteHook m_savedHook = ExecuteEvents::GetExecuteHook();
};

// The steps run one frame each on a fresh scene, and the expected list covers all of them
// together.
struct SequenceCase
{
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

TEST_F(UIEventsTest, PointerSequencesRaiseTheStockEvents)
{
    const std::vector<std::string> enterA = {"A.PointerEnter", "Panel.PointerEnter"};
    // Entering goes from the object under the pointer up to its parents. Moving from "A" to "B"
    // leaves and enters only below their common parent, so the panel hears nothing. A lifted
    // finger leaves everything it was over in the order of entry, which is why the drag ends with
    // the panel before "B": the panel was entered first. The mouse stays where it is after a
    // release, so its clicks end without exits. A move of 9 px stays a click; the one of 50 px
    // becomes a drag, and a drag gives no click.
    const SequenceCase cases[] = {
        {"tap",
         {{{Finger(0, Began, 50, 25)}}, {{Finger(0, Ended, 50, 25)}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "A.InitializePotentialDrag", "A.PointerUp",
          "A.PointerClick", "A.PointerExit", "Panel.PointerExit"}},
        {"a move of 9 px is still a click",
         {{{Finger(0, Began, 50, 25)}}, {{Finger(0, Moved, 59, 25)}}, {{Finger(0, Ended, 59, 25)}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "A.InitializePotentialDrag", "A.PointerUp",
          "A.PointerClick", "A.PointerExit", "Panel.PointerExit"}},
        {"a drag from A to B drops on B",
         {{{Finger(0, Began, 50, 25)}}, {{Finger(0, Moved, 50, 75)}}, {{Finger(0, Ended, 50, 75)}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "A.InitializePotentialDrag",
          "A.PointerExit", "B.PointerEnter", "A.BeginDrag", "A.Drag", "A.PointerUp", "B.Drop", "A.EndDrag",
          "Panel.PointerExit", "B.PointerExit"}},
        {"a canceled touch releases without a click",
         {{{Finger(3, Began, 50, 25)}}, {{Finger(3, Canceled, 50, 25)}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "A.InitializePotentialDrag", "A.PointerUp",
          "A.PointerExit", "Panel.PointerExit"}},
        {"a release on another object clicks nothing",
         {{{Finger(0, Began, 50, 25)}}, {{Finger(0, Ended, 150, 25)}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "A.InitializePotentialDrag", "A.PointerUp",
          "A.PointerExit", "Panel.PointerExit"}},
        {"two fingers",
         {{{Finger(0, Began, 50, 25), Finger(1, Began, 150, 25)}},
          {{Finger(0, Ended, 50, 25), Finger(1, Ended, 150, 25)}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "A.InitializePotentialDrag",
          "C.PointerEnter", "C.PointerDown", "C.InitializePotentialDrag", "A.PointerUp", "A.PointerClick",
          "A.PointerExit", "Panel.PointerExit", "C.PointerUp", "C.PointerClick", "C.PointerExit"}},
        {"the mouse enters and leaves below the common root",
         {{{}, {50, 25}}, {{}, {50, 75}}, {{}, {150, 50}}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerExit", "B.PointerEnter", "B.PointerExit",
          "Panel.PointerExit", "C.PointerEnter"}},
        {"a right click stays over the object",
         {{{}, {50, 25}}, {{}, {50, 25}, 1}, {{}, {50, 25}, -1, 1}},
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown/R", "A.InitializePotentialDrag/R",
          "A.PointerUp/R", "A.PointerClick/R"}},
        {"the middle button",
         {{{}, {150, 25}, 2}, {{}, {150, 25}, -1, 2}},
         {"C.PointerEnter", "C.PointerDown/M", "C.InitializePotentialDrag/M", "C.PointerUp/M",
          "C.PointerClick/M"}},
        {"the wheel scrolls what is under the mouse",
         {{{}, {50, 75}, -1, -1, {0, 1}}},
         {"B.PointerEnter", "Panel.PointerEnter", "B.Scroll"}},
        {"a touch frame leaves the mouse alone",
         {{{Finger(0, Began, 150, 25)}, {50, 25}}},
         {"C.PointerEnter", "C.PointerDown", "C.InitializePotentialDrag"}},
    };
    for (const SequenceCase& c : cases)
    {
        // A row may end with a finger still down, as the last one does. A new scene keeps that
        // press and hover state out of the next row.
        SetUp();
        for (const Step& step : c.steps)
            Run(step);
        // Compared before TearDown, which empties the list.
        EXPECT_EQ(Calls(), c.expected) << c.name;
        TearDown();
    }
}

TEST_F(UIEventsTest, PointerOverUIFollowsThePointerRecords)
{
    // Touches are asked for by their finger id and the mouse by -1, -2 and -3, one for each
    // button. An id without a record, such as 5 here, answers false.
    EXPECT_FALSE(m_system->IsPointerOverGameObject(-1)) << "the mouse is off the UI";
    Run({{Finger(4, Began, 50, 25)}});
    EXPECT_TRUE(m_system->IsPointerOverGameObject(4));
    EXPECT_FALSE(m_system->IsPointerOverGameObject(5)) << "no such finger";
    Run({{Finger(4, Moved, 50, 25)}});
    EXPECT_TRUE(m_system->IsPointerOverGameObject(4));
    Run({{Finger(4, Ended, 50, 25)}});
    EXPECT_FALSE(m_system->IsPointerOverGameObject(4)) << "a lifted finger is nowhere";

    Run({{}, {150, 50}});
    // The three buttons share one mouse position, so they all have to agree, though none is
    // pressed.
    for (int id : {-1, -2, -3})
        EXPECT_TRUE(m_system->IsPointerOverGameObject(id)) << id;
    Run({{}, {150, 150}});
    EXPECT_FALSE(m_system->IsPointerOverGameObject(-1)) << "off the screen";

    // A graphic that takes no rays is not UI under the pointer.
    Find("C")->GetComponent<UI::Image>()->SetRaycastTarget(false);
    // The answer comes from the last frame's pointer records, so a frame has to run before the
    // change to "C" shows. Nothing else lies there, since the root has no graphic.
    Run({{}, {150, 50}});
    EXPECT_FALSE(m_system->IsPointerOverGameObject(-1));
}

std::vector<std::string>& HookCalls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

// Notes the handler type and the object it is called for. A miss comes with a null handler; the
// cast of null gives null, and the name becomes "nil". It also adds "hook" to the recorders' list,
// which is how a test can tell that the hook ran before the handler.
void RecordingHook(const std::type_info& handlerType, IEventSystemHandler* handler, BaseEventData&)
{
    // The text of type_info's name differs between compilers, so the type compared in the tests
    // gets a fixed word.
    std::string name = handlerType == typeid(IPointerClickHandler) ? "click" : handlerType.name();
    auto* component = dynamic_cast<Component*>(handler);
    HookCalls().push_back(name + "@" + (component != nullptr ? component->GetSceneObject()->Name() : "nil"));
    Calls().push_back("hook");
}

TEST_F(UIEventsTest, HookSeesEachDeliveryAndEachMiss)
{
    SceneObject* bare = Area("Bare", m_root, {0.5f, 0.0f}, {1.0f, 1.0f}, false);
    ASSERT_NE(bare, nullptr);
    HookCalls().clear();
    ExecuteEvents::SetExecuteHook(&RecordingHook);
    PointerEventData data;
    // A click on an object without handlers: the miss, once.
    EXPECT_FALSE(ExecuteEvents::Execute(bare, data, &ExecuteEvents::PointerClickHandler));
    EXPECT_EQ(HookCalls(), (std::vector<std::string>{"click@nil"}));
    HookCalls().clear();
    // The walk passes both the bare object and the root without finding a handler, yet the hook
    // hears of one miss for the whole walk, not one for each object. The result is null because
    // nobody took the event.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(bare, data, &ExecuteEvents::PointerClickHandler), nullptr)
        << "the root has no click handler either";
    EXPECT_EQ(HookCalls(), (std::vector<std::string>{"click@nil"}));
    HookCalls().clear();
    // A handler: the hook first, then the handler.
    Calls().clear();
    // The result is the object that handled the event, here the one the walk started from.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(Find("Panel/A"), data, &ExecuteEvents::PointerClickHandler),
              Find("Panel/A"));
    EXPECT_EQ(HookCalls(), (std::vector<std::string>{"click@A"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"hook", "A.PointerClick"}));

    // Without the hook the same dispatch reaches the handler alone.
    ExecuteEvents::SetExecuteHook(nullptr);
    HookCalls().clear();
    Calls().clear();
    EXPECT_TRUE(ExecuteEvents::Execute(Find("Panel/A"), data, &ExecuteEvents::PointerClickHandler));
    EXPECT_TRUE(HookCalls().empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A.PointerClick"}));
}

TEST_F(UIEventsTest, ThrowingHandlerIsLoggedAndTheNextOneRuns)
{
    SceneObject* a = Find("Panel/A");
    a->GetComponent<EventRecorder>()->throwOnClick = true;
    // A second recorder on the same object, which does not throw. Both are due for the click, so
    // two equal entries show that the exception of the first did not stop the second.
    a->AddComponent<EventRecorder>();
    PointerEventData data;
    EXPECT_TRUE(ExecuteEvents::Execute(a, data, &ExecuteEvents::PointerClickHandler));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A.PointerClick", "A.PointerClick"}));
    ASSERT_FALSE(m_logs.empty());
    EXPECT_EQ(m_logs.back().type, LogType::Exception);
    EXPECT_NE(m_logs.back().condition.find("click handler failed"), std::string::npos);

    // Event data of the wrong kind: refused, logged, the dispatch goes on.
    Calls().clear();
    BaseEventData plain;
    // The click handlers need pointer data, and this is only the base type. Neither recorder is
    // called, but the result is still true because the object does have handlers for the event.
    EXPECT_TRUE(ExecuteEvents::Execute(a, plain, &ExecuteEvents::PointerClickHandler));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(m_logs.back().type, LogType::Exception);
}

TEST_F(UIEventsTest, HandlerThatDestroysObjectsUnderThePointerEndsTheirEvents)
{
    // Once "A" is gone it gets no drag preparation, release, click or exit; the panel survives and
    // still hears the exit when the finger lifts. With the panel destroyed, "A" goes with it as
    // its child, and the press is the last event of all.
    const struct
    {
        const char* name;
        const char* destroyed;
        std::vector<std::string> expected;
    } cases[] = {
        {"the pressed object itself",
         "Panel/A",
         {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown", "Panel.PointerExit"}},
        {"its parent with it", "Panel", {"A.PointerEnter", "Panel.PointerEnter", "A.PointerDown"}},
    };
    for (const auto& c : cases)
    {
        SetUp();
        // Set anew for each row, because SetUp has made new recorders and the old pointer refers
        // to objects of the previous scene.
        Find("Panel/A")->GetComponent<EventRecorder>()->destroyOnDown = Find(c.destroyed);
        Run({{Finger(0, Began, 50, 25)}});
        Run({{Finger(0, Ended, 50, 25)}});
        EXPECT_EQ(Calls(), c.expected) << c.name;
        EXPECT_FALSE(m_system->IsPointerOverGameObject(0)) << c.name;
        TearDown();
    }
}

TEST_F(UIEventsTest, DisabledHandlersAreSkippedAndTheChainGoesUp)
{
    Find("Panel/A")->GetComponent<EventRecorder>()->SetEnabled(false);
    PointerEventData data;
    // A disabled handler counts as none, so the walk goes on to the panel. GetEventHandler must
    // come to the same answer without delivering anything.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(Find("Panel/A"), data, &ExecuteEvents::PointerDownHandler),
              Find("Panel"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Panel.PointerDown"}));
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerDownHandler>(Find("Panel/A")), Find("Panel"));
    std::vector<Transform*> chain;
    ExecuteEvents::GetEventChain(Find("Panel/A"), chain);
    // The chain lists transforms from the object up to the root, here "A", the panel and the root,
    // whether or not their handlers are enabled.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2], m_root->GetTransform());
}

TEST_F(UIEventsTest, PressSelectsASelectableAndAPressElsewhereDeselects)
{
    SceneObject* c = Find("C");
    auto* button = c->AddComponent<UI::Button>();
    int clicks = 0;
    button->OnClick().AddListener([&clicks] { ++clicks; });
    // The button sits beside the recorder on "C", so one press reaches both: the button becomes
    // selected and pressed while the recorder goes on recording.
    Run({{Finger(0, Began, 150, 50)}});
    EXPECT_EQ(m_system->CurrentSelectedGameObject(), c);
    EXPECT_TRUE(button->HasSelection());
    EXPECT_TRUE(button->IsPointerDown());
    // Cleared so that the first entry belongs to the next frame. There the update of the selected
    // object has to come before the release and the click.
    Calls().clear();
    Run({{Finger(0, Ended, 150, 50)}});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->IsPointerDown());
    // Selected objects get an update every frame.
    EXPECT_EQ(Calls().front(), "C.UpdateSelected");

    // "A" takes the press but has nothing selectable, and that is enough to clear the selection.
    // Lifting the finger earlier had left it alone.
    Run({{Finger(0, Began, 50, 25)}});
    EXPECT_EQ(m_system->CurrentSelectedGameObject(), nullptr);
    EXPECT_FALSE(button->HasSelection());
}

TEST_F(UIEventsTest, ToggleInAGroupThatForbidsAllOffStaysOn)
{
    SceneObject* c = Find("C");
    auto* group = m_root->AddComponent<UI::ToggleGroup>();
    auto* first = c->AddComponent<UI::Toggle>();
    auto* second = Find("Panel/A")->AddComponent<UI::Toggle>();
    first->SetGroup(group);
    second->SetGroup(group);
    // Switched on before the listeners are added, so this change is not in the list of seen
    // events.
    first->SetIsOn(true);
    std::vector<std::string> seen;
    first->OnClick().AddListener([&] { seen.push_back("click"); });
    first->OnValueChanged().AddListener([&](bool on) { seen.push_back(on ? "on" : "off"); });
    second->OnValueChanged().AddListener([&](bool on) { seen.push_back(on ? "second on" : "second off"); });

    // A full click needs two frames: button 0 goes down in the first and up in the second, both
    // over "C".
    Run({{}, {150, 50}, 0});
    Run({{}, {150, 50}, -1, 0});
    EXPECT_TRUE(first->IsOn());
    EXPECT_EQ(seen, (std::vector<std::string>{"click", "on"})) << "kept on by the group";

    // A right click is no toggle click.
    seen.clear();
    Run({{}, {150, 50}, 1});
    Run({{}, {150, 50}, -1, 1});
    EXPECT_TRUE(seen.empty());

    // The other toggle coming on switches the first off.
    seen.clear();
    // The order counts: the toggle that is on goes off before the new one reports that it is on.
    second->SetIsOn(true);
    EXPECT_FALSE(first->IsOn());
    EXPECT_EQ(seen, (std::vector<std::string>{"off", "second on"}));

    // With switching off allowed, a click turns it off.
    group->SetAllowSwitchOff(true);
    seen.clear();
    PointerEventData left;
    // Sent straight to the second toggle, the one now on. Fresh pointer data stands for the left
    // button, so unlike the right click above it does toggle, and the group is left with none on.
    ExecuteEvents::Execute(Find("Panel/A"), left, &ExecuteEvents::PointerClickHandler);
    EXPECT_FALSE(second->IsOn());
    EXPECT_EQ(seen, (std::vector<std::string>{"second off"}));

    // Not interactable: neither step runs.
    first->SetInteractable(false);
    seen.clear();
    // Submit would otherwise act like a click; with the toggle not interactable, neither the click
    // nor the value event is raised.
    ExecuteEvents::Execute(c, left, &ExecuteEvents::SubmitHandler);
    EXPECT_TRUE(seen.empty());
}

TEST_F(UIEventsTest, ValueEventsFireOnChangeOnly)
{
    SceneObject* c = Find("C");
    std::vector<std::string> seen;
    auto* field = c->AddComponent<UI::InputField>();
    field->OnValueChanged().AddListener([&](const std::string& t) { seen.push_back("text " + t); });
    field->OnEndEdit().AddListener([&](const std::string& t) { seen.push_back("end " + t); });
    // The second call sets the same text and raises nothing. Deactivating a field that has no
    // focus raises no end of editing either; that comes once, when the selection set below is
    // taken away again.
    field->SetText("ab");
    field->SetText("ab");
    field->DeactivateInputField();
    m_system->SetSelectedGameObject(c);
    EXPECT_TRUE(field->IsFocused());
    m_system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"text ab", "end ab"}));

    seen.clear();
    auto* bar = c->AddComponent<UI::Scrollbar>();
    bar->OnValueChanged().AddListener([&](float v) { seen.push_back("bar " + std::to_string(v)); });
    // Three steps allow the values 0, 0.5 and 1. Both 0.3 and 0.4 round to 0.5, as 0.3 * 2 = 0.6
    // and 0.4 * 2 = 0.8 go to step 1, so the second raises nothing. 7 is clamped to 1.
    bar->SetNumberOfSteps(3);
    bar->SetValue(0.3f);
    bar->SetValue(0.4f);
    bar->SetValue(7.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"bar 0.500000", "bar 1.000000"}));

    seen.clear();
    auto* drop = Find("Panel/A")->AddComponent<UI::Dropdown>();
    drop->OnValueChanged().AddListener([&](int v) { seen.push_back("drop " + std::to_string(v)); });
    // Without options there is no value to choose, so this is dropped. With two options, 5 is
    // clamped to the last index, 1, and setting 1 afterwards is no change.
    drop->SetValue(1);
    drop->AddOptions({"x", "y"});
    drop->SetValue(5);
    drop->SetValue(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"drop 1"})) << "no options: ignored; 5 clamps to 1";

    seen.clear();
    auto* scroll = Find("Panel/B")->AddComponent<UI::ScrollRect>();
    scroll->OnValueChanged().AddListener([&](const Vector2& p)
                                         { seen.push_back("scroll " + std::to_string(p.y)); });
    // The position is already 1, so this raises nothing; -2 is clamped to 0 and is the one change
    // reported.
    scroll->SetVerticalNormalizedPosition(1.0f);
    scroll->SetVerticalNormalizedPosition(-2.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"scroll 0.000000"}));
}

TEST_F(UIEventsTest, ScreenPointToWorldPointInAnOverlayRectangle)
{
    auto* rect = dynamic_cast<RectLayoutTransform*>(Find("C")->GetTransform());
    // Without a camera, screen and world x and y are the same, so the point keeps its (150, 40)
    // and takes only z from the plane, here 5. It need not lie inside the rectangle, only on its
    // plane.
    rect->SetPosition({10.0f, 20.0f, 5.0f});
    Vector3 world;
    ASSERT_TRUE(
        RectLayoutUtility::ScreenPointToWorldPointInRectangle(*rect, {150.0f, 40.0f}, nullptr, world));
    EXPECT_EQ(world, (Vector3{150.0f, 40.0f, 5.0f}));
    // Turned edge-on to the screen: the ray never meets the plane.
    rect->SetRotation(Quaternion::Euler({0.0f, 90.0f, 0.0f}));
    EXPECT_FALSE(
        RectLayoutUtility::ScreenPointToWorldPointInRectangle(*rect, {150.0f, 40.0f}, nullptr, world));
    // Behind the ray's start.
    rect->SetRotation(Quaternion::Identity());
    // The rectangle faces the ray again, but its plane is now at z = -200, before the point where
    // the ray starts, so there is no hit in front.
    rect->SetPosition({0.0f, 0.0f, -200.0f});
    EXPECT_FALSE(
        RectLayoutUtility::ScreenPointToWorldPointInRectangle(*rect, {150.0f, 40.0f}, nullptr, world));

    // Through a camera, perspective and orthographic: the world point lies
    // on the element's plane and goes back to the same screen point.
    auto* camera = SceneObject::Create("Cam")->AddComponent<Camera>();
    rect->SetPosition({0.0f, 0.0f, 10.0f});
    for (bool orthographic : {false, true})
    {
        camera->SetOrthographic(orthographic);
        // The steps below use the world point, so a failed conversion has to end the test.
        ASSERT_TRUE(
            RectLayoutUtility::ScreenPointToWorldPointInRectangle(*rect, {150.0f, 40.0f}, camera, world))
            << orthographic;
        EXPECT_NEAR(world.z, 10.0f, 1e-4f) << orthographic;
        // Projects the point back through the same camera. This catches a point that has the right
        // depth but lies on the wrong ray, which the check on z alone would miss.
        const Vector3 back = camera->WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, 150.0f, 1e-3f) << orthographic;
        EXPECT_NEAR(back.y, 40.0f, 1e-3f) << orthographic;
    }
}

TEST_F(UIEventsTest, NavigationReachesTheSelectedObject)
{
    m_system->SetSelectedGameObject(Find("C"));
    // Drops the select event that the line above has just raised.
    Calls().clear();
    Input::PressButton("Submit");
    RunFrames(1);
    // Released before the next button goes down, so each of the two frames carries one navigation
    // event.
    Input::ReleaseButton("Submit");
    Input::PressButton("Cancel");
    RunFrames(1);
    Input::ReleaseButton("Cancel");
    // Held to the right for two frames, turned to the left (a reversal
    // moves again), then to up without a reversal (no repeat).
    Input::SetAxis("Horizontal", 1.0f);
    RunFrames(2);
    Input::SetAxis("Horizontal", -1.0f);
    RunFrames(1);
    Input::SetAxis("Horizontal", 0.0f);
    Input::SetAxis("Vertical", 0.3f);
    RunFrames(1);
    // The selected object gets an update in each frame. Removing those entries leaves only the
    // navigation events, which makes the list independent of the number of frames run.
    std::erase(Calls(), "C.UpdateSelected");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"C.Submit", "C.Cancel", "C.Move", "C.Move"}))
        << "a held axis moves once";

    // Switched off: no navigation events.
    m_system->SetSendNavigationEvents(false);
    Calls().clear();
    Input::PressButton("Submit");
    RunFrames(1);
    std::erase(Calls(), "C.UpdateSelected");
    EXPECT_TRUE(Calls().empty());
    // Releases the button, which would otherwise still count as held after the test's last frame.
    Input::ReleaseButton("Submit");
}

} // namespace
