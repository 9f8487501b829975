// The lighting, rendering and font functions of "GameUtil" in a started
// game: the fog blend and ambient probe with their limits, bones by name
// with the kept name map, material values, views and layers of whole
// hierarchies, static batching with its callback, textures from a JPEG with
// an alpha plane, render-plugin events, a simulated click and the dynamic
// fonts' textures, each with its argument and handle errors.
#include "host/TimerTestFixture.h"

#include "luabridge/ByteArray.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EffectHostTypes.h"
#include "platform/canvas/Physics2DRaycaster.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Font.h"
#include "platform/engine/LightmapSettings.h"
#include "platform/engine/MaterialPropertyBlock.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderPlugin.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/StaticBatching.h"
#include "platform/engine/Terrain.h"
#include "platform/engine/TrailRenderer.h"
#include "scriptlib/GameLuaInterface.h"
#include "ui/RendererView.h"
#include "util/TaskQueue.h"
#include "world/KTModelConfig.h"

#include <gmock/gmock.h>

#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

// Plugin callbacks are plain function pointers without user data, so what they record has to be
// global. The fixture's SetUp empties it for each test.
std::vector<int> g_pluginEvents;

void RecordPluginEvent(int eventId)
{
    g_pluginEvents.push_back(eventId);
}

// Records the negated id, so an event that reached this callback by mistake would show up as a
// negative number in the list.
void OtherPluginEvent(int eventId)
{
    g_pluginEvents.push_back(-eventId);
}

// Keeps handles to the engine objects that tests create through Keep and MakeObject and destroys
// them before the base fixture is torn down.
class GameUtilRenderingTest : public TimerTestFixture
{
protected:
    // The base set-up comes first because Run needs the Lua state. The scripts of the tests call
    // the functions through the short global G.
    void SetUp() override
    {
        TimerTestFixture::SetUp();
        g_pluginEvents.clear();
        Run("G = GameUtil");
    }

    // Both callbacks are unregistered whether or not the test registered them, so no event can
    // reach them in a later test. The objects go before the base tear-down, while the engine and
    // Lua state are still up.
    void TearDown() override
    {
        Ostrel::RenderPlugin::UnregisterCallback(&RecordPluginEvent);
        Ostrel::RenderPlugin::UnregisterCallback(&OtherPluginEvent);
        for (const Ostrel::Handle<Ostrel::Object>& obj : m_objects)
        {
            // The handles of destroyed ones read as null.
            Ostrel::DestroyImmediate(obj.Get(), true);
        }
        m_objects.clear();
        TimerTestFixture::TearDown();
    }

    // The error text of a chunk that must fail.
    static std::string Error(const std::string& chunk) { return LuaError(L(), chunk); }

    // Registers the object for destruction at the end of the test and returns the same pointer, so
    // a creating call can be wrapped in place.
    template <class T> T* Keep(T* obj)
    {
        m_objects.push_back(obj);
        return obj;
    }

    // Only objects without a parent are recorded for destruction: children go together with their
    // parent. The pointer returned must not be used after either is destroyed.
    Ostrel::SceneObject* MakeObject(const char* name, Ostrel::SceneObject* parent = nullptr)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
        if (parent != nullptr)
            obj->GetTransform()->SetParent(parent->GetTransform(), false);
        else
            m_objects.push_back(obj);
        return obj;
    }

    // Sets the Lua global name to the object's handle.
    template <class T> static void Bind(const char* name, T* obj)
    {
        // Pushes the handle on the Lua stack, from which lua_setglobal takes it again.
        LuaStatic::AddSceneObject2Lua(L(), obj);
        LuaDLL::lua_setglobal(L(), name);
    }

    // A handle to an object destroyed at once.
    void BindDestroyed(const char* name)
    {
        // The handle is made while the object is alive and the object is destroyed after that. Lua
        // is left with a value that is not nil but has no object behind it, which the functions
        // have to tell from a missing argument.
        Ostrel::SceneObject* gone = Ostrel::SceneObject::Create(name);
        Bind(name, gone);
        Ostrel::Object::DestroyImmediate(gone);
    }

    std::vector<Ostrel::Handle<Ostrel::Object>> m_objects;
};

