// The UI root, the device insets and the UI components as the scripts see
// them through the registration list.
#include "BridgeFixture.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaStatic.h"
#include "ui/GUIRoot.h"
#include "ui/UIAdjustmentsByDevices.h"

#include <gtest/gtest.h>

namespace
{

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
    button->OnClick().AddListener([&clicks] { ++clicks; });
    LuaStatic::AddSceneObject2Lua(L, obj);
    LuaDLL::lua_setglobal(L, "widgets");
    LuaStatic::AddSceneObject2Lua(L, button);
    LuaDLL::lua_setglobal(L, "button");
    LuaStatic::AddSceneObject2Lua(L, text);
    LuaDLL::lua_setglobal(L, "label");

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

} // namespace
