// Animation.State from Lua: the clip player's state of a clip from a bundle
// by its name, nil for an unknown name, and the argument errors of a missing
// player or name.
#include "tests/luabridge/BridgeFixture.h"

#include "anim/AnimationBindings.h"
#include "luabridge/Lua_Register.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/SceneObject.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;
using namespace Ostrel;

// Builds a bundle of two clips in memory, gives them to a player exposed to Lua as anim, and runs
// short chunks against it. Successful lookups are compared as text on the Lua stack, failing calls
// by parts of their error message. The bindings come from the full registration list, so the
// chunks use the types as the program registers them.
class AnimationStateLua : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }
};

TEST_F(AnimationStateLua, StateFindsTheClipsStateOrGivesNil)
{
    BundleBody body;
    body.name = "moves";
    for (const char* name : {"walk", "jump"})
    {
        BundleAssetRecord clip;
        clip.kind = AssetKind::AnimationClip;
        clip.name = name;
        clip.length = 1.5f;
        body.assets.push_back(clip);
    }
    AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body));
    ASSERT_NE(bundle, nullptr);
    auto* player = SceneObject::Create("hero")->AddComponent<Animation>();
    // The cast is unchecked; it holds because the bundle was filled with clip records only.
    for (Ostrel::Object* asset : bundle->LoadAllAssets())
        player->AddClip(static_cast<AnimationClip*>(asset));
    LuaStatic::AddSceneObject2Lua(L, player);
    LuaDLL::lua_setglobal(L, "anim");

    const struct
    {
        const char* chunk;
        const char* result;
    } cases[] = {
        {"anim:State('walk').clip.name", "walk"},
        {"anim:State('jump').length", "1.5"},
        {"tostring(anim:State('run'))", "nil"},
        {"tostring(anim:State(''))", "nil"},
        {"tostring(anim:State('Walk'))", "nil"},
        {"tostring(anim:State('walk') == anim:get_Item('walk'))", "true"},
    };
    for (const auto& c : cases)
    {
        Eval(c.chunk);
        EXPECT_EQ(*LuaDLL::lua_tostring(L, -1), c.result) << c.chunk;
        // Removes the chunk's result so the next case reads its own value at the top.
        LuaDLL::lua_pop(L, 1);
    }

    const struct
    {
        const char* chunk;
        const char* error;
    } errors[] = {
        {"Animation.State(nil, 'walk')", "Ostrel.Animation expected, got LUA_TNIL"},
        {"anim:State()", "string expected, got no value"},
        {"anim:State({})", "string expected, got table"},
    };
    for (const auto& e : errors)
    {
        const std::string error = Run(e.chunk);
        EXPECT_THAT(error, HasSubstr("bad argument")) << e.chunk;
        EXPECT_THAT(error, HasSubstr(e.error)) << e.chunk;
    }
}

} // namespace
