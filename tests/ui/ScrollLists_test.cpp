// Virtualised scroll lists on a list template from a bundle, with the event
// system, Lua row callbacks and a real font: rows shown and hidden as the
// view scrolls, recycled contents and frozen sizes, cache names, a callback
// that raises, the scroll to the bottom without a view, paged snapping
// (steps, drags, a fling over an empty content), the end arrows as a table
// of positions, animations by place and the text log of visible paragraphs.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/LayoutInterfaces.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Font.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/AutoResizeScrollText.h"
#include "ui/CenterOnChild.h"
#include "ui/ScrollAnimation.h"
#include "ui/ScrollArrow.h"
#include "ui/ScrollLayoutElement.h"
#include "ui/ScrollListTemplates.h"
#include "ui/ScrollRectController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Template properties are stored as text, vectors as "x,y", so the numbers are passed as strings
// and are parsed only when the template is instantiated.
TemplateComponent RectAt(const std::string& anchorMin, const std::string& anchorMax, const std::string& pivot,
                         const std::string& anchoredPosition, const std::string& sizeDelta)
{
    return {"RectLayoutTransform",
            {{"anchorMin", anchorMin},
             {"anchorMax", anchorMax},
             {"pivot", pivot},
             {"anchoredPosition", anchoredPosition},
             {"sizeDelta", sizeDelta}}};
}

// Anchored to both corners of the parent with no size of its own, so it takes the parent's size
// whatever that is.
TemplateComponent FullRect()
{
    return RectAt("0,0", "1,1", "0.5,0.5", "0,0", "0,0");
}

// A vertical list of 200 x 200 at the screen centre: a viewport over the
// whole view, a content of 400 high hung from its top, an inactive row
// template (a placeholder of 200 x 40 whose contents are "Cell", 120 x 40)
// and a second cell template; end arrows; a paged horizontal view "Pages"
// of 100 x 100 over a content of 1000 with ten pages.
BundleBody ListBundle()
{
    BundleAssetRecord list;
    list.kind = AssetKind::ObjectTemplate;
    list.name = "ui/prefab/List";
    // Paths start at the list's root: "" is the root itself and "." in the row points back to it.
    // Row and Templates are inactive so that the originals do not show; Cell is switched on itself
    // but hidden by its parent. The view is 200 high and the content 400, which leaves 200 to
    // scroll, or five rows of 40.
    list.nodes = {{"",
                   true,
                   true,
                   {RectAt("0.5,0.5", "0.5,0.5", "0.5,0.5", "0,0", "200,200"),
                    {"ScrollRect",
                     {{"horizontal", "0"},
                      {"content", "Viewport/Content"},
                      {"viewport", "Viewport"},
                      {"verticalScrollbar", "Bar"}}},
                    {"ScrollRectController", {}},
                    {"ScrollArrow", {{"topArrow", "Top"}, {"bottomArrow", "Bottom"}}}}},
                  {"Viewport", true, true, {FullRect()}},
                  {"Viewport/Content", true, true, {RectAt("0,1", "1,1", "0,1", "0,0", "0,400")}},
                  {"Viewport/Content/Row",
                   true,
                   false,
                   {RectAt("0,1", "0,1", "0,1", "0,0", "200,40"),
                    {"ScrollLayoutElement", {{"template", "Templates/Cell"}, {"scrollRectController", "."}}},
                    {"LayoutElement", {}}}},
                  {"Templates", true, false, {}},
                  {"Templates/Cell", true, true, {RectAt("0.5,0.5", "0.5,0.5", "0.5,0.5", "0,0", "120,40")}},
                  {"Templates/Cell2", true, true, {RectAt("0.5,0.5", "0.5,0.5", "0.5,0.5", "0,0", "60,20")}},
                  {"Bar", true, true, {{"Scrollbar", {}}}},
                  {"Top", true, true, {}},
                  {"Bottom", true, true, {}}};
    BundleAssetRecord pages;
    pages.kind = AssetKind::ObjectTemplate;
    pages.name = "ui/prefab/Pages";
    // The view is 100 wide and the content 1000, so the scroll range is 900. With MoveCount 3 the
    // centring tests expect the last index to be 10 - 3 = 7, the place where the final three pages
    // begin.
    pages.nodes = {
        {"",
         true,
         true,
         {RectAt("0.5,0.5", "0.5,0.5", "0.5,0.5", "0,0", "100,100"),
          {"ScrollRect", {{"vertical", "0"}, {"content", "Viewport/Content"}, {"viewport", "Viewport"}}},
          {"CenterOnChild", {{"MoveCount", "3"}, {"adjustTime", "0.3"}}},
          {"ScrollArrow", {{"leftArrow", "Left"}, {"rightArrow", "Right"}}}}},
        {"Viewport", true, true, {FullRect()}},
        {"Viewport/Content", true, true, {RectAt("0,0", "0,1", "0,0.5", "0,0", "1000,0")}},
        {"Left", true, true, {}},
        {"Right", true, true, {}}};
    // Page i covers 100 * i to 100 * i + 100 from the content's left edge; the animation test
    // relies on page 4 starting at 400.
    for (int i = 0; i < 10; ++i)
        pages.nodes.push_back({"Viewport/Content/P" + std::to_string(i),
                               true,
                               true,
                               {RectAt("0,0", "0,1", "0,0.5", std::to_string(100 * i) + ",0", "100,0")}});
    BundleBody body;
    body.name = "lists";
    body.assets = {list, pages};
    return body;
}

