// The engine's rendering utilities as the scripts see them through the
// registration list: the built-in resources, the static batching of a tree,
// the shader table with the global shader values, and the image codec of
// textures; and the errors of a member handed nil, a destroyed object or an
// object of another class where it needs one.
#include "BridgeFixture.h"

#include "luabridge/RenderingHostTypes.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Renderer.h"

#include <gmock/gmock.h>

#include <vector>

namespace
{

using namespace Ostrel;
using ::testing::HasSubstr;

// Runs small Lua chunks against engine objects and checks the outcome from both sides. SetUp fills
// the engine with textures, shaders, a bundle and a small tree, and puts the objects the chunks
// need into Lua globals; Run then gives back "ok" or the error text. The first test asserts inside
// Lua, the second writes from Lua and reads in C++, and the third matches error texts. Two tests
// count the recorded batching calls from zero, so that list has to be empty when a test starts.
class RenderingBindings : public BridgeFixtureBase
{
protected:
    // The types come from the program's own registration list, so a type left out of it makes a
    // chunk here fail, which a hand-picked array could hide.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        // One shader of each flag value, so a binding that returned a constant for isSupported
        // would fail a chunk.
        Shader::Register("Test/Lit", true);
        Shader::Register("Test/Heavy", false);

        // A 2x1 picture, a 1x1 texture to load into, an empty one, and the
        // built-in noise texture.
        m_picture = Texture2D::Create(2, 1, TextureFormat::ARGB32, false);
        // The two pixels differ in all four channels, alpha included, so swapped channels or a
        // dropped alpha show up when the decoded pixels are compared.
        m_picture->SetPixels32({{10, 20, 30, 255}, {200, 100, 50, 128}});
        // Starting from 1x1 makes the later width of 2 proof that LoadImage resized the texture.
        m_target = Texture2D::Create(1, 1, TextureFormat::ARGB32, false);
        m_noise = Texture2D::Create(1, 1, TextureFormat::RGB24, false);
        m_noise->SetName("Noise");
        Resources::AddBuiltinTexture(m_noise);
        SetGlobal("tex", m_picture);
        SetGlobal("target", m_target);
        SetGlobal("empty", Texture2D::Create(0, 0, TextureFormat::RGB24, false));
        SetGlobal("noise", m_noise);

        BundleBody body;
        body.name = "builtin";
        BundleAssetRecord strings;
        strings.name = "ui/text/Strings";
        strings.bytes = {'h', 'i'};
        body.assets.push_back(strings);
        Resources::AddBundle(AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body)));

        // A tree to batch: a and d static with mesh renderers (d inactive),
        // b static without one, c with one but not static.
        m_root = SceneObject::Create("root");
        for (const char* name : {"a", "b", "c", "d"})
        {
            SceneObject* child = SceneObject::Create(name);
            child->GetTransform()->SetParent(m_root->GetTransform());
            // string_view makes these tests compare characters; comparing the bare pointer with a
            // literal would compare addresses.
            child->SetStatic(std::string_view(name) != "c");
            if (std::string_view(name) != "b")
                child->AddComponent<MeshRenderer>();
            // The batching check expects d all the same: an inactive object is still combined.
            if (std::string_view(name) == "d")
                child->SetActive(false);
            m_children.push_back(child);
        }
        SetGlobal("root", m_root);

        // Objects that Lua still holds after they are destroyed.
        Texture2D* goneTexture = Texture2D::Create(1, 1, TextureFormat::RGB24, false);
        // The global is set while the texture lives and the destroy follows, so Lua is left with a
        // dead object, not with nil.
        SetGlobal("goneTex", goneTexture);
        Object::DestroyImmediate(goneTexture);
        SceneObject* goneObject = SceneObject::Create("gone");
        SetGlobal("goneObject", goneObject);
        Object::DestroyImmediate(goneObject);
    }

    Texture2D* m_picture = nullptr;
    Texture2D* m_target = nullptr;
    Texture2D* m_noise = nullptr;
    SceneObject* m_root = nullptr;
    // Filled in the order a, b, c, d, so index 0 is a and index 3 is d.
    std::vector<SceneObject*> m_children;
};

