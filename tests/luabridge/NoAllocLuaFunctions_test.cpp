// The pooled-array setters of meshes, renderers and skinned renderers as Lua
// calls them, over a mesh and materials from a bundle: what each assigns from
// a table, nil and an empty table, the unchecked triangle reading, a value
// at position 2 that is no table (nothing assigned), bad elements, a
// triangle index outside the vertices (a host error with a traceback, the
// mesh as it was), the whole host arrays of the handle forms, and no host
// allocation once the pool holds an array of the length.
#include "BridgeFixture.h"
#include "luabridge/EffectHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "support/AllocationCounter.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;
using ::testing::Not;
using namespace Ostrel;

// Calls the pooled-array setters from Lua chunks and compares the engine objects behind them.
// SetUp builds a quad mesh and two materials, sends them through an in-memory bundle and publishes
// them as Lua globals, next to two renderers and two transforms. Each test runs chunks on those
// globals and reads the result through the matching C++ pointers. Errors come in two kinds: an
// argument error while the table is read, and a host error with a traceback when the mesh refuses
// a list that was read. Both must leave the target unchanged.
class NoAllocSetters : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // The returned span only refers to the array, so the array must be static to outlive the
        // call.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),   &TypeOf<Ostrel::Object>(),      &TypeOf<SceneObject>(),
            &TypeOf<Component>(),    &TypeOf<Transform>(),           &TypeOf<Renderer>(),
            &TypeOf<MeshRenderer>(), &TypeOf<SkinnedMeshRenderer>(), &TypeOf<Mesh>(),
            &TypeOf<Material>(),
        };
        return types;
    }

    void SetUp() override
    {
        // The base sets up the Lua state that SetGlobal and Run use further down, so it goes
        // first.
        BridgeFixtureBase::SetUp();
        // A bundle with a quad ("quad": four vertices, two triangles) and
        // the materials "stone" and "moss".
        BundleBody body;
        body.name = "geometry";
        BundleAssetRecord quad;
        quad.kind = AssetKind::Mesh;
        quad.name = "quad";
        quad.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        // The two triangles share the edge from 0 to 2. With four vertices, 3 is the highest valid
        // index, and the later cases rely on that limit.
        quad.triangles = {0, 1, 2, 0, 2, 3};
        body.assets.push_back(quad);
        for (const char* name : {"stone", "moss"})
        {
            BundleAssetRecord material;
            material.kind = AssetKind::Material;
            material.name = name;
            material.first = "Standard";
            body.assets.push_back(material);
        }
        AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body));
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // missing bundle.
        ASSERT_NE(bundle, nullptr);
        // The assets arrive as base pointers and are told apart by their dynamic type and name, so
        // their order in the bundle doesn't matter.
        for (Ostrel::Object* asset : bundle->LoadAllAssets())
        {
            if (auto* mesh = dynamic_cast<Mesh*>(asset))
                m_mesh = mesh;
            else if (auto* material = dynamic_cast<Material*>(asset))
                (material->Name() == "stone" ? m_stone : m_moss) = material;
        }
        ASSERT_NE(m_mesh, nullptr);
        // The globals and the member pointers refer to the same objects, so what a chunk assigns
        // can be read back in C++.
        SetGlobal("mesh", m_mesh);
        SetGlobal("stone", m_stone);
        SetGlobal("moss", m_moss);
        SceneObject* body3d = SceneObject::Create("body");
        m_renderer = body3d->AddComponent<MeshRenderer>();
        m_skin = body3d->AddComponent<SkinnedMeshRenderer>();
        m_hip = SceneObject::Create("hip")->GetTransform();
        m_knee = SceneObject::Create("knee")->GetTransform();
        SetGlobal("renderer", m_renderer);
        SetGlobal("skin", m_skin);
        SetGlobal("hip", m_hip);
        SetGlobal("knee", m_knee);
        // Short constructor names keep the chunks readable. They are Lua globals, so they are
        // there for every chunk of the test.
        ASSERT_EQ(Run("function V2(x, y) return _Vector2Ctor_(x, y) end "
                      "function V3(x, y, z) return _Vector3Ctor_(x, y, z) end "
                      "function V4(x, y, z, w) return _Vector4Ctor_(x, y, z, w) end"),
                  "ok");
    }

    // The fixture doesn't own these objects; the pointers are null until SetUp fills them.
    Mesh* m_mesh = nullptr;
    Material* m_stone = nullptr;
    Material* m_moss = nullptr;
    MeshRenderer* m_renderer = nullptr;
    SkinnedMeshRenderer* m_skin = nullptr;
    Transform* m_hip = nullptr;
    Transform* m_knee = nullptr;
};