// The colour maps of the installed lightmaps, by name ("-" for a null one).
std::vector<std::string> LightmapNames()
{
    std::vector<std::string> names;
    for (const Ostrel::LightmapData& entry : Ostrel::LightmapSettings::Lightmaps())
    {
        names.push_back(entry.lightmapColor.Get() != nullptr ? entry.lightmapColor->Name() : "-");
        // Only the colour map is ever set by these functions, so each entry is checked for an
        // empty direction map on the way. EXPECT is used because ASSERT needs a function that
        // returns void.
        EXPECT_EQ(entry.lightmapDir.Get(), nullptr);
    }
    return names;
}

TEST_F(GameUtilRenderingTest, LightmapsAreReplacedSkippingWhatIsNoTexture)
{
    for (const char* name : {"LM0", "LM1", "LM2"})
    {
        Ostrel::Texture2D* texture =
            Keep(Ostrel::Texture2D::Create(4, 4, Ostrel::TextureFormat::RGB24, false));
        texture->SetName(name);
        Bind(name, texture);
    }
    Bind("obj", MakeObject("NotATexture"));
    BindDestroyed("gone");

    // A live object of another type is left out and the list closes up, giving two lightmaps and
    // not three with a gap. The log names the position in the Lua table, counted from 1.
    Run("G.SetLightmaps({LM0, obj, LM2})");
    EXPECT_THAT(LightmapNames(), ElementsAre("LM0", "LM2"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, {"SetLightmaps #2 must be a Texture2D"})) << LogText();
    // LM1 is installed again before each call, so an empty list can only come from the call under
    // test. Passing nil or nothing clears the lightmaps just as ClearLightmaps does.
    for (const char* call : {"G.SetLightmaps(nil)", "G.SetLightmaps()", "G.ClearLightmaps()"})
    {
        Run("G.SetLightmaps({LM1})");
        Run(call);
        EXPECT_TRUE(LightmapNames().empty()) << call;
    }

    Run("G.SetLightmaps({LM1})");
    struct Case
    {
        const char* call;
        const char* error;
    };
    // A destroyed texture or a plain number inside the table raises, unlike the live object of the
    // wrong type above, which is skipped.
    for (const Case c : {
             Case{"G.SetLightmaps(LM0)", "SetLightmaps: param 1 must be table"},
             Case{"G.SetLightmaps(5)", "SetLightmaps: param 1 must be table"},
             Case{"G.SetLightmaps({LM0, gone})", "Lua traceback:"},
             Case{"G.SetLightmaps({LM0, 7})", "Lua traceback:"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
    // A failed call installs nothing.
    EXPECT_THAT(LightmapNames(), ElementsAre("LM1"));
}

TEST_F(GameUtilRenderingTest, PixelErrorReachesTheActiveTerrainOnly)
{
    // No terrain exists yet: the call has to return without an error.
    Run("G.SetTerrainPixelError(3)");
    Ostrel::Terrain* first = MakeObject("First")->AddComponent<Ostrel::Terrain>();
    // The terrain added last is the active one, so the value goes to second while first stays at
    // its initial 5.
    Ostrel::Terrain* second = MakeObject("Second")->AddComponent<Ostrel::Terrain>();
    EXPECT_EQ(first->HeightmapPixelError(), 5.0f);
    Run("G.SetTerrainPixelError(12.5)");
    EXPECT_EQ(second->HeightmapPixelError(), 12.5f);
    EXPECT_EQ(first->HeightmapPixelError(), 5.0f);
    // A string that is no number is taken as 0 here and does not raise, unlike in most argument
    // checks of these tests.
    Run("G.SetTerrainPixelError('x')");
    EXPECT_EQ(second->HeightmapPixelError(), 0.0f);
}

TEST_F(GameUtilRenderingTest, DayNightBlendClampsTheFogAlphaAndKeepsItsColour)
{
    struct Case
    {
        const char* blend;
        float alpha;
    };
    // Values outside 0 to 1 are clamped, and a string that reads as a number is accepted as that
    // number.
    for (const Case c : {Case{"1.5", 1.0f}, Case{"-1", 0.0f}, Case{"0.25", 0.25f}, Case{"'0.5'", 0.5f}})
    {
        // The colour is set anew for each case with alpha 0.6, which none of the cases expects, so
        // a call without effect would fail.
        Ostrel::RenderSettings::SetFogColor({0.1f, 0.2f, 0.3f, 0.6f});
        Run(std::string("G.SetLightmapsDayNightBlend(") + c.blend + ")");
        EXPECT_EQ(Ostrel::RenderSettings::FogColor(), Ostrel::Color(0.1f, 0.2f, 0.3f, c.alpha)) << c.blend;
    }
    for (const char* bad : {"", "nil", "'dusk'", "{}"})
    {
        EXPECT_THAT(Error(std::string("G.SetLightmapsDayNightBlend(") + bad + ")"),
                    HasSubstr("SetLightmapsDayNightBlend: param 1 must be number"))
            << bad;
    }
    // Alpha is still the 0.5 of the last valid case: the refused calls have changed nothing.
    EXPECT_EQ(Ostrel::RenderSettings::FogColor(), Ostrel::Color(0.1f, 0.2f, 0.3f, 0.5f));
    // The bound class reads and writes the same settings.
    EXPECT_EQ(Eval("RenderSettings.fogColor.a"), "0.5");
    Run("RenderSettings.fogColor = _ColorCtor_(1, 0, 0, 0.75) RenderSettings.ambientIntensity = 2 "
        "RenderSettings.fog = true");
    EXPECT_EQ(Ostrel::RenderSettings::FogColor(), Ostrel::Color(1.0f, 0.0f, 0.0f, 0.75f));
    EXPECT_EQ(Ostrel::RenderSettings::AmbientIntensity(), 2.0f);
    EXPECT_TRUE(Ostrel::RenderSettings::Fog());
}

TEST_F(GameUtilRenderingTest, AmbientProbeTakesChannelsInOrderAndRefusesMoreThan27Values)
{
    Ostrel::SphericalHarmonicsL2 start;
    for (int channel = 0; channel < 3; ++channel)
    {
        // Fills the probe with 100 to 126, all different and none of them written by the calls
        // below, so a coefficient that was touched or swapped shows at once. At(2, 8), for
        // instance, starts as 100 + 2 * 9 + 8 = 126.
        for (int k = 0; k < 9; ++k)
            start.At(channel, k) = 100.0f + static_cast<float>(channel * 9 + k);
    }
    Ostrel::RenderSettings::SetAmbientProbe(start);
    Ostrel::RenderSettings::SetAmbientMode(Ostrel::AmbientMode::Flat);
    Ostrel::RenderSettings::SetAmbientIntensity(0.5f);

    // Nothing changes when the table holds one value too many.
    EXPECT_THAT(Error("local t = {} for i = 1, 28 do t[i] = i end G.SetambientProbe(2, t)"),
                HasSubstr("SetambientProbe: param 2 must hold at most 27 numbers"));
    // A value that is no table is refused as well. The checks that follow cover probe, mode and
    // intensity together, since a successful call changes all three.
    EXPECT_THAT(Error("G.SetambientProbe(2, 5)"),
                HasSubstr("bad argument #2 to 'SetambientProbe' (table expected"));
    EXPECT_EQ(Ostrel::RenderSettings::AmbientProbe(), start);
    EXPECT_EQ(Ostrel::RenderSettings::GetAmbientMode(), Ostrel::AmbientMode::Flat);
    EXPECT_EQ(Ostrel::RenderSettings::AmbientIntensity(), 0.5f);

    // Nine values reach the red channel only.
    Run("G.SetambientProbe(1.25, {1, 2, 3, 4, 5, 6, 7, 8, 9})");
    // Starts from the old probe and replaces the first nine coefficients: a short table leaves
    // green and blue as they were and does not set them to zero.
    Ostrel::SphericalHarmonicsL2 expected = start;
    for (int k = 0; k < 9; ++k)
        expected.At(0, k) = static_cast<float>(k + 1);
    EXPECT_EQ(Ostrel::RenderSettings::AmbientProbe(), expected);
    // A successful call also switches the ambient mode to Skybox and stores its first argument as
    // the intensity.
    EXPECT_EQ(Ostrel::RenderSettings::GetAmbientMode(), Ostrel::AmbientMode::Skybox);
    EXPECT_EQ(Ostrel::RenderSettings::AmbientIntensity(), 1.25f);

    // All 27: value 27 is the last coefficient of blue.
    Run("local t = {} for i = 1, 27 do t[i] = -i end G.SetambientProbe(0, t)");
    Ostrel::SphericalHarmonicsL2 probe = Ostrel::RenderSettings::AmbientProbe();
    // Value i of the table, counted from 1, goes to channel (i - 1) / 9 and coefficient (i - 1) %
    // 9. Value 10 is thus the first of green, and value 27 gives channel 2, coefficient 8.
    EXPECT_EQ(probe.At(1, 0), -10.0f);
    EXPECT_EQ(probe.At(2, 8), -27.0f);
}

// Adds a small skeleton and a skinned renderer, bound to Lua as "model" and "r". The model is the
// only object without a parent, so destroying it removes the whole tree.
class GameUtilBonesTest : public GameUtilRenderingTest
{
protected:
    // Model/Armature/Hips/{Spine/Head, Leg}, a renderer on Model/Body.
    void SetUp() override
    {
        GameUtilRenderingTest::SetUp();
        model = MakeObject("Model");
        Ostrel::SceneObject* armature = MakeObject("Armature", model);
        Ostrel::SceneObject* hips = MakeObject("Hips", armature);
        Ostrel::SceneObject* spine = MakeObject("Spine", hips);
        MakeObject("Head", spine);
        MakeObject("Leg", hips);
        renderer = MakeObject("Body", model)->AddComponent<Ostrel::SkinnedMeshRenderer>();
        Bind("model", model);
        Bind("r", renderer);
    }

    std::vector<std::string> BoneNames() const
    {
        std::vector<std::string> names;
        // A null slot appears as "<null>", so a test can tell a name that was skipped from one
        // that left a hole in the bone list.
        for (const auto& bone : renderer->Bones().items)
            names.push_back(bone.Get() != nullptr ? bone->GetSceneObject()->Name() : "<null>");
        return names;
    }

    Ostrel::SceneObject* model = nullptr;
    Ostrel::SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(GameUtilBonesTest, NamesResolveUnderTheRootAndMissingOnesAreSkipped)
{
    // The root is given as a path from the model, the bones by plain name. The root itself can be
    // a bone, "Tail" leaves no empty slot, and the bones keep the order of the name list.
    Run("G.SetSkinRenderBones(r, model, 'Armature/Hips', {'Head', 'Tail', 'Hips', 'Leg'})");
    EXPECT_THAT(BoneNames(), ElementsAre("Head", "Hips", "Leg"));
    // The working list and the name map are static, so they must be empty after the call, or the
    // next one would start with the transforms of this one.
    EXPECT_TRUE(GameLuaInterface::s_bone_list.empty());
    EXPECT_TRUE(GameLuaInterface::s_child_transmap.empty());
    // Without a model configuration the map is built anew from each root.
    Run("G.SetSkinRenderBones(r, model, 'Armature/Hips/Spine', {'Leg', 'Head'})");
    EXPECT_THAT(BoneNames(), ElementsAre("Head"));
}

TEST_F(GameUtilBonesTest, AModelConfigurationKeepsTheMapOfTheFirstRoot)
{
    // The component has to be there before the first call, because that call stores its name map
    // in it.
    model->AddComponent<KTModelConfig>();
    Run("G.SetSkinRenderBones(r, model, 'Armature/Hips/Spine', {'Head', 'Leg'})");
    EXPECT_THAT(BoneNames(), ElementsAre("Head"));
    // Hips is the root now, but the map of Spine is reused.
    Run("G.SetSkinRenderBones(r, model, 'Armature/Hips', {'Leg', 'Spine', 'Head'})");
    EXPECT_THAT(BoneNames(), ElementsAre("Spine", "Head"));
    ASSERT_NE(model->GetComponent<KTModelConfig>()->TransformMap(), nullptr);
    // The kept map holds the two names from Spine downwards: Spine and Head.
    EXPECT_EQ(model->GetComponent<KTModelConfig>()->TransformMap()->size(), 2u);
}

TEST_F(GameUtilBonesTest, AMissingRootIsLoggedAndTheCallReturns)
{
    // Gives the renderer a known bone, so that the failing call below can be shown to leave the
    // bones alone.
    Run("G.SetSkinRenderBones(r, model, 'Armature/Hips', {'Leg'})");
    // Drops the earlier messages, so that the log check can only match what the next call writes.
    m_logs.clear();
    // The missing root is logged as an error but not raised: the rest of the chunk runs and sets
    // done.
    Run("G.SetSkinRenderBones(r, model, 'Armature/Chest', {'Head'}) done = true");
    EXPECT_EQ(Eval("done"), "true");
    EXPECT_TRUE(Logged(Ostrel::LogType::Error,
                       {"LuaError:root_bone 'Armature/Chest' not found on: Model", "stack traceback:"}))
        << LogText();
    EXPECT_THAT(BoneNames(), ElementsAre("Leg"));
    BindDestroyed("gone");
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Wrong arguments do raise, in contrast to a root path that is not found.
    for (const Case c : {
             Case{"G.SetSkinRenderBones(nil, model, 'Armature', {})",
                  "Ostrel.SkinnedMeshRenderer expected, got LUA_TNIL"},
             Case{"G.SetSkinRenderBones(r, gone, 'Armature', {})", "null or destroyed"},
             Case{"G.SetSkinRenderBones(r, model, nil, {})", "bad argument #3"},
             Case{"G.SetSkinRenderBones(r, model, 'Armature', 'Head')", "bad argument #4"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
}

TEST_F(GameUtilRenderingTest, MaterialValuesAndViewsReachInactiveDescendants)
{
    Ostrel::SceneObject* root = MakeObject("Root");
    auto* top = root->AddComponent<Ostrel::MeshRenderer>();
    Ostrel::SceneObject* hidden = MakeObject("Hidden", root);
    // The object is inactive, so its renderer and view would be missed by a search that looks at
    // active objects only.
    hidden->SetActive(false);
    auto* inner = hidden->AddComponent<Ostrel::SkinnedMeshRenderer>();
    auto* view = hidden->AddComponent<Ostrel::UI::RendererView>();
    Bind("root", root);
    Run("G.SetMaterialsColor(root, '_TintColor', _ColorCtor_(0.5, 0.25, 1, 1)) "
        "G.SetMaterialsFloat(root, '_Cutoff', 0.75) "
        "G.SetAllRendererViewVisible(root, false)");
    for (Ostrel::Renderer* renderer :
         {static_cast<Ostrel::Renderer*>(top), static_cast<Ostrel::Renderer*>(inner)})
    {
        // A new block for each renderer, so a value read from the first cannot pass for one of the
        // second.
        Ostrel::MaterialPropertyBlock block;
        renderer->GetPropertyBlock(block);
        // Both values are read after both calls, so SetMaterialsFloat must also have kept the
        // colour that was set before it.
        EXPECT_EQ(block.GetColor("_TintColor"), Ostrel::Color(0.5f, 0.25f, 1.0f, 1.0f));
        EXPECT_EQ(block.GetFloat("_Cutoff"), 0.75f);
    }
    EXPECT_FALSE(view->Visible());
    // A bound colour value as well as the scripts' colour table.
    Run("G.SetMaterialsColor(root, '_TintColor', Color.Color_2(0, 1, 0, 1))");
    Ostrel::MaterialPropertyBlock block;
    inner->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor("_TintColor"), Ostrel::Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Any Lua value other than nil and false counts as true, so 1 makes the view visible.
    Run("G.SetAllRendererViewVisible(root, 1)");
    EXPECT_TRUE(view->Visible());
    BindDestroyed("gone");
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Each case spoils one argument. Unlike the setter for the terrain error, these functions
    // raise when a number is expected and 'x' is given.
    for (const Case c : {
             Case{"G.SetMaterialsColor(root, '_C', nil)", "bad argument #3"},
             Case{"G.SetMaterialsColor(root, nil, _ColorCtor_(1, 1, 1, 1))", "bad argument #2"},
             Case{"G.SetMaterialsFloat(root, '_F', 'x')", "bad argument #3"},
             Case{"G.SetMaterialsFloat(gone, '_F', 1)", "null or destroyed"},
             Case{"G.SetAllRendererViewVisible(nil, true)", "bad argument #1"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
}

TEST_F(GameUtilRenderingTest, LayerSettersMoveTheirComponentsObjectsUnlessExcepted)
{
    // Root (collider, layer 0) / A (collider, layer 5, inactive) / B (mesh
    // renderer, layer 9) / C (trail renderer, layer 5).
    Ostrel::SceneObject* root = MakeObject("Root");
    root->AddComponent<Ostrel::BoxCollider>();
    Ostrel::SceneObject* a = MakeObject("A", root);
    a->AddComponent<Ostrel::BoxCollider>();
    a->SetLayer(5);
    a->SetActive(false);
    Ostrel::SceneObject* b = MakeObject("B", root);
    b->AddComponent<Ostrel::MeshRenderer>();
    b->SetLayer(9);
    Ostrel::SceneObject* c = MakeObject("C", root);
    c->AddComponent<Ostrel::TrailRenderer>();
    c->SetLayer(5);
    Bind("root", root);
    struct Case
    {
        const char* call;
        std::vector<int> layers; // root, a, b, c afterwards
    };
    // The cases build on each other, so their order matters. The third argument is a mask of
    // layers to leave alone: 32 is bit 5 and 8192 is bit 13. In the first case A on layer 5 stays,
    // in the second it moves although inactive, and in the third both colliders sit on the
    // excepted layer 13. SetRendererLayer moves mesh and trail renderers, SetAllTrailRendererLayer
    // only C.
    for (const Case& k : {
             Case{"G.SetColliderLayer(root, 12, 32)", {12, 5, 9, 5}},
             Case{"G.SetColliderLayer(root, 13, 0)", {13, 13, 9, 5}},
             Case{"G.SetColliderLayer(root, 7, 32 | 8192)", {13, 13, 9, 5}},
             Case{"G.SetRendererLayer(root, 3)", {13, 13, 3, 3}},
             Case{"G.SetAllTrailRendererLayer(root, 11)", {13, 13, 3, 11}},
         })
    {
        Run(k.call);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // argument.
        EXPECT_EQ((std::vector<int>{root->Layer(), a->Layer(), b->Layer(), c->Layer()}), k.layers) << k.call;
    }
    for (const char* call : {"G.SetColliderLayer(root, 1)", "G.SetRendererLayer(root, 'x')",
                             "G.SetAllTrailRendererLayer(nil, 1)"})
    {
        EXPECT_THAT(Error(call), HasSubstr("bad argument")) << call;
    }
}

// Prepares a root with two static meshes and a Lua callback "done". Batching runs over later
// frames, so each test has to run frames before it looks at a result.
class GameUtilStaticBatchingTest : public GameUtilRenderingTest
{
protected:
    void SetUp() override
    {
        GameUtilRenderingTest::SetUp();
        // A high limit keeps the queue's time budget from pushing work beyond the three frames
        // that the tests run.
        TaskQueue::Instance().SetTaskTimeLimit(1000.0f);
        root = MakeObject("Root");
        for (const char* name : {"M1", "M2"})
        {
            Ostrel::SceneObject* obj = MakeObject(name, root);
            // Both objects are marked static and get a material instance of their own, equal in
            // name and shader.
            obj->SetStatic(true);
            obj->AddComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(Ostrel::AssetStore::Instance().Adopt(
                std::make_unique<Ostrel::Material>("Stone", "Standard")));
        }
        Bind("root", root);
        // The callback prints its argument, so the tests read the result as "done true" or "done
        // false" from Fired().
        Run("function done(ok) print('done ' .. tostring(ok)) end");
    }

    Ostrel::SceneObject* root = nullptr;
};

TEST_F(GameUtilStaticBatchingTest, TheCallbackHearsTheResult)
{
    Run("G.StaticBatching(root, done)");
    // The call only queues the work: neither the batching result nor the callback comes before a
    // frame has run.
    EXPECT_TRUE(Fired().empty());
    RunFrames(3);
    EXPECT_THAT(Fired(), ElementsAre("done true"));
    EXPECT_NE(root->GetTransform()->Find("Batch0"), nullptr);

    Run("G.StaticBatching(root, done)");
    // The root disappears between the request and the frames that would handle it. The callback is
    // still called, now with false, so a script waiting for it is not left hanging.
    Ostrel::Object::DestroyImmediate(root);
    RunFrames(3);
    EXPECT_THAT(Fired(), ElementsAre("done false"));
}

TEST_F(GameUtilStaticBatchingTest, ARaisingCallbackIsLoggedAndItsReferenceReleased)
{
    // Takes a registry reference and frees it at once. Lua hands out the slot freed last, so probe
    // is the number the callback's reference is going to get.
    const int probe = Ref("{}");
    LuaDLL::luaL_unref(L(), LUA_REGISTRYINDEX, probe);
    Run("G.StaticBatching(root, function(ok) error('batch callback failed') end)");
    RunFrames(3);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, {"LuaError: ", "batch callback failed"})) << LogText();
    // The callback's slot is free again.
    EXPECT_EQ(Ref("{}"), probe);
}

TEST_F(GameUtilStaticBatchingTest, ArgumentsAreChecked)
{
    BindDestroyed("gone");
    // A transform is alive and belongs to the right object but is not a SceneObject, which gives a
    // cast error and not the one for a destroyed handle.
    Bind("tr", root->GetTransform());
    struct Case
    {
        const char* call;
        const char* error;
    };
    for (const Case c : {
             Case{"G.StaticBatching(gone, done)", "Lua traceback:"},
             Case{"G.StaticBatching(nil, done)", "Lua traceback:"},
             Case{"G.StaticBatching(tr, done)", "InvalidCastException"},
             Case{"G.StaticBatching(root, 5)", "function expected"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
    // Gives work that was queued in spite of the error the frames it would need to show up.
    // Neither a callback nor a batching call may follow.
    RunFrames(3);
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(Ostrel::StaticBatching::Calls().empty());
}

TEST_F(GameUtilRenderingTest, AlphaTextureFromJpegGivesNilForMissingOrBadData)
{
    // Four bytes that are no JPEG: a valid byte array with content that cannot be decoded.
    LuaStatic::AddSceneObject2Lua(L(), std::make_shared<ByteArray>(LuaDLL::Bytes{1, 2, 3, 4}));
    LuaDLL::lua_setglobal(L(), "junk");
    Bind("obj", MakeObject("NotBytes"));
    for (const char* call :
         {"G.GenAlphaTexFromJPG()", "G.GenAlphaTexFromJPG(junk)", "G.GenAlphaTexFromJPG(nil, junk)",
          "G.GenAlphaTexFromJPG(junk, junk)", "G.GenAlphaTexFromJPG('bytes', junk)"})
    {
        // The parentheses cut the call down to exactly one value, so a call that returned nothing
        // would read as nil too.
        EXPECT_EQ(Eval(std::string("(") + call + ") == nil"), "true") << call;
    }
    // An engine object in place of the bytes raises, while a string or nil in the same position
    // gives nil.
    const std::string error = Error("G.GenAlphaTexFromJPG(obj, junk)");
    EXPECT_THAT(error, HasSubstr("expected"));
    EXPECT_THAT(error, HasSubstr("stack traceback:"));
}

TEST_F(GameUtilRenderingTest, PluginEventsReachOnlyRegisteredCallbacksInTheRenderPhase)
{
    // Only the first callback is registered. The second is bound to Lua in the same way, so the
    // refusal below depends on the registration and not on the kind of value.
    Ostrel::RenderPlugin::RegisterCallback(&RecordPluginEvent);
    // The function's address travels through Lua as light userdata, which carries no type. That is
    // why it is compared with the registered callbacks before it is used.
    LuaDLL::lua_pushlightuserdata(L(), reinterpret_cast<void*>(&RecordPluginEvent));
    LuaDLL::lua_setglobal(L(), "plugin");
    LuaDLL::lua_pushlightuserdata(L(), reinterpret_cast<void*>(&OtherPluginEvent));
    LuaDLL::lua_setglobal(L(), "unregistered");
    // An event for a nil callback is dropped without an error, so 9 never appears in the list.
    Run("G.IssuePluginEvent(plugin, 7) G.IssuePluginEvent(plugin, 8) G.IssuePluginEvent(nil, 9)");
    // Issuing only queues the events. They run in order in the render phase of the next frame.
    EXPECT_TRUE(g_pluginEvents.empty());
    RunFrames(1);
    EXPECT_THAT(g_pluginEvents, ElementsAre(7, 8));
    // A further frame must not repeat them: the queue is emptied once it has run.
    RunFrames(1);
    EXPECT_THAT(g_pluginEvents, ElementsAre(7, 8));

    struct Case
    {
        const char* call;
        const char* error;
    };
    for (const Case c : {
             Case{"G.IssuePluginEvent(unregistered, 1)",
                  "IssuePluginEvent: param 1 must be a registered render-plugin callback"},
             Case{"G.IssuePluginEvent(5, 1)", "lightuserdata expected, got number"},
             Case{"G.IssuePluginEvent(G, 1)", "lightuserdata expected, got table"},
             Case{"G.IssuePluginEvent(plugin, 'x')", "bad argument #2"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
    // Runs one more frame, so that an event queued by one of the refused calls would be seen.
    RunFrames(1);
    EXPECT_THAT(g_pluginEvents, ElementsAre(7, 8));
}

TEST_F(GameUtilRenderingTest, SimulatedClickReachesTheClickHandler)
{
    Ostrel::SceneObject* obj = MakeObject("Button");
    auto* button = obj->AddComponent<Ostrel::UI::Button>();
    int clicks = 0;
    // The listener refers to the local counter, so the button must not be clicked after the test
    // body has returned.
    button->OnClick().AddListener([&clicks] { ++clicks; });
    Bind("button", obj);
    Run("G.SimuPointerClick(button)");
    EXPECT_EQ(clicks, 1);
    BindDestroyed("gone");
    EXPECT_THAT(Error("G.SimuPointerClick(gone)"), HasSubstr("null or destroyed"));
    EXPECT_THAT(Error("G.SimuPointerClick()"), HasSubstr("SceneObject expected"));
    // Neither refused call reached the handler of the button that is still alive.
    EXPECT_EQ(clicks, 1);
}

TEST_F(GameUtilRenderingTest, RaycasterEventMaskIsSetWithNoResults)
{
    auto* raycaster = MakeObject("Camera")->AddComponent<Ostrel::Events::Physics2DRaycaster>();
    Bind("caster", raycaster);
    // The setter returns no value at all, not even nil. The mask 36 has bits 2 and 5 set.
    EXPECT_EQ(Eval("select('#', G.SetPhysics2DRaycasterEventMask(caster, 36))"), "0");
    EXPECT_EQ(raycaster->EventMask(), 36);
    EXPECT_THAT(Error("G.SetPhysics2DRaycasterEventMask(caster, 'x')"), HasSubstr("bad argument #2"));
    EXPECT_THAT(Error("G.SetPhysics2DRaycasterEventMask(G, 1)"), HasSubstr("bad argument #1"));
    // The refused calls left the mask as it was.
    EXPECT_EQ(raycaster->EventMask(), 36);
}

TEST_F(GameUtilRenderingTest, FontTexturesAreSizedRequestedAndWatchedForRebuilds)
{
    Ostrel::Font* font = Keep(Ostrel::Font::CreateSynthetic("Dyn", 16, true, 64));
    Bind("font", font);
    // Puts the font in the watched set. While it stays there, its texture counts as unchanged.
    Run("G.AddNotifyFontTextureChangeFont(font)");
    EXPECT_EQ(Eval("G.IsFontTextureChanged(font)"), "false");
    Run("G.FontRequestCharactersInTexture(font, 'ab', 12, 0)");
    // Two glyphs fit in the existing atlas, so there is no rebuild and the font remains watched.
    EXPECT_EQ(font->AtlasGlyphCount(), 2);
    const std::string side = std::to_string(font->GetMaterial()->MainTexture()->Width());
    // The function returns width and height as two values, which select picks apart. The atlas is
    // square, so both are compared with the width.
    EXPECT_EQ(Eval("select(1, G.GetFontTextureSize(font)) .. 'x' .. select(2, G.GetFontTextureSize(font))"),
              side + "x" + side);
    EXPECT_EQ(side, "64");
    EXPECT_EQ(Eval("G.IsFontTextureChanged(font)"), "false");
    // Glyphs beyond the atlas rebuild it: the font leaves the watched set.
    Run("G.FontRequestCharactersInTexture(font, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 40, 1)");
    // IsFontTextureChanged asks whether the font has left the watched set. A script that wants to
    // hear of the next rebuild has to add the font again.
    EXPECT_EQ(Eval("G.IsFontTextureChanged(font)"), "true");
    Ostrel::Font* other = Keep(Ostrel::Font::CreateSynthetic("Never", 16));
    Bind("other", other);
    // A font that was never added is not in the set either, so it reads as changed from the start.
    EXPECT_EQ(Eval("G.IsFontTextureChanged(other)"), "true");

    // The Lua global still holds the handle, so the cases below call the functions with a
    // destroyed font.
    Ostrel::DestroyImmediate(font, true);
    struct Case
    {
        const char* call;
        const char* error;
    };
    // The functions for the watched set fail with a Lua traceback for a destroyed or nil font,
    // while the size and request functions name the destroyed object or the type they expected.
    for (const Case c : {
             Case{"G.AddNotifyFontTextureChangeFont(font)", "Lua traceback:"},
             Case{"G.IsFontTextureChanged(font)", "Lua traceback:"},
             Case{"G.IsFontTextureChanged(nil)", "Lua traceback:"},
             Case{"G.GetFontTextureSize(font)", "null or destroyed"},
             Case{"G.FontRequestCharactersInTexture(font, 'a', 12, 0)", "null or destroyed"},
             Case{"G.GetFontTextureSize(G)", "Ostrel.Font expected, got LUA_TTABLE"},
         })
    {
        EXPECT_THAT(Error(c.call), HasSubstr(c.error)) << c.call;
    }
}

} // namespace