// The chunks share one engine and run in order, so a value set by one is still there for the next.
// The float chunk needs _Glow unset, since it first expects 0; it then writes 2 by id and reads it
// by name, and writes 0.5 by name and reads it by id.
TEST_F(RenderingBindings, ScriptsReachEachUtility)
{
    const struct
    {
        const char* what;
        // The numbers compared with == in the chunks, such as 0.25, 0.5 and 0.75, are exact in
        // single precision and survive the trip through a float; 0.1 would come back changed.
        const char* chunk;
    } cases[] = {
        {"a bundle's asset and a built-in texture by name", R"(
            assert(BuiltinResources.Load('ui/text/Strings').name == 'ui/text/Strings')
            assert(BuiltinResources.Load('ui/text/None') == nil)
            assert(BuiltinResources.GetBuiltinTexture('Noise') == noise)
            assert(BuiltinResources.GetBuiltinTexture('None') == nil)
            BuiltinResources.UnloadUnusedAssets())"},
        {"the shader table: name, supported flag, a miss, one object per shader", R"(
            local lit = Shader.Find('Test/Lit')
            assert(lit.name == 'Test/Lit' and lit.isSupported == true)
            assert(Shader.Find('Test/Heavy').isSupported == false)
            assert(Shader.Find('Test/None') == nil)
            assert(Shader.Find('Test/Lit') == lit))"},
        {"keywords", R"(
            assert(not Shader.IsKeywordEnabled('FOG_ON'))
            Shader.EnableKeyword('FOG_ON')
            assert(Shader.IsKeywordEnabled('FOG_ON'))
            Shader.DisableKeyword('FOG_ON')
            assert(not Shader.IsKeywordEnabled('FOG_ON')))"},
        {"floats by name and by property id are one value", R"(
            local id = Shader.PropertyToID('_Glow')
            assert(id == Shader.PropertyToID('_Glow') and Shader.GetGlobalFloat('_Glow') == 0)
            Shader.SetGlobalFloat_2(id, 2)
            assert(Shader.GetGlobalFloat('_Glow') == 2)
            Shader.SetGlobalFloat('_Glow', 0.5)
            assert(Shader.GetGlobalFloat_2(id) == 0.5))"},
        {"vectors and colours share their values, in table and expanded forms", R"(
            Shader.SetGlobalVector('_Wind', _Vector4Ctor_(1, 2, 3, 4))
            local c = Shader.GetGlobalColor('_Wind')
            assert(c.r == 1 and c.g == 2 and c.b == 3 and c.a == 4)
            local id = Shader.PropertyToID('_Tint')
            Shader.SetGlobalColor_2(id, _ColorCtor_(0.25, 0.5, 0.75, 1))
            local v = Shader.GetGlobalVector('_Tint')
            assert(v.x == 0.25 and v.y == 0.5 and v.z == 0.75 and v.w == 1)
            Shader.expand_SetGlobalVector('_Tint', 4, 3, 2, 1)
            local x, y, z, w = Shader.expand_GetGlobalVector_2(id)
            assert(x == 4 and y == 3 and z == 2 and w == 1))"},
        {"global textures are set, read back and cleared", R"(
            Shader.SetGlobalTexture('_Lut', tex)
            assert(Shader.GetGlobalTexture('_Lut') == tex)
            assert(Shader.GetGlobalTexture_2(Shader.PropertyToID('_Lut')) == tex)
            Shader.SetGlobalTexture('_Lut', nil)
            assert(Shader.GetGlobalTexture('_Lut') == nil)
            Shader.SetGlobalTexture_2(Shader.PropertyToID('_Lut'), goneTex)
            assert(Shader.GetGlobalTexture('_Lut') == nil))"},
        {"a texture as PNG, loaded back from the byte array and from its string", R"(
            local png = ImageCodec.EncodeToPNG(tex)
            assert(png.string:sub(2, 4) == 'PNG')
            assert(ImageCodec.LoadImage(target, png) == true)
            assert(target.width == 2 and target.height == 1)
            assert(ImageCodec.LoadImage(target, png.string) == true))"},
        {"JPEG at the default and a given quality", R"(
            local low, high = ImageCodec.EncodeToJPG(tex), ImageCodec.EncodeToJPG_2(tex, 100)
            assert(low.string:byte(1) == 0xFF and low.string:byte(2) == 0xD8)
            assert(high.string:byte(1) == 0xFF and high.string:byte(2) == 0xD8)
            assert(ImageCodec.LoadImage(target, high) == true and target.width == 2))"},
        {"nothing to encode, nothing to decode", R"(
            assert(ImageCodec.EncodeToPNG(empty) == nil and ImageCodec.EncodeToJPG(empty) == nil)
            assert(ImageCodec.LoadImage(empty, 'no picture') == false)
            assert(empty.width == 0 and empty.height == 0))"},
        {"the static batching of a tree", "StaticBatching.Combine(root)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;

    // Only the last chunk combines, so there is one call. ASSERT stops the test before the index
    // below could go out of range.
    ASSERT_EQ(StaticBatching::Calls().size(), 1u);
    const StaticBatching::Call& call = StaticBatching::Calls()[0];
    EXPECT_EQ(call.root.Get(), m_root);
    // Of the four children b has no renderer and c is not static, which leaves a and d, in child
    // order.
    ASSERT_EQ(call.objects.size(), 2u);
    EXPECT_EQ(call.objects[0].Get(), m_children[0]);
    EXPECT_EQ(call.objects[1].Get(), m_children[3]);
}

// Reading back in C++ catches a setter and getter that agree with each other in Lua but miss the
// engine's own value.
TEST_F(RenderingBindings, ScriptValuesReachTheEngine)
{
    ASSERT_EQ(Run(R"(
        Shader.SetGlobalFloat('_Exposure', 1.5)
        Shader.EnableKeyword('LUT_ON')
        Shader.expand_SetGlobalColor('_Fog', 0, 0.5, 1, 1)
        Shader.SetGlobalTexture('_Noise', noise)
        assert(ImageCodec.LoadImage(target, ImageCodec.EncodeToPNG(tex)))
    )"),
              "ok");
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Exposure"), 1.5f);
    EXPECT_TRUE(Shader::IsKeywordEnabled("LUT_ON"));
    // Red, green and blue are 0, 0.5 and 1, so a wrong order of the expanded arguments would show.
    EXPECT_EQ(Shader::GetGlobalColor("_Fog"), Color(0, 0.5f, 1, 1));
    EXPECT_EQ(Shader::GetGlobalTexture("_Noise"), m_noise);
    // PNG is lossless, so both pixels must return exactly, alpha 128 too; a JPEG could not be
    // compared this way.
    EXPECT_EQ(m_target->GetPixels32(), m_picture->GetPixels32());

    // A shader the table drops after a script found it keeps its name, and
    // a later registration's flag shows through the same object.
    ASSERT_EQ(Run("held = Shader.Find('Test/Lit')"), "ok");
    // held is a Lua global, so it outlives its chunk. The flag goes from true to false here, and a
    // copy taken by Find would still read true.
    Shader::Register("Test/Lit", false);
    EXPECT_EQ(Run("assert(held.isSupported == false and held == Shader.Find('Test/Lit'))"), "ok");
}

// Most messages name the parameter, the class needed or the plain type expected.
// Shader.get_name(nil) calls the getter as a function, because nil.name would fail in Lua before
// the binding ran.
TEST_F(RenderingBindings, MembersRefuseMissingAndWrongObjects)
{
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"ImageCodec.EncodeToPNG(nil)", "Parameter 'tex'"},
        {"ImageCodec.EncodeToPNG(goneTex)", "Parameter 'tex'"},
        {"ImageCodec.EncodeToJPG(nil)", "Parameter 'tex'"},
        {"ImageCodec.EncodeToJPG_2(goneTex, 50)", "Parameter 'tex'"},
        {"ImageCodec.LoadImage(nil, 'x')", "Parameter 'tex'"},
        {"ImageCodec.LoadImage(goneTex, 'x')", "Parameter 'tex'"},
        {"ImageCodec.EncodeToPNG(root)", "Texture2D"},
        {"ImageCodec.EncodeToJPG_2(tex, 'high')", "number expected"},
        {"StaticBatching.Combine(nil)", "Parameter 'staticBatchRoot'"},
        {"StaticBatching.Combine(goneObject)", "Parameter 'staticBatchRoot'"},
        {"StaticBatching.Combine(tex)", "SceneObject"},
        {"Shader.get_name(nil)", "Shader"},
        {"Shader.get_isSupported(tex)", "Shader"},
        {"Shader.SetGlobalFloat(nil, 1)", "string expected"},
        {"Shader.SetGlobalTexture('_T', root)", "Texture2D"},
        {"Shader.Find(nil)", "string expected"},
        {"BuiltinResources.Load(nil)", "string expected"},
        {"BuiltinResources.GetBuiltinTexture({})", "string expected"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.error)) << c.chunk;
    // Three of the chunks call Combine with a bad argument; the refusal must come before a call is
    // recorded.
    EXPECT_TRUE(StaticBatching::Calls().empty());
}

} // namespace