// Unwraps the handles to plain pointers, so that lists compare by object identity, order and
// repeats.
std::vector<Material*> Materials(const Renderer& renderer)
{
    std::vector<Material*> result;
    for (const Handle<Material>& m : renderer.SharedMaterials().items)
        result.push_back(m.Get());
    return result;
}

// The counterpart of Materials for the bones of a skinned renderer.
std::vector<Transform*> Bones(const SkinnedMeshRenderer& skin)
{
    std::vector<Transform*> result;
    for (const Handle<Transform>& t : skin.Bones().items)
        result.push_back(t.Get());
    return result;
}

TEST_F(NoAllocSetters, EachSetterAssignsItsTable)
{
    // Four vertices replace four, so the six old indices, none above 3, remain valid.
    ASSERT_EQ(Run("mesh:SetVerticesNoAlloc({V3(0, 0, 0), V3(0, 2, 0), V3(2, 2, 0), V3(2, 0, 1)})"), "ok");
    EXPECT_EQ(m_mesh->Vertices(), (std::vector<Vector3>{{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 1}}));
    EXPECT_EQ(m_mesh->TriangleCount(), 2) << "the triangles still fit";
    // The list needs four entries, one for each vertex; another non-zero count would be refused by
    // the mesh.
    ASSERT_EQ(Run("mesh:SetUVsNoAlloc({V2(0, 0), V2(0, 1), V2(1, 1), V2(1, 0.5)})"), "ok");
    EXPECT_EQ(m_mesh->Uv(), (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0.5f}}));
    ASSERT_EQ(
        Run("mesh:SetColorsNoAlloc({V4(1, 0, 0, 1), V4(0, 1, 0, 0.5), V4(0, 0, 1, 0), V4(0.25, 2, -1, 1)})"),
        "ok");
    EXPECT_EQ(m_mesh->Colors(),
              (std::vector<Color>{{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}, {0.25f, 2, -1, 1}}))
        << "floats, x to r and w to a, not clamped";
    // The table replaces the whole list: three indices remain of the former six, with nothing left
    // over from the longer one.
    ASSERT_EQ(Run("mesh:SetTrianglesNoAlloc({3, 2, 1})"), "ok");
    EXPECT_EQ(m_mesh->Triangles(), (std::vector<int>{3, 2, 1}));
    // Order and repeated entries are kept as given.
    ASSERT_EQ(Run("renderer:SetSharedMaterialsNoAlloc({moss, stone, moss})"), "ok");
    EXPECT_EQ(Materials(*m_renderer), (std::vector<Material*>{m_moss, m_stone, m_moss}));
    ASSERT_EQ(Run("skin:SetSharedMaterialsNoAlloc({stone})"), "ok") << "a skinned renderer is a renderer";
    EXPECT_EQ(Materials(*m_skin), (std::vector<Material*>{m_stone}));
    ASSERT_EQ(Run("skin:SetBonesNoAlloc({knee, hip})"), "ok");
    EXPECT_EQ(Bones(*m_skin), (std::vector<Transform*>{m_knee, m_hip}));
}

TEST_F(NoAllocSetters, TrianglesAreReadWithoutACheck)
{
    // 1.5 has no integer form and reads as 0, while 3.0 and the text '3' both read as 3. Every
    // expected index lies between 0 and 3, as the quad would refuse anything else and hide what
    // was read.
    const struct
    {
        const char* table;
        std::vector<int> stored;
    } cases[] = {
        {"{1.5, 2, 3}", {0, 2, 3}},  {"{'3', 2, 1}", {3, 2, 1}},      // a numeric text has an integer form
        {"{true, 2, 1}", {0, 2, 1}},                                  // anything else reads as 0
        {"{3.0, 2, 1}", {3, 2, 1}},  {"{1, 2, 3, n = 9}", {1, 2, 3}}, // keys past the border are not read
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(Run(std::string("mesh:SetTrianglesNoAlloc(") + c.table + ")"), "ok") << c.table;
        EXPECT_EQ(m_mesh->Triangles(), c.stored) << c.table;
    }
}