// A group that only counts its layout passes.
class PassCountingGroup final : public Behaviour, public UI::ILayoutGroup
{
public:
    // Only the horizontal half is counted, so a pass that sets both axes adds one and not two.
    void SetLayoutHorizontal() override { ++passes; }
    void SetLayoutVertical() override {}
    int passes = 0;
};

// Sets up a canvas, an event system, the template bundle and a Lua table "log" that row callbacks
// append to. Tests read that table through Log(), which also empties it, so each check sees only
// what happened since the previous one.
class ScrollListsTest : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        // Time comes from a manual clock and not from the machine, so the smoothed movements take
        // the same course on each run.
        Engine::Instance().SetClock(std::make_unique<ManualClock>(0.05f));
        // The bundle names its components by string, so their types have to be registered before a
        // template is instantiated.
        UI::UIPackage::Register();
        ScrollListTemplates::Register();
        Screen::SetSize(400, 400);
        SceneObject* root = SceneObject::Create("Root", TransformKind::RectLayout);
        m_canvas = root->AddComponent<Canvas>();
        SceneObject* events = SceneObject::Create("EventSystem");
        events->AddComponent<Events::EventSystem>();
        events->AddComponent<Events::StandaloneInputModule>();
        Resources::AddBundle(AssetBundle::LoadFromMemory(AssetBundleFormat::Write(ListBundle())));
        ASSERT_EQ(Run("log = {}"), "ok");
        // One frame runs before the test body so that the canvas and the event system have started
        // when the first list is opened.
        Engine::Instance().RunFrame();
    }

    // Uses EXPECT because ASSERT cannot leave a function that returns a value; the caller has to
    // check for null. The false argument keeps the template's own placement relative to the
    // canvas.
    SceneObject* Open(const char* name)
    {
        auto* original = dynamic_cast<ObjectTemplate*>(Resources::Load(name));
        EXPECT_NE(original, nullptr) << name;
        return original != nullptr ? Instantiate(original, m_canvas->GetTransform(), false) : nullptr;
    }

    std::string Log()
    {
        Eval("table.concat(log, ' ')");
        // The string is copied before the pop, because Lua may free its characters once the value
        // is off the stack. The pop keeps the stack balanced over repeated calls.
        std::string text = *LuaDLL::lua_tostring(L, -1);
        LuaDLL::lua_pop(L, 1);
        EXPECT_EQ(Run("log = {}"), "ok");
        return text;
    }

    // count rows requested through Lua, placed one below the other from the
    // content's top, each logging "show<i>" and "hide<i>".
    void MakeRows(SceneObject& list, int count)
    {
        // Leaves the globals ctrl, content and rows behind for later Lua snippets; a call for
        // another list replaces them. Each row is switched on last, when its parent, position and
        // callbacks are in place. Lua makes a new i for each turn of the loop, so each callback
        // logs its own number.
        SetGlobal("ctrl", list.GetComponent<ScrollRectController>());
        SetGlobal("content", list.GetTransform()->Find("Viewport/Content"));
        ASSERT_EQ(Run("rows = {} for i = 0, " + std::to_string(count - 1) +
                      " do local row = ctrl:RequestScrollElement('Row') "
                      "row.transform:SetParent(content, false) "
                      "row.transform.anchoredPosition = _Vector2Ctor_(0, -40 * i) "
                      "local element = row:GetComponent('Ostrel.UI.ScrollLayoutElement') "
                      "element:SetOnShowFunction(function() log[#log + 1] = 'show' .. i end) "
                      "element:SetOnHideFunction(function() log[#log + 1] = 'hide' .. i end) "
                      "row:SetActive(true) rows[i] = element end"),
                  "ok");
    }

    // Child 0 of the content is the inactive row template, so row i is child i + 1. This holds
    // only while the rows stay in the order in which MakeRows attached them.
    static ScrollLayoutElement* Row(SceneObject& list, int index)
    {
        Transform* content = list.GetTransform()->Find("Viewport/Content");
        return content->GetChild(index + 1)->GetSceneObject()->GetComponent<ScrollLayoutElement>();
    }

    Canvas* m_canvas = nullptr;
};

