// Shared set-up of the input tests: a reset engine on a 1280 x 720 screen,
// a Lua state whose globals OnClickScreen, OnDragScreen and OnClickCollider
// record their calls as "click X,Y", "drag DX BUTTON ENDED" and "collider
// NAME", the main camera at (0, 0, -10) looking at a crate (layer 8) at the
// origin and a slab (layer 0) at x = 4, and a screen-space canvas on the UI
// layer with a button over the lower-left 200 x 200 pixels, under the
// current event system. Each test runs frames, then ticks its controller.
#pragma once

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/engine/Collider.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "support/CornerButtonCanvas.h"
#include "util/StopGameCleaner.h"

#include <memory>
#include <string>
#include <vector>

class InputFixture : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Ostrel::Screen::SetSize(1280, 720);
        wLua::L = std::make_unique<LuaState>();
        LuaStatic::MakeObjectReferenceTable(wLua::L->L());
        LuaProtectedCall(wLua::L->L(), 0, 0,
                         [](lua_State* L)
                         {
                             Lua_Register::Initialize(L);
                             return 0;
                         });
        ASSERT_TRUE(wLua::L->DoString(R"lua(
            local V2 = { __wlua_sp_type = "Vector2" }
            function _Vector2Ctor_(x, y) return setmetatable({ x = x, y = y }, V2) end
            calls = {}
            function OnClickScreen(p) calls[#calls + 1] = string.format("click %g,%g", p.x, p.y) end
            function OnDragScreen(dx, button, ended)
                calls[#calls + 1] = string.format("drag %g %d %s", dx, button, tostring(ended))
            end
            function OnClickCollider(obj) calls[#calls + 1] = "collider " .. obj.name end
        )lua",
                                      true));

        Ostrel::SceneObject* cameraObject = Ostrel::SceneObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->GetTransform()->SetPosition({0.0f, 0.0f, -10.0f});
        m_camera = cameraObject->AddComponent<Ostrel::Camera>();
        Box("Crate", 8, {0.0f, 0.0f, 0.0f});
        Box("Slab", 0, {4.0f, 0.0f, 0.0f});

        MakeCornerButtonCanvas("UIRoot");
        Ostrel::SceneObject* events = Ostrel::SceneObject::Create("EventSystem");
        events->AddComponent<Ostrel::Events::EventSystem>();
        events->AddComponent<Ostrel::Events::StandaloneInputModule>();
        Ostrel::Input::SetMousePosition({-1.0f, -1.0f, 0.0f});
        RunFrames(1);
    }

    void TearDown() override
    {
        StopGameCleaner::ClearAll();
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        EngineFixture::TearDown();
    }

    // The recorded calls, emptied.
    static std::vector<std::string> TakeCalls()
    {
        lua_State* L = wLua::L->L();
        std::vector<std::string> calls;
        LuaDLL::lua_getglobal(L, "calls");
        const int count = static_cast<int>(LuaDLL::lua_rawlen(L, -1));
        for (int i = 1; i <= count; ++i)
        {
            LuaDLL::lua_rawgeti(L, -1, i);
            calls.emplace_back(LuaDLL::lua_tostring(L, -1) ? *LuaDLL::lua_tostring(L, -1) : "?");
            LuaDLL::lua_pop(L, 1);
        }
        LuaDLL::lua_pop(L, 1);
        LuaDLL::lua_newtable(L);
        LuaDLL::lua_setglobal(L, "calls");
        return calls;
    }

    Ostrel::Camera* m_camera = nullptr;

private:
    static void Box(const char* name, int layer, const Ostrel::Vector3& position)
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create(name);
        object->SetLayer(layer);
        object->GetTransform()->SetPosition(position);
        object->AddComponent<Ostrel::BoxCollider>()->SetSize({2.0f, 2.0f, 2.0f});
    }
};