TEST_F(NoAllocSetters, NilAndAnEmptyTableAssignEmptyLists)
{
    // Each round fills all targets again first, so the second argument is also tested against
    // lists that hold something.
    for (const char* arg : {"nil", "{}"})
    {
        SCOPED_TRACE(arg);
        const std::string a(arg);
        ASSERT_EQ(Run("renderer:SetSharedMaterialsNoAlloc({stone})"), "ok");
        ASSERT_EQ(Run("skin:SetBonesNoAlloc({hip})"), "ok");
        ASSERT_EQ(Run("mesh:SetVerticesNoAlloc({V3(0, 0, 0), V3(0, 1, 0), V3(1, 1, 0)})"), "ok");
        ASSERT_EQ(Run("mesh:SetTrianglesNoAlloc({0, 1, 2})"), "ok");
        // An empty list is accepted although the mesh has three vertices; the rule that counts
        // must match applies to lists with entries.
        ASSERT_EQ(Run("mesh:SetUVsNoAlloc(" + a + ")"), "ok");
        ASSERT_EQ(Run("mesh:SetColorsNoAlloc(" + a + ")"), "ok");
        // The triangles are emptied before the vertices, so no index is left that could refer to a
        // removed vertex.
        ASSERT_EQ(Run("mesh:SetTrianglesNoAlloc(" + a + ")"), "ok");
        EXPECT_TRUE(m_mesh->Triangles().empty());
        ASSERT_EQ(Run("mesh:SetVerticesNoAlloc(" + a + ")"), "ok");
        EXPECT_EQ(m_mesh->VertexCount(), 0);
        ASSERT_EQ(Run("renderer:SetSharedMaterialsNoAlloc(" + a + ")"), "ok");
        EXPECT_TRUE(Materials(*m_renderer).empty());
        ASSERT_EQ(Run("skin:SetBonesNoAlloc(" + a + ")"), "ok");
        EXPECT_TRUE(Bones(*m_skin).empty());
    }
}