TEST_F(ScrollListsTest, RowsFollowTheViewAndRecycleTheirContents)
{
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(list, nullptr);
    auto* controller = list->GetComponent<ScrollRectController>();
    auto* scroll = list->GetComponent<UI::ScrollRect>();
    MakeRows(*list, 10);
    EXPECT_EQ(controller->RegisteredCount(), 10);
    controller->UpdateScrollElementVisibility();
    // Rows 0 to 4 fill the 200 of the view; row 5 only touches its edge.
    EXPECT_EQ(Log(), "show0 show1 show2 show3 show4");
    EXPECT_EQ(controller->VisibleCount(), 5);
    EXPECT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);
    // Each scroll step runs the pass: only the changes reach Lua.
    scroll->SetVerticalNormalizedPosition(0.0f);
    // The pass visits rows by index, not hides first: on the way down the hides come first because
    // those rows have the lower numbers, and on the way back the shows do.
    EXPECT_EQ(Log(), "hide0 hide1 hide2 hide3 hide4 show5 show6 show7 show8 show9");
    scroll->SetVerticalNormalizedPosition(1.0f);
    EXPECT_EQ(Log(), "show0 show1 show2 show3 show4 hide5 hide6 hide7 hide8 hide9");
    // Five contents made in all, handed round.
    std::set<SceneObject*> contents;
    // Five different pointers show that no two visible rows share a content; a null from a row
    // without one would also leave the set too small if it occurred twice.
    for (int i = 0; i < 5; ++i)
        contents.insert(Row(*list, i)->GetViewInstance());
    EXPECT_EQ(contents.size(), 5u);
    // Shown contents hang under their rows, so this counts only the idle ones, the five that rows
    // 5 to 9 gave back.
    EXPECT_EQ(list->GetTransform()->Find("Viewport/view_instance_cache/view_instance_cache_0")->ChildCount(),
              5);
    // A hidden row keeps the size of the content it had: 120 x 40.
    const auto* layout = Row(*list, 7)->GetSceneObject()->GetComponent<UI::LayoutElement>();
    // Without its content a row would have no size to report and the list would collapse around
    // it. The layout element takes over with the last size, and is switched off again while a
    // content is shown.
    EXPECT_EQ(layout->PreferredWidth(), 120.0f);
    EXPECT_EQ(layout->PreferredHeight(), 40.0f);
    EXPECT_TRUE(layout->Enabled());
    EXPECT_FALSE(Row(*list, 0)->GetSceneObject()->GetComponent<UI::LayoutElement>()->Enabled());
}

TEST_F(ScrollListsTest, ManyRowChangesRequestOneRebuildAFrame)
{
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(list, nullptr);
    // Placed on the content, the parent of the rows, because that is the group whose layout a
    // change of a row's size affects.
    auto* group =
        list->GetTransform()->Find("Viewport/Content")->GetSceneObject()->AddComponent<PassCountingGroup>();
    MakeRows(*list, 10);
    list->GetComponent<ScrollRectController>()->UpdateScrollElementVisibility();
    Engine::Instance().RunFrame();
    // The frame before has used up the rebuilds caused by making the rows, so the count from here
    // on belongs to the scroll alone.
    group->passes = 0;
    // Ten rows change: their layout elements are switched and resized.
    list->GetComponent<UI::ScrollRect>()->SetVerticalNormalizedPosition(0.0f);
    Engine::Instance().RunFrame();
    // Five rows hide and five show, yet their requests are merged into one pass. The frame after
    // it adds none, so the pass itself does not ask for another.
    EXPECT_EQ(group->passes, 1);
    Engine::Instance().RunFrame();
    EXPECT_EQ(group->passes, 1);
}

TEST_F(ScrollListsTest, OneRowOutAndBackKeepsItsContent)
{
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(list, nullptr);
    auto* scroll = list->GetComponent<UI::ScrollRect>();
    MakeRows(*list, 1);
    list->GetComponent<ScrollRectController>()->UpdateScrollElementVisibility();
    SceneObject* first = Row(*list, 0)->GetViewInstance();
    ASSERT_NE(first, nullptr);
    // The shown content sits at the row's centre, active.
    EXPECT_EQ(first->GetTransform()->Parent(), Row(*list, 0)->GetTransform());
    EXPECT_TRUE(first->ActiveInHierarchy());
    // The content is 400 high: the row leaves the view at position 0.
    scroll->SetVerticalNormalizedPosition(0.0f);
    // The row covers the top 40 of the content, while at position 0 the view covers 200 to 400.
    // Its content is taken away and switched off but not destroyed.
    EXPECT_EQ(Row(*list, 0)->GetViewInstance(), nullptr);
    EXPECT_FALSE(first->ActiveSelf());
    scroll->SetVerticalNormalizedPosition(1.0f);
    // The same pointer as before: the cached content is used again, and any state it holds comes
    // back with it.
    EXPECT_EQ(Row(*list, 0)->GetViewInstance(), first);
    EXPECT_EQ(Log(), "show0 hide0 show0");
}

