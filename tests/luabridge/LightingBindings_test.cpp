// Lights and lightmap places as the scripts see them through the
// registration list: a light's kind, colour, intensity and enabled flag, and
// a renderer's lightmap index and scale/offset.
#include "BridgeFixture.h"

#include "luabridge/LightingHostTypes.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Renderer.h"

#include <gtest/gtest.h>

namespace
{

// A light and a mesh renderer on one scene object are handed to Lua as globals, changed there
// through their property names, and then read back through the C++ getters. The state registers
// the list that Lua_Register supplies instead of a hand-picked one, so a type missing from that
// list would fail here.
class LightingBindingsTest : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }
};

TEST_F(LightingBindingsTest, ScriptsSetAndReadALightAndARenderersLightmapPlace)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Sun");
    auto* light = obj->AddComponent<Ostrel::Light>();
    auto* renderer = obj->AddComponent<Ostrel::MeshRenderer>();
    LuaStatic::AddSceneObject2Lua(L, light);
    LuaDLL::lua_setglobal(L, "light");
    LuaStatic::AddSceneObject2Lua(L, renderer);
    LuaDLL::lua_setglobal(L, "renderer");

    // The asserts before the writes pin the values of freshly added components, such as a lightmap
    // index of -1.
    EXPECT_EQ(Run(R"(
        assert(light.type == 1 and light.intensity == 1 and light.enabled)
        light.type = 0
        light.intensity = 0.5
        light.color = _ColorCtor_(1, 0, 0, 1)
        light.enabled = false
        assert(light.color.r == 1 and light.color.g == 0)
        assert(renderer.lightmapIndex == -1 and renderer.lightmapScaleOffset.x == 1)
        renderer.lightmapIndex = 3
        renderer.lightmapScaleOffset = _Vector4Ctor_(0.5, 0.25, 0, 0)
    )"),
              "ok");
    // The script wrote the plain number 0, which is this enum value.
    EXPECT_EQ(light->Type(), Ostrel::LightType::Directional);
    EXPECT_FLOAT_EQ(light->Intensity(), 0.5f);
    EXPECT_EQ(light->LightColor(), Ostrel::Color(1, 0, 0, 1));
    EXPECT_FALSE(light->Enabled());
    EXPECT_EQ(renderer->LightmapIndex(), 3);
    EXPECT_EQ(renderer->LightmapScaleOffset(), Ostrel::Vector4(0.5f, 0.25f, 0, 0));

    // The Lua global still names the light after this, so the read below goes through a handle
    // whose object is gone and has to raise an error.
    Ostrel::Object::DestroyImmediate(light);
    EXPECT_NE(Run("return light.intensity"), "ok") << "a destroyed light is refused";
}

} // namespace