// Position 2 that is neither a table nor nil (nor a userdata for the handle
// forms), and tables with a bad element: the argument error, and the target
// keeps what it had.
TEST_F(NoAllocSetters, BadInputRaisesTheArgumentErrorAndAssignsNothing)
{
    // The targets start with known content, because an emptied list would go unnoticed if they
    // were empty from the start.
    ASSERT_EQ(Run("renderer:SetSharedMaterialsNoAlloc({stone})"), "ok");
    ASSERT_EQ(Run("skin:SetBonesNoAlloc({hip})"), "ok");
    // These are copies, so they still hold the old content if a setter changes the mesh.
    const std::vector<Vector3> vertices = m_mesh->Vertices();
    const std::vector<int> triangles = m_mesh->Triangles();
    // The cases cover a wrong value at position 2, a bad element and a wrong self. Several tables
    // have a valid first element and a bad second one, which shows that nothing is assigned until
    // the whole table has been read. A nil between two materials is reported, not skipped, and a
    // plain table with x, y and z doesn't pass for a vector.
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"mesh:SetVerticesNoAlloc('abc')", "(table expected, got string)"},
        {"mesh:SetVerticesNoAlloc(12)", "(table expected, got number)"},
        {"mesh:SetVerticesNoAlloc()", "(table expected, got no value)"},
        {"mesh:SetUVsNoAlloc(true)", "(table expected, got boolean)"},
        {"mesh:SetColorsNoAlloc(print)", "(table expected, got function)"},
        {"mesh:SetTrianglesNoAlloc('0, 1, 2')", "(table expected, got string)"},
        {"mesh:SetTrianglesNoAlloc(stone)", "(table expected, got userdata)"},
        {"mesh:SetVerticesNoAlloc(mesh)", "(table expected, got userdata)"},
        {"renderer:SetSharedMaterialsNoAlloc('stone')", "(table expected, got string)"},
        {"skin:SetBonesNoAlloc(3)", "(table expected, got number)"},
        {"mesh:SetVerticesNoAlloc({V3(1, 1, 1), 5})", "Ostrel.Vector3 expected"},
        {"mesh:SetVerticesNoAlloc({V3(1, 1, 1), {x = 1, y = 2, z = 3}})", "Ostrel.Vector3 expected"},
        {"mesh:SetUVsNoAlloc({'uv'})", "Ostrel.Vector2 expected"},
        {"mesh:SetColorsNoAlloc({V4(1, 1, 1, 1), false})", "Ostrel.Vector4 expected"},
        {"renderer:SetSharedMaterialsNoAlloc({stone, nil, moss})", "Ostrel.Material expected, got LUA_TNIL"},
        {"renderer:SetSharedMaterialsNoAlloc({stone, hip})",
         "Ostrel.Material expected, got Ostrel.Transform"},
        {"renderer:SetSharedMaterialsNoAlloc(stone)", "Ostrel.MaterialArray expected, got Ostrel.Material"},
        {"skin:SetBonesNoAlloc({hip, 'knee'})", "Ostrel.Transform expected, got LUA_TSTRING"},
        {"skin:SetBonesNoAlloc(hip)", "Ostrel.TransformArray expected, got Ostrel.Transform"},
        {"Mesh.SetVerticesNoAlloc(nil, {})", "Ostrel.Mesh expected, got LUA_TNIL"},
        {"Mesh.SetTrianglesNoAlloc(stone, {})", "Ostrel.Mesh expected, got Ostrel.Material"},
        {"Renderer.SetSharedMaterialsNoAlloc(mesh, {})", "Ostrel.Renderer expected, got Ostrel.Mesh"},
        {"SkinnedMeshRenderer.SetBonesNoAlloc(renderer, {})",
         "Ostrel.SkinnedMeshRenderer expected, got Ostrel.MeshRenderer"},
    };
    for (const auto& c : cases)
    {
        const std::string error = Run(c.chunk);
        EXPECT_THAT(error, HasSubstr("bad argument")) << c.chunk;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.chunk;
        // All targets are checked after each chunk, whichever one it addressed, since a change
        // would otherwise carry into the next case.
        EXPECT_EQ(m_mesh->Vertices(), vertices) << c.chunk;
        EXPECT_EQ(m_mesh->Triangles(), triangles) << c.chunk;
        // The quad came without texture coordinates or colors, so both lists must still be empty.
        EXPECT_TRUE(m_mesh->Uv().empty()) << c.chunk;
        EXPECT_TRUE(m_mesh->Colors().empty()) << c.chunk;
        EXPECT_EQ(Materials(*m_renderer), std::vector<Material*>{m_stone}) << c.chunk;
        EXPECT_EQ(Bones(*m_skin), std::vector<Transform*>{m_hip}) << c.chunk;
    }
}

