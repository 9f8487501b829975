// The UI root, the device insets and the UI components as the scripts see
// them through the registration list.
#include "BridgeFixture.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Screen.h"
#include "ui/CooldownButton.h"
#include "ui/GUIRoot.h"
#include "ui/HyperText.h"
#include "ui/LayoutGroups.h"
#include "ui/OrientationTransform.h"
#include "ui/SceneObjectCloner.h"
#include "ui/ScreenOrientationSelector.h"
#include "ui/UIAdjustmentsByDevices.h"
#include "ui/VirtualJoystick.h"

#include <gtest/gtest.h>

namespace
{

// Places UI components on scene objects, publishes them as Lua globals and runs script chunks
// against them. Run answers "ok" for a chunk that raised no error and the error text otherwise, so
// a failed Lua assert surfaces as an unequal string on the C++ side. After the chunk, most tests
// read the same objects natively, which shows that script writes reached the component itself. The
// types come from the program's own registration list rather than a list made for the test, so a
// binding dropped from there fails here.
class UIBindingsTest : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }
    void TearDown() override
    {
        GUIRoot::ClearStaticState();
        // The current device is static state: without this reset, the 'tablet' of 2400 by 1080 set
        // by the first test would still be current when the next one starts.
        UIAdjustmentsByDevices::SetupDevice("normal", 0, 0);
        BridgeFixture::TearDown();
    }
};

TEST_F(UIBindingsTest, ScriptsReachTheRootTheDeviceAndTheComponents)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Widgets", Ostrel::TransformKind::RectLayout);
    auto* button = obj->AddComponent<Ostrel::UI::Button>();
    auto* text = obj->AddComponent<Ostrel::UI::Text>();
    int clicks = 0;
    // The counter is captured by reference, so a press made from Lua changes the local directly;
    // the listener may not run after this test body has returned.
    button->OnClick().AddListener([&clicks] { ++clicks; });
    // AddSceneObject2Lua leaves the value on top of the Lua stack and lua_setglobal pops it under
    // a name, so the two calls have to stay paired and in this order.
    LuaStatic::AddSceneObject2Lua(L, obj);
    LuaDLL::lua_setglobal(L, "widgets");
    LuaStatic::AddSceneObject2Lua(L, button);
    LuaDLL::lua_setglobal(L, "button");
    LuaStatic::AddSceneObject2Lua(L, text);
    LuaDLL::lua_setglobal(L, "label");

    // The two presses differ only in the interactable flag: the first reaches the listener, the
    // second comes after the flag is cleared and must be ignored, which leaves a count of 1.
    EXPECT_EQ(Run(R"(
        GUIRoot.Init()
        local canvas = GUIRoot.GetOGUIRoot()
        assert(canvas ~= nil and canvas.worldCamera == GUIRoot.GetOGUICamera())
        assert(GUIRoot.GetOGUICamera().orthographicSize == 100)
        assert(GUIRoot.GetOGUIRootObj().name == 'Canvas')
        UIAdjustmentsByDevices.SetupDevice('tablet', 2400, 1080)
        label.text = 'hello'
        button:Press()
        button.interactable = false
        button:Press()
    )"),
              "ok");
    EXPECT_EQ(UIAdjustmentsByDevices::CurDevice(), "tablet");
    EXPECT_EQ(text->GetText(), "hello");
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIBindingsTest, ScriptsReachTheClonerTheLayoutHelpersAndTheStockLayouts)
{
    Ostrel::SceneObject* list = Ostrel::SceneObject::Create("List", Ostrel::TransformKind::RectLayout);
    Ostrel::SceneObject* item = Ostrel::SceneObject::Create("Template", Ostrel::TransformKind::RectLayout);
    // The template is itself a child of the list, so it holds child index 0 and the clones follow
    // it from index 1.
    item->GetTransform()->SetParent(list->GetTransform(), false);
    auto* cloner = list->AddComponent<SceneObjectCloner>();
    auto* group = list->AddComponent<Ostrel::UI::LinearLayoutGroup>();
    LuaStatic::AddSceneObject2Lua(L, cloner);
    LuaDLL::lua_setglobal(L, "cloner");
    LuaStatic::AddSceneObject2Lua(L, group);
    LuaDLL::lua_setglobal(L, "group");
    LuaStatic::AddSceneObject2Lua(L, item);
    LuaDLL::lua_setglobal(L, "item");

    // GetItem counts from zero while the clone names count from one, so index 2 is 'item_3'. The
    // indices -1 and 3 lie just outside three items and must give nil, not an error. The switch to
    // canvas-group visibility comes before the first ItemCount, so the later drop from 3 to 1
    // already happens in that mode.
    EXPECT_EQ(Run(R"(
        cloner.Template = item
        UIHelper.ToggleSceneObjectClonerVisibleByCanvasGroup(cloner)
        cloner.ItemCount = 3
        assert(cloner:GetItem(2).name == 'item_3')
        assert(cloner:GetItem(-1) == nil and cloner:GetItem(3) == nil)
        cloner.ItemCount = 1
        UIHelper.SetVisibleByCanvasGroup(cloner:GetItem(0), false)
        group.Orientation = 3
        group.verticalSpacing = 6
        assert(group.Orientation == 3 and group.verticalSpacing == 6 and group.childAlignment == 0)
    )"),
              "ok");
    // Lowering the count to 1 keeps the surplus clones: the template and three items still make
    // four children.
    EXPECT_EQ(list->GetTransform()->ChildCount(), 4);
    // Child 2 is 'item_2', surplus at a count of 1. In canvas-group mode it has to stay active,
    // because hiding does not go through the active flag.
    EXPECT_TRUE(list->GetTransform()->GetChild(2)->GetSceneObject()->ActiveSelf());
    // Child 1 is 'item_1', the one item still counted; hiding it through UIHelper shows natively
    // as a z of -10000.
    EXPECT_EQ(list->GetTransform()->GetChild(1)->LocalPosition().z, -10000.0f);
    // Lua wrote the orientation as the plain number 3, which the native group must take as a
    // vertical one.
    EXPECT_TRUE(group->IsVertical());
}