TEST_F(ScrollListsTest, CachesAreNamedInOrderAndUnknownNamesGiveNothing)
{
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(list, nullptr);
    auto* controller = list->GetComponent<ScrollRectController>();
    SceneObject* cell = list->GetTransform()->Find("Templates/Cell")->GetSceneObject();
    SceneObject* cell2 = list->GetTransform()->Find("Templates/Cell2")->GetSceneObject();
    SceneObject* a = controller->RequestViewInstance(cell);
    SceneObject* b = controller->RequestViewInstance(cell2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each template gets a cache number when it is first asked for, and its copies carry the name
    // of that cache.
    EXPECT_EQ(a->Name(), "view_instance_cache_0");
    EXPECT_EQ(b->Name(), "view_instance_cache_1");
    controller->CacheViewInstance(b, cell2);
    EXPECT_EQ(b->Name(), "view_instance_cache_1");
    // Each cache is an object of its own below the common root, and its name equals the name of
    // the copies in it, so parent and child compare equal here.
    EXPECT_EQ(b->GetTransform()->Parent()->GetSceneObject()->Name(), "view_instance_cache_1");
    EXPECT_FALSE(b->ActiveSelf());
    // Taken again: the cached one, as it was.
    EXPECT_EQ(controller->RequestViewInstance(cell2), b);
    // Placeholders by name; an unknown name gives nil and caching it does
    // nothing.
    SetGlobal("ctrl", controller);
    // Run answers "ok" only if the snippet raises nothing, so this covers both the nil result and
    // the quiet return of the caching call.
    EXPECT_EQ(Run("assert(ctrl:RequestScrollElement('Nope') == nil) ctrl:CacheScrollElement(nil, 'Nope')"),
              "ok");
    SceneObject* row = controller->RequestScrollElement("Row");
    ASSERT_NE(row, nullptr);
    // Placeholders are numbered apart from the contents: this starts at 0 although two content
    // caches exist already.
    EXPECT_EQ(row->Name(), "scroll_element_cache_0");
    // A placeholder is registered by the request itself, before it has a parent or is active, and
    // leaves the register when it is cached.
    EXPECT_EQ(controller->RegisteredCount(), 1);
    controller->CacheScrollElement(row, "Row");
    EXPECT_EQ(controller->RegisteredCount(), 0);
    EXPECT_EQ(controller->RequestScrollElement("Row"), row);
    // SetDestroy drops both roots with everything cached.
    controller->SetDestroy();
    // Destroyed objects disappear only as the frame runs, so Find could still return the root
    // before this.
    Engine::Instance().RunFrame();
    EXPECT_EQ(list->GetTransform()->Find("Viewport/view_instance_cache"), nullptr);
    EXPECT_FALSE(controller->IsInited());
}

TEST_F(ScrollListsTest, ARaisingShowCallbackIsLoggedAndTheListGoesOn)
{
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(list, nullptr);
    MakeRows(*list, 3);
    // Replaces the callback of the middle row, so a pass that stopped at the error would leave row
    // 2 hidden.
    ASSERT_EQ(Run("rows[1]:SetOnShowFunction(function() error('row one broke') end)"), "ok");
    list->GetComponent<ScrollRectController>()->UpdateScrollElementVisibility();
    EXPECT_EQ(Log(), "show0 show2");
    EXPECT_TRUE(Logged(LogType::Error, "row one broke"));
    // The failed callback takes nothing back: row 1 keeps its content and counts as visible, so
    // only the callback's own work is missing.
    EXPECT_NE(Row(*list, 1)->GetViewInstance(), nullptr);
    EXPECT_EQ(list->GetComponent<ScrollRectController>()->VisibleCount(), 3);
    // SetVisible through Lua hides one placeholder.
    EXPECT_EQ(Run("rows[2]:SetVisible(false)"), "ok");
    EXPECT_EQ(Log(), "hide2");
    // A nil rectangle must come back as a Lua error, which Run returns as text other than "ok".
    EXPECT_NE(Run("rows[0]:IsRectTransformOverlaps(nil)"), "ok");
}

TEST_F(ScrollListsTest, ScrollToBottomNeedsAScrollView)
{
    auto* bare = SceneObject::Create("Bare", TransformKind::RectLayout)->AddComponent<ScrollRectController>();
    bare->ScrollToBottom();
    EXPECT_TRUE(Logged(LogType::Warning, "Calling ScrollToBottom while scroll rect is null!"));
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(list, nullptr);
    MakeRows(*list, 10);
    auto* controller = list->GetComponent<ScrollRectController>();
    controller->UpdateScrollElementVisibility();
    // Discards the shows of the first pass, so that the next check sees only what the jump to the
    // bottom causes.
    Log();
    controller->ScrollToBottom();
    EXPECT_EQ(list->GetComponent<UI::ScrollRect>()->VerticalNormalizedPosition(), 0.0f);
    // One pass, not one per position change.
    EXPECT_EQ(Log(), "hide0 hide1 hide2 hide3 hide4 show5 show6 show7 show8 show9");
    // The scrollbar followed.
    EXPECT_EQ(list->GetTransform()->Find("Bar")->GetSceneObject()->GetComponent<UI::Scrollbar>()->Value(),
              0.0f);
}

// Opens the paged view and keeps its centring component and scroll view at hand. The event tests
// set the index and velocity fields directly, to start from an exact state without the events and
// smoothing that the public calls bring.
class CenterOnChildTest : public ScrollListsTest
{
protected:
    void SetUp() override
    {
        ScrollListsTest::SetUp();
        m_pages = Open("ui/prefab/Pages");
        ASSERT_NE(m_pages, nullptr);
        m_center = m_pages->GetComponent<CenterOnChild>();
        m_scroll = m_pages->GetComponent<UI::ScrollRect>();
        // Lets the new view start and take its layout before a test reads positions from it.
        Engine::Instance().RunFrame();
    }

    // Frames until the adjustment ends, at most limit.
    void Settle(int limit = 200)
    {
        // The limit stops a movement that never settles from hanging the run. Reaching it is no
        // failure here, so a test that depends on the end must check IsAdjusting itself.
        for (int i = 0; i < limit && m_center->IsAdjusting(); ++i)
            Engine::Instance().RunFrame();
    }

    SceneObject* m_pages = nullptr;
    CenterOnChild* m_center = nullptr;
    UI::ScrollRect* m_scroll = nullptr;
};

TEST_F(CenterOnChildTest, StepsMoveByPagesWithThePartOfAStepReallyMoved)
{
    // 10 pages, 3 a step: n = 7.
    struct Case
    {
        int from;
        bool next;
        int to;
        float timeShare;
    };
    // A step is cut off at 0 and 7, and its time shrinks with the distance really covered. From 6
    // a step of 3 would reach 9, stops at 7 and covers one of three, so it takes 0.1 of the 0.3
    // seconds. A step that cannot move at all keeps the full time.
    const Case cases[] = {
        {0, true, 3, 1.0f},  {3, true, 6, 1.0f},         {6, true, 7, 1.0f / 3.0f},  {7, true, 7, 1.0f},
        {7, false, 4, 1.0f}, {1, false, 0, 1.0f / 3.0f}, {2, false, 0, 2.0f / 3.0f}, {0, false, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Written directly so that each case starts at its own index, whatever movement the case
        // before it has begun.
        m_center->m_curChildIndex = c.from;
        if (c.next)
            m_center->MoveNext();
        else
            m_center->MovePrev();
        EXPECT_EQ(m_center->curChildIndex(), c.to) << c.from << (c.next ? " next" : " prev");
        EXPECT_FLOAT_EQ(m_center->realAdjustTime, 0.3f * c.timeShare) << c.from;
        // The target in floating point: index / n.
        EXPECT_FLOAT_EQ(m_center->TargetNormalizePosition(), static_cast<float>(c.to) / 7.0f) << c.from;
    }
}

TEST_F(CenterOnChildTest, CentringSmoothsToTheTargetAndAnnounces)
{
    SetGlobal("center", m_center);
    ASSERT_EQ(Run("center:AddOstrelEventListener(center.onCenterChange, function(i) log[#log + 1] = 'center' "
                  ".. i end) "
                  "center:AddOstrelEventListener(center.onAdjustEnd, function() log[#log + 1] = 'end' end)"),
              "ok");
    // Out of range: a warning and no change.
    m_center->SetCurChildIndex(10);
    // The limit in the message is the number of pages, 10, and not the last index 7 that steps
    // stop at.
    EXPECT_TRUE(Logged(LogType::Warning, "invalid curChildIndex 10, value should >= 0 and < 10"));
    EXPECT_EQ(m_center->curChildIndex(), 0);
    m_center->ForceCenter(-1);
    EXPECT_EQ(m_center->curChildIndex(), 0);
    m_center->SetCurChildIndex(2);
    Settle();
    EXPECT_FALSE(m_center->IsAdjusting());
    EXPECT_FLOAT_EQ(m_scroll->HorizontalNormalizedPosition(), 2.0f / 7.0f);
    // The change is announced when the index is set and the end when the view arrives. The two
    // refused calls before it left no entry in the log.
    EXPECT_EQ(Log(), "center2 end");
    // Index 7 of 7 is position 1. One frame is enough here, where the smoothed way needs several,
    // and both events are still sent.
    m_center->ForceCenterImmediately(7);
    Engine::Instance().RunFrame();
    EXPECT_EQ(m_scroll->HorizontalNormalizedPosition(), 1.0f);
    EXPECT_EQ(Log(), "center7 end");
    // Through Lua: the index as a property, the steps as methods.
    EXPECT_EQ(Run("center.curChildIndex = 1 assert(center.curChildIndex == 1) center:MoveNext() "
                  "assert(center.curChildIndex == 4) center.MoveCount = 1 center:MovePrev() "
                  "assert(center.curChildIndex == 3)"),
              "ok");
    // No frame runs between these calls, so none of the movements arrives and no "end" is logged.
    // The indices are 1, then 1 + 3 = 4, then 4 - 1 = 3 with the smaller step.
    EXPECT_EQ(Log(), "center1 center4 center3");
}

TEST_F(CenterOnChildTest, DragsSnapToTheNearestIndex)
{
    Events::PointerEventData data;
    data.SetButton(Events::InputButton::Left);
    // Taking hold of the view stops the adjustment, so that smoothing does not pull against the
    // pointer.
    m_center->OnBeginDrag(data);
    EXPECT_FALSE(m_center->IsAdjusting());
    struct Case
    {
        float position;
        int index;
    };
    // Without velocity: round(position * 7) from index 0.
    const Case cases[] = {{0.0f, 0}, {0.2f, 1}, {0.5f, 4}, {0.93f, 7}, {1.0f, 7}};
    // The position is scaled by the last index and rounded: 0.2 * 7 = 1.4 gives 1, 0.5 * 7 = 3.5
    // goes up to 4 and 0.93 * 7 = 6.51 gives 7.
    for (const Case& c : cases)
    {
        // Index, target and velocity are all put back, because the result depends on where the
        // drag began and on any speed left from the case before.
        m_center->m_curChildIndex = 0;
        m_center->m_targetNormalizePosition = 0.0f;
        m_center->m_Velocity = Vector2::Zero();
        m_scroll->SetHorizontalNormalizedPosition(c.position);
        m_center->OnEndDrag(data);
        EXPECT_EQ(m_center->curChildIndex(), c.index) << c.position;
    }
    // A throw: velocity 800 over a damp time of 0.5 carries 100 of the 1000.
    m_center->m_curChildIndex = 0;
    m_center->m_targetNormalizePosition = 0.0f;
    m_center->m_Velocity = {800.0f, 0.0f};
    m_scroll->SetHorizontalNormalizedPosition(0.0f);
    m_center->OnEndDrag(data);
    // A tenth of the content is 0.7 of an index, which rounds up to 1; without the throw the view
    // would have gone back to 0.
    EXPECT_EQ(m_center->curChildIndex(), 1);
    // The right button does nothing.
    data.SetButton(Events::InputButton::Right);
    // Fast enough to carry far past the last page if it were used, so an unchanged index shows
    // that the button is checked before the velocity.
    m_center->m_Velocity = {80000.0f, 0.0f};
    m_center->OnEndDrag(data);
    EXPECT_EQ(m_center->curChildIndex(), 1);
}

TEST_F(CenterOnChildTest, AFlingOverAnEmptyContentAddsNoThrow)
{
    auto* content = m_scroll->Content();
    // The content's anchors share one x, so a size delta of 0 makes it 0 wide. The throw as a
    // share of that width would be a division by zero.
    content->SetSizeDelta({0.0f, 0.0f});
    Events::PointerEventData data;
    data.SetButton(Events::InputButton::Left);
    m_center->m_Velocity = {5000.0f, 0.0f};
    m_center->OnEndDrag(data);
    // Infinity or NaN in the target would pass through the smoothing into the scroll position and
    // the content's place, and later frames could not repair it; so all three are tested.
    EXPECT_TRUE(std::isfinite(m_center->TargetNormalizePosition()));
    EXPECT_EQ(m_center->curChildIndex(), 0);
    Settle();
    EXPECT_TRUE(std::isfinite(m_scroll->HorizontalNormalizedPosition()));
    EXPECT_TRUE(std::isfinite(content->AnchoredPosition().x));
}

TEST_F(ScrollListsTest, ArrowsShowWhereTheContentGoesOn)
{
    SceneObject* pages = Open("ui/prefab/Pages");
    SceneObject* list = Open("ui/prefab/List");
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(list, nullptr);
    Engine::Instance().RunFrame();
    SceneObject* left = pages->GetTransform()->Find("Left")->GetSceneObject();
    SceneObject* right = pages->GetTransform()->Find("Right")->GetSceneObject();
    SceneObject* top = list->GetTransform()->Find("Top")->GetSceneObject();
    SceneObject* bottom = list->GetTransform()->Find("Bottom")->GetSceneObject();
    struct Case
    {
        float position;
        bool startActive;
        bool first;
        bool second;
    };
    // first: left (or top), second: right (or bottom).
    const Case cases[] = {
        {0.0f, true, false, true},        {0.5f, true, true, true},  {1.0f, true, true, false},
        {0.0f, false, false, true},       {0.5f, false, true, true}, {1.0f, false, true, false},
        {0.0000005f, false, false, true},
    };
    auto* across = pages->GetComponent<UI::ScrollRect>();
    auto* down = list->GetComponent<UI::ScrollRect>();
    for (const Case& c : cases)
    {
        // Starting from both states shows that the result depends on the position alone: the
        // handler has to switch arrows on as well as off.
        for (SceneObject* arrow : {left, right, top, bottom})
            arrow->SetActive(c.startActive);
        across->SetHorizontalNormalizedPosition(c.position);
        down->SetVerticalNormalizedPosition(c.position);
        // Called directly so that each case reaches the handler with the arrows just set, even
        // where the position is the one the view already has.
        pages->GetComponent<ScrollArrow>()->OnScrollValueChanged(across->NormalizedPosition());
        list->GetComponent<ScrollArrow>()->OnScrollValueChanged(down->NormalizedPosition());
        EXPECT_EQ(left->ActiveSelf(), c.first) << c.position << " left";
        EXPECT_EQ(right->ActiveSelf(), c.second) << c.position << " right";
        EXPECT_EQ(top->ActiveSelf(), c.first) << c.position << " top";
        EXPECT_EQ(bottom->ActiveSelf(), c.second) << c.position << " bottom";
    }
    // A content that fits hides both arrows of its axis.
    across->Content()->SetSizeDelta({100.0f, 0.0f});
    // The content is now as wide as the view. Both arrows are switched on first, so finding them
    // off proves that the handler did it.
    left->SetActive(true);
    right->SetActive(true);
    // In the table above 0.5 shows both arrows; here the same position must not count, because
    // there is nothing to scroll.
    pages->GetComponent<ScrollArrow>()->OnScrollValueChanged({0.5f, 0.0f});
    EXPECT_FALSE(left->ActiveSelf());
    EXPECT_FALSE(right->ActiveSelf());
}

TEST_F(ScrollListsTest, AnimationsFollowEachChildsPlaceInTheView)
{
    // This name is the key under which the replacement is found later: the override controller
    // maps the original clip's name to the clip that plays instead.
    auto* clip = new AnimationClip("_ScrollAnim", 1.0f);
    auto* replacement = new AnimationClip("Slide", 1.0f);
    AnimatorLayerDefinition layer;
    layer.name = "Base";
    AnimatorStateDefinition state;
    state.name = "ScrollAnimation";
    state.clip = clip;
    layer.states.push_back(state);
    AnimatorController* controller = AnimatorController::Create("Pages", {}, {layer});
    SceneObject* pages = Open("ui/prefab/Pages");
    ASSERT_NE(pages, nullptr);
    Transform* content = pages->GetTransform()->Find("Viewport/Content");
    // The animators must have their controllers before the scroll animation starts, since it wraps
    // the controller it finds on each child.
    for (int i = 0; i < content->ChildCount(); ++i)
        content->GetChild(i)->GetSceneObject()->AddComponent<Animator>()->SetRuntimeAnimatorController(
            controller);
    // Without a viewport: a warning and the component disables itself.
    auto* blind = SceneObject::Create("Blind", TransformKind::RectLayout);
    blind->AddComponent<UI::ScrollRect>();
    // The component is already disabled when AddComponent returns, so the check runs during the
    // add and not in a later frame.
    EXPECT_FALSE(blind->AddComponent<ScrollAnimation>()->Enabled());
    EXPECT_TRUE(Logged(LogType::Warning, "Scroll rect have no viewport or content set: Blind"));

    // While the object is inactive, the start-up of an added component waits. That leaves time to
    // set the clip, which start-up needs for its overrides; switching the object on again runs it.
    pages->SetActive(false);
    auto* animation = pages->AddComponent<ScrollAnimation>();
    animation->m_animClip = AssetRef(replacement);
    pages->SetActive(true);
    for (int i = 0; i < 3; ++i)
    {
        auto* animator = content->GetChild(i)->GetSceneObject()->GetComponent<Animator>();
        auto* overrides = dynamic_cast<AnimatorOverrideController*>(animator->GetRuntimeAnimatorController());
        ASSERT_NE(overrides, nullptr) << i;
        EXPECT_EQ(overrides->Get("_ScrollAnim"), replacement);
        // Speed 0 stops the clip from running by itself: its time is set from the child's place in
        // the view.
        EXPECT_EQ(animator->Speed(), 0.0f);
    }
    // An override controller already there is kept.
    auto* first = content->GetChild(0)->GetSceneObject()->GetComponent<Animator>();
    // Kept to compare after the scroll: wrapping again on each change would put one override
    // controller inside another.
    RuntimeAnimatorController* kept = first->GetRuntimeAnimatorController();
    // The scroll range is 900, so 4/9 moves the content by 400 and the view shows 400 to 500,
    // which is exactly page 4.
    pages->GetComponent<UI::ScrollRect>()->SetHorizontalNormalizedPosition(4.0f / 9.0f);
    EXPECT_EQ(first->GetRuntimeAnimatorController(), kept);
    Engine::Instance().RunFrame();
    // Page 0 lies left of the view (ratio 0), page 4 across its middle.
    EXPECT_FLOAT_EQ(first->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    auto* middle = content->GetChild(4)->GetSceneObject()->GetComponent<Animator>();
    // Page 4 fills the view, so it is halfway through its passage and its clip stands at half its
    // length. The tolerance allows for rounding on the way from position to time.
    EXPECT_NEAR(middle->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
}

// Adds a real font to the list fixture, because line heights and wrapping have to come from actual
// glyph measures.
class ScrollTextTest : public ScrollListsTest
{
protected:
    void SetUp() override
    {
        ScrollListsTest::SetUp();
        const auto path = std::filesystem::path(KT_BINARY_DIR) / "fixtures/bundles/fonts.rzbext";
        AssetBundle* bundle = AssetBundle::LoadFromFile(path.string(), 0, 16);
        ASSERT_NE(bundle, nullptr);
        for (Object* asset : bundle->LoadAllAssets())
        {
            // Keeps the first font found and passes over assets of other kinds; the check after
            // the loop fails the set-up if there was none.
            if (auto* font = dynamic_cast<Font*>(asset); font != nullptr && m_font == nullptr)
                m_font = font;
        }
        ASSERT_NE(m_font, nullptr);
    }

    // A log in the list template's view: the content of 200 wide holds the
    // text, the view shows 200.
    AutoResizeScrollText* MakeLog(AutoResizeScrollText::Style style)
    {
        // Each call opens a list of its own, so a test can hold two logs with different styles
        // side by side.
        SceneObject* list = Open("ui/prefab/List");
        Transform* content = list->GetTransform()->Find("Viewport/Content");
        SceneObject* textObject = SceneObject::Create("Text", TransformKind::RectLayout);
        textObject->GetTransform()->SetParent(content, false);
        auto* text = textObject->AddComponent<UI::Text>();
        text->SetFont(m_font);
        text->SetFontSize(16);
        // Lines beyond the text's rectangle are drawn and not cut, so the rectangle does not limit
        // what is shown.
        text->SetVerticalOverflow(VerticalWrapMode::Overflow);
        auto* log = list->AddComponent<AutoResizeScrollText>();
        // The component is added with its default style, so the style has to be set before the
        // first frame, in which the log starts and applies it.
        log->style = style;
        Engine::Instance().RunFrame();
        // Its style hangs the content from a corner: it is given its width.
        static_cast<RectLayoutTransform*>(content)->SetSizeDelta({200.0f, 400.0f});
        // Lets the log see the new width, which decides where paragraphs wrap.
        Engine::Instance().RunFrame();
        return log;
    }

    Font* m_font = nullptr;
};

TEST_F(ScrollTextTest, KeepsTheNewestParagraphsAndStartsAtItsStyle)
{
    AutoResizeScrollText* chat = MakeLog(AutoResizeScrollText::Style::Chat);
    // A chat starts at the bottom, where the newest line is, and a plain text at the top; the
    // alignment follows the same choice.
    EXPECT_EQ(chat->scrollValue(), 0.0f);
    EXPECT_EQ(chat->m_Text.Get()->Alignment(), TextAnchor::BottomLeft);
    for (int i = 0; i < 101; ++i)
        chat->Add("line " + std::to_string(i));
    EXPECT_EQ(chat->ParagraphCount(), 100);
    EXPECT_EQ(chat->mParagraphs.front(), "line 1");
    AutoResizeScrollText* text = MakeLog(AutoResizeScrollText::Style::Text);
    EXPECT_EQ(text->scrollValue(), 1.0f);
    EXPECT_EQ(text->m_Text.Get()->Alignment(), TextAnchor::TopLeft);
    text->Clear();
    EXPECT_EQ(text->m_Text.Get()->GetText(), "");
    // Through Lua: a second argument of Add has no effect.
    // A history made smaller drops one paragraph an Add, the oldest.
    SetGlobal("text", text);
    // Two paragraphs are held when the history shrinks to 1. Adding "three" makes three and drops
    // only "one", so two remain, more than the new limit. Lua sees the style as a plain number, 0
    // for Text.
    EXPECT_EQ(Run("text:Add('one') text:Add('two', true) text.paragraphHistory = 1 text:Add('three') "
                  "text.scrollValue = 0.5 assert(text.scrollValue == 0.5) assert(text.style == 0)"),
              "ok");
    EXPECT_EQ(text->ParagraphCount(), 2);
    EXPECT_EQ(text->m_Text.Get()->GetText(), "two\nthree\n");
}

TEST_F(ScrollTextTest, ShowsOnlyTheParagraphsInView)
{
    AutoResizeScrollText* log = MakeLog(AutoResizeScrollText::Style::Text);
    for (int i = 0; i < 60; ++i)
        log->Add("p" + std::to_string(i));
    // Each paragraph here is short enough for one line, so counts of paragraphs and of lines can
    // be exchanged in the checks below.
    const float line = log->LineHeight();
    ASSERT_GT(line, 0.0f);
    // The content holds every line.
    EXPECT_FLOAT_EQ(log->mContent.Get()->GetRect().height, line * 60.0f);
    const std::string& shown = log->m_Text.Get()->GetText();
    // At the top: from the first paragraph, about a view's worth.
    EXPECT_EQ(shown.rfind("p0\n", 0), 0u) << shown;
    EXPECT_EQ(shown.find("p59\n"), std::string::npos);
    // A newline ends each paragraph, so counting them counts the paragraphs handed to the text
    // component.
    const auto visible = static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
    // The view can cut a line at each end, hence two more than fit whole. With a line of 16, for
    // example, 200 / 16 gives 12 and the limit is 14.
    EXPECT_LE(visible, static_cast<int>(200.0f / line) + 2);
    // The scrollbar moves the text to the end; the text sits at the top of
    // its paragraphs.
    log->SetScrollValue(0.0f);
    const std::string& end = log->m_Text.Get()->GetText();
    EXPECT_NE(end.find("p59\n"), std::string::npos) << end;
    // The leading p matters: "p10" and "p50" also end in a 0, but do not contain "p0" before the
    // newline.
    EXPECT_EQ(end.find("p0\n"), std::string::npos);
    const auto* rect = log->m_Text.Get()->GetRectTransform();
    // Reads the number of the first paragraph shown: for "p47" the newline is at 3, so two
    // characters from index 1 give 47.
    const int first = std::stoi(end.substr(1, end.find('\n') - 1));
    // The paragraphs left out above still take up their height: the text is pushed down by one
    // line for each, or it would appear at the wrong place in the full-height content.
    EXPECT_FLOAT_EQ(-rect->OffsetMax().y, line * static_cast<float>(first));
    // The line count of a wrapped paragraph counts twice or more.
    log->Add(std::string(300, 'w'));
    // The 300 letters have no space to break at, so this also shows that a single word wider than
    // the 200 of the content is split and its lines are counted.
    EXPECT_GE(log->mParagraphLineCounts.back(), 2);
}

} // namespace