TEST_F(NoAllocSetters, ListsTheMeshRefusesAreHostErrorsWithATraceback)
{
    const std::vector<int> triangles = m_mesh->Triangles();
    // Each table reads without trouble and fails only against the mesh: index 4 is past the last
    // vertex 3, four indices make no whole number of triangles, and one coordinate or color can't
    // serve four vertices.
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"mesh:SetTrianglesNoAlloc({0, 1, 4})", "an index is outside the vertices"},
        {"mesh:SetTrianglesNoAlloc({0, -1, 2})", "an index is outside the vertices"},
        {"mesh:SetTrianglesNoAlloc({0, 1, 2, 3})", "a multiple of 3"},
        {"mesh:SetUVsNoAlloc({V2(0, 0)})", "the count must match the vertices"},
        {"mesh:SetColorsNoAlloc({V4(0, 0, 0, 0)})", "the count must match the vertices"},
    };
    for (const auto& c : cases)
    {
        const std::string error = Run(c.chunk);
        EXPECT_THAT(error, HasSubstr(c.error)) << c.chunk;
        EXPECT_THAT(error, HasSubstr("stack traceback:")) << c.chunk;
        // Tells the two kinds of error apart: the argument was a proper table, and it is the mesh
        // that refused its content.
        EXPECT_THAT(error, Not(HasSubstr("bad argument"))) << c.chunk;
        EXPECT_EQ(m_mesh->Triangles(), triangles) << c.chunk;
        EXPECT_TRUE(m_mesh->Uv().empty()) << c.chunk;
        EXPECT_TRUE(m_mesh->Colors().empty()) << c.chunk;
    }
    // This must come after the loop, whose cases need a live mesh. The Lua global still holds its
    // userdata, so the call reaches the host and fails there, even with an empty table.
    Ostrel::DestroyImmediate(m_mesh, true);
    const std::string destroyed = Run("mesh:SetVerticesNoAlloc({})");
    EXPECT_THAT(destroyed, HasSubstr("null or destroyed"));
    EXPECT_THAT(destroyed, HasSubstr("stack traceback:"));
}

// Here position 2 is a userdata holding a host array, as the RawGet functions return it. It is
// assigned whole, without a Lua table in between.
TEST_F(NoAllocSetters, TheHandleFormsAssignAWholeHostArray)
{
    ASSERT_EQ(Run("renderer:SetSharedMaterialsNoAlloc({moss, stone})"), "ok");
    ASSERT_EQ(Run("skin:SetBonesNoAlloc({hip, knee, hip})"), "ok");
    ASSERT_EQ(Run("skin:SetSharedMaterialsNoAlloc(renderer:RawGetSharedMaterials())"), "ok");
    EXPECT_EQ(Materials(*m_skin), (std::vector<Material*>{m_moss, m_stone}));
    // A new renderer has none of these bones, so the expected list can only come from the array
    // passed in.
    SkinnedMeshRenderer* other = SceneObject::Create("other")->AddComponent<SkinnedMeshRenderer>();
    SetGlobal("other", other);
    ASSERT_EQ(Run("other:SetBonesNoAlloc(skin:RawGetBones())"), "ok");
    EXPECT_EQ(Bones(*other), (std::vector<Transform*>{m_hip, m_knee, m_hip}));
}

TEST_F(NoAllocSetters, AWarmPoolMakesNoHostAllocation)
{
    // All vectors and tables are made beforehand and kept in globals, so that step creates none
    // itself. The triangle table holds 1 to 63, which makes 21 triangles and stays below the 64
    // vertices.
    ASSERT_EQ(Run("local t = {} for i = 1, 64 do t[i] = V3(i, 0, 0) end vertices = t "
                  "local u = {} for i = 1, 64 do u[i] = V2(i, 0) end uvs = u "
                  "local c = {} for i = 1, 64 do c[i] = V4(1, 1, 1, i / 64) end colors = c "
                  "local x = {} for i = 1, 63 do x[i] = i end triangles = x "
                  "mats = {stone, moss} bones = {hip, knee} "
                  "function step() mesh:SetVerticesNoAlloc(vertices) mesh:SetUVsNoAlloc(uvs) "
                  "mesh:SetColorsNoAlloc(colors) mesh:SetTrianglesNoAlloc(triangles) "
                  "renderer:SetSharedMaterialsNoAlloc(mats) skin:SetBonesNoAlloc(bones) end"),
              "ok");
    // The uncounted calls warm up the pool with arrays of the lengths used here, 64, 63 and 2.
    ASSERT_EQ(Run("step()"), "ok");
    ASSERT_EQ(Run("step()"), "ok");
    // The function is pushed before the counter exists and called directly, because Run works with
    // strings that could allocate and be counted.
    LuaDLL::lua_getglobal(L, "step");
    const AllocationCounter counter;
    ASSERT_EQ(LuaDLL::lua_pcall(L, 0, 0, 0), LUA_OK);
    // The count is read right after the call, before the mesh checks below could add to it.
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(m_mesh->VertexCount(), 64);
    EXPECT_EQ(m_mesh->Triangles().size(), 63u);
}

} // namespace