TEST_F(UIBindingsTest, ScriptsReachTheDeviceInsetsAndTheOrientationSwitches)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Element", Ostrel::TransformKind::RectLayout);
    auto* adjust = obj->AddComponent<UIAdjustmentsByDevices>();
    auto* selector = obj->AddComponent<OstrelAssist::ScreenOrientationSelector>();
    auto* transform = obj->AddComponent<Ostrel::UI::OrientationTransform>();
    Ostrel::SceneObject* wide = Ostrel::SceneObject::Create("Wide", Ostrel::TransformKind::RectLayout);
    // Only the landscape list gets an element. The chunk reads it as index 0 and expects the same
    // index in the empty portrait list to raise an error.
    selector->landscapeElements.emplace_back(wide);
    // VerticalTransform is left unset on purpose of contrast: the script must see this handle as
    // an object and the empty one as nil.
    transform->HorizontalTransform =
        Ostrel::Handle<Ostrel::RectLayoutTransform>(wide->GetComponent<Ostrel::RectLayoutTransform>());
    // The list needs one element type, so the components are pushed as plain Component pointers.
    // The chunk still uses members such as adjust.LeftSetting, so the binding has to pick the Lua
    // type from the object and not from the static pointer type.
    for (const auto& [name, component] : std::initializer_list<std::pair<const char*, Ostrel::Component*>>{
             {"adjust", adjust}, {"selector", selector}, {"transform", transform}})
    {
        LuaStatic::AddSceneObject2Lua(L, component);
        LuaDLL::lua_setglobal(L, name);
    }
    // Set before the chunk runs: it is wider than high, and the script expects 0 from both
    // DecideOrientation calls.
    Ostrel::Screen::SetSize(1920, 1080);

    // The nested records are reached by reflection: field finds a member by record and name, and
    // its GetValue and SetValue take the record object. A record assigned to BottomSetting must
    // come back as the same object, while nil for RightSetting must raise, hence the pcall. The
    // config has to be nil until the XML is loaded; its 'phone' entry then yields 40 and 60
    // through landscapeLeft and left.
    EXPECT_EQ(Run(R"(
        local R = ReflectionUtils
        local function field(record, name)
            return R.GetValueInfo(R.ReflectionGetType('UIAdjustmentsByDevices+' .. record), name)
        end
        local left = adjust.LeftSetting
        assert(field('OffsetSetting', 'bEnabled'):GetValue(left) == false)
        assert(field('OffsetSetting', 'edgeFactor'):GetValue(left) == 1)
        field('OffsetSetting', 'bEnabled'):SetValue(left, true)
        field('OffsetSetting', 'edgeFactor'):SetValue(left, 2)
        field('OffsetSetting', 'bCorner'):SetValue(adjust.TopSetting, true)
        local shared = R.NewInstance(R.ReflectionGetType('UIAdjustmentsByDevices+OffsetSetting'))
        field('OffsetSetting', 'bEdge'):SetValue(shared, true)
        adjust.BottomSetting = shared
        assert(adjust.BottomSetting == shared)
        assert(not pcall(function() adjust.RightSetting = nil end))
        assert(UIAdjustmentsByDevices.DeviceUIOffsetCfg == nil)
        UIAdjustmentsByDevices.SetupDeviceWithConfigXML('phone',
            '<devices><d name="phone" screen_res_w="1920" screen_res_h="1080">' ..
            '<landscape_left><left edge="40" corner="60"/></landscape_left></d></devices>')
        local config = UIAdjustmentsByDevices.DeviceUIOffsetCfg
        assert(field('DeviceConfig', 'referenceResolution'):GetValue(config).x == 1920)
        local edge = field('OrientationConfig', 'left'):GetValue(field('DeviceConfig', 'landscapeLeft'):GetValue(config))
        assert(field('EdgeConfig', 'edge'):GetValue(edge) == 40 and field('EdgeConfig', 'corner'):GetValue(edge) == 60)

        assert(ScreenOrientationSelector.DecideOrientation() == 0)
        assert(selector.landscapeElements:GetValue(0).name == 'Wide')
        assert(not pcall(function() return selector.portraitElements:GetValue(0) end))
        assert(selector.onOrientationChange ~= nil and selector.onOrientationChange == selector.onOrientationChange)
        assert(OrientationTransform.DecideOrientation() == 0)
        assert(transform.HorizontalTransform.sceneObject.name == 'Wide')
        assert(transform.VerticalTransform == nil)
        transform.ControlReferTransformActiveState = true
    )"),
              "ok");
    // LeftSetting gave the script the component's own record and not a copy, so what was set by
    // reflection has to be visible here.
    EXPECT_TRUE(adjust->LeftSetting()->bEnabled);
    EXPECT_EQ(adjust->LeftSetting()->edgeFactor, 2.0f);
    EXPECT_TRUE(adjust->TopSetting()->bCorner);
    EXPECT_TRUE(adjust->BottomSetting()->bEdge);
    // The refused nil assignment must leave the earlier record in place.
    EXPECT_NE(adjust->RightSetting(), nullptr);
    EXPECT_TRUE(transform->ControlReferTransformActiveState);
}

} // namespace

namespace
{

TEST_F(UIBindingsTest, ScriptsLayTextOutAndReadItsFont)
{
    // A font built by the test makes the width predictable: the five characters of 'Hello' at size
    // 10 measure 50, or 10 each.
    Ostrel::Font* font = Ostrel::Font::CreateSynthetic("synthetic", 10);
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Label", Ostrel::TransformKind::RectLayout);
    auto* text = obj->AddComponent<Ostrel::UI::Text>();
    text->SetFont(font);
    LuaStatic::AddSceneObject2Lua(L, text);
    LuaDLL::lua_setglobal(L, "label");

    // The width stays 50 although only 3 characters may show, so the limit does not narrow the
    // layout. The font is cleared last because the width check needs it.
    EXPECT_EQ(Run(R"(
        assert(label.font ~= nil and label.font.name == 'synthetic')
        label.fontSize = 10
        label.text = 'Hello'
        label.MaxVisibleCharacters = 3
        label.alignment = 4
        label.lineSpacing = 2
        label.supportRichText = false
        assert(label.MaxVisibleCharacters == 3 and label.alignment == 4)
        assert(label.preferredWidth == 50 and label.pixelsPerUnit == 1)
        label.font = nil
        assert(label.font == nil)
    )"),
              "ok");
    EXPECT_EQ(text->Alignment(), Ostrel::TextAnchor::Middle);
    EXPECT_FLOAT_EQ(text->LineSpacing(), 2.0f);
    EXPECT_FALSE(text->SupportRichText());
    EXPECT_EQ(text->GetFont(), nullptr);
}

} // namespace

// Handlers that scripts call with the event data refuse nil with the
// argument error for the data's type (argument 1 after the self of a
// method call), on every component that offers them.
TEST_F(UIBindingsTest, EventHandlersRefuseNilEventData)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Controls", Ostrel::TransformKind::RectLayout);
    LuaStatic::AddSceneObject2Lua(L, obj->AddComponent<HyperText>());
    LuaDLL::lua_setglobal(L, "hyper");
    LuaStatic::AddSceneObject2Lua(L, obj->AddComponent<VirtualJoystick>());
    LuaDLL::lua_setglobal(L, "stick");
    Ostrel::SceneObject* other = Ostrel::SceneObject::Create("Button", Ostrel::TransformKind::RectLayout);
    LuaStatic::AddSceneObject2Lua(L, other->AddComponent<CooldownButton>());
    LuaDLL::lua_setglobal(L, "cooldown");

    struct Case
    {
        const char* call;
        const char* type;
    };
    // The expected type differs for OnSubmit, which takes the base event data, so a handler bound
    // with the wrong argument type is caught too.
    const Case cases[] = {
        {"hyper:OnPointerDown(nil)", "Ostrel.Events.PointerEventData"},
        {"hyper:OnPointerUp(nil)", "Ostrel.Events.PointerEventData"},
        {"hyper:OnPointerClick(nil)", "Ostrel.Events.PointerEventData"},
        {"stick:OnPointerDown(nil)", "Ostrel.Events.PointerEventData"},
        {"stick:OnDrag(nil)", "Ostrel.Events.PointerEventData"},
        {"cooldown:OnPointerClick(nil)", "Ostrel.Events.PointerEventData"},
        {"cooldown:OnSubmit(nil)", "Ostrel.Events.BaseEventData"},
    };
    for (const Case& c : cases)
    {
        // A call that wrongly succeeded would give "ok" here and fail both searches. The position
        // and the type are looked up separately, so the wording between them is free to change.
        const std::string error = Run(c.call);
        EXPECT_NE(error.find("bad argument #1"), std::string::npos) << c.call << ": " << error;
        EXPECT_NE(error.find(c.type), std::string::npos) << c.call << ": " << error;
    }
}
