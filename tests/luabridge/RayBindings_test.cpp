// The ray, the ray's hit and layer masks as Lua sees them: a ray built and
// cast with Physics.Raycast (any distance, every layer but "Ignore
// Raycast"), every member of its hit on a box and on a mesh, a hit kept past
// its collider's destruction, LayerMask.GetMask over known, unknown and no
// names, and the argument errors of each.
#include "BridgeFixture.h"
#include "luabridge/EngineHostTypes.h"

#include <gmock/gmock.h>

using Ostrel::Vector3;
using ::testing::HasSubstr;

namespace
{

// Run gives "ok" when a chunk ends normally and the error text otherwise, so a failed Lua assert
// shows its message in EXPECT_EQ.
class RayBindings : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // Static because the returned span only points at the array, which must outlive the call.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),          &TypeOf<Ostrel::Object>(),       &TypeOf<Ostrel::SceneObject>(),
            &TypeOf<Ostrel::Component>(),   &TypeOf<Ostrel::Transform>(),    &TypeOf<Ostrel::Collider>(),
            &TypeOf<Ostrel::BoxCollider>(), &TypeOf<Ostrel::MeshCollider>(), &TypeOf<Ostrel::Physics>(),
            &TypeOf<Ostrel::Ray>(),         &TypeOf<Ostrel::RaycastHit>(),   &TypeOf<Ostrel::LayerMask>(),
        };
        return types;
    }

    void SetUp() override
    {
        // The base class goes first because the chunk below runs in its Lua state. The chunk's
        // names are set without local, so they stay as globals for each later Run.
        BridgeFixture::SetUp();
        ASSERT_EQ(Run("function V(x, y, z) return _Vector3Ctor_(x, y, z) end "
                      "Phys = package.loaded['Ostrel.Physics'] "
                      "Ray = package.loaded['Ostrel.Ray'] "
                      "Mask = package.loaded['Ostrel.LayerMask'] "
                      "Object = package.loaded['Ostrel.Object']"),
                  "ok");
    }

    // Makes a scene object with a box collider of the default size. The tests count on that size
    // being one unit: a box centred at z = 2 is entered at z = 1.5.
    static Ostrel::BoxCollider* MakeBox(const Vector3& position, int layer = 0)
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Box");
        object->GetTransform()->SetPosition(position);
        object->SetLayer(layer);
        return object->AddComponent<Ostrel::BoxCollider>();
    }
};

TEST_F(RayBindings, ARayKeepsAUnitDirectionAndGivesItsPoints)
{
    // The directions have lengths other than 1 so that a missing normalisation shows: GetPoint(4)
    // from y = 2 along (0, -2, 0) must give 2 - 4 = -2, where the raw vector would give -6.
    const struct
    {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"constructor", R"(
            local r = Ray.Ray(V(1, 2, 3), V(0, 0, 5))
            assert(r.origin.x == 1 and r.origin.y == 2 and r.origin.z == 3)
            assert(r.direction.x == 0 and r.direction.y == 0 and r.direction.z == 1))"},
        {"points along the ray", R"(
            local p = Ray.Ray(V(1, 2, 3), V(0, -2, 0)):GetPoint(4)
            assert(p.x == 1 and p.y == -2 and p.z == 3))"},
        {"members set on the ray", R"(
            local r = Ray.Ray(V(0, 0, 0), V(1, 0, 0))
            r.origin = V(0, 7, 0)
            r.direction = V(0, 0, -3)
            assert(r.origin.y == 7 and r.direction.z == -1 and r:GetPoint(2).z == -2))"},
        {"a copy of a ray is its own value", R"(
            local r = Ray.Ray(V(0, 0, 0), V(1, 0, 0))
            local s = Ray.Ray(r.origin, r.direction)
            s.origin = V(5, 0, 0)
            assert(r.origin.x == 0 and s.origin.x == 5))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
}

TEST_F(RayBindings, ARayCastGivesEveryMemberOfItsHitOnABox)
{
    // Centred at y = 0.5, the box has its top face at y = 1, so the ray from y = 5 travels 4.
    // These numbers are exact in binary, which lets the chunk compare with ==.
    Ostrel::BoxCollider* box = MakeBox({0, 0.5f, 0});
    SetGlobal("box", box);
    EXPECT_EQ(Run(R"lua(
        local ok, hit = Phys.Raycast(Ray.Ray(V(0.25, 5, 0), V(0, -1, 0)))
        assert(ok, "hit")
        assert(hit.point.x == 0.25 and hit.point.y == 1 and hit.point.z == 0, "point")
        assert(hit.normal.x == 0 and hit.normal.y == 1 and hit.normal.z == 0, "normal")
        assert(hit.distance == 4, "distance " .. hit.distance)
        assert(hit.collider == box and hit.transform == box.transform, "collider")
        assert(hit.triangleIndex == -1, "triangle")
        local w = hit.barycentricCoordinate
        assert(w.x == 0 and w.y == 0 and w.z == 0, "weights")
    )lua"),
              "ok");
}

TEST_F(RayBindings, ARayCastOnAMeshGivesItsTriangleAndWeights)
{
    // The square from (0, 0, 0) to (1, 0, 1) facing up, as two triangles.
    Ostrel::Mesh* mesh = Ostrel::Mesh::Create("quad");
    mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    // The corner order sets the facing: from corner 0 the edges (0, 0, 1) and (1, 0, 1) have the
    // cross product (0, 1, 0), towards the ray coming from above.
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    Ostrel::MeshCollider* quad = Ostrel::SceneObject::Create("Quad")->AddComponent<Ostrel::MeshCollider>();
    quad->SetSharedMesh(mesh);
    SetGlobal("quad", quad);
    // The point x = 0.75, z = 0.25 lies in the second triangle, corners 0, 2 and 3. The weights
    // follow that corner order: 0.25 * (0, 0) + 0.25 * (1, 1) + 0.5 * (1, 0) = (0.75, 0.25) in x
    // and z.
    EXPECT_EQ(Run(R"lua(
        local ok, hit = Phys.Raycast(Ray.Ray(V(0.75, 3, 0.25), V(0, -1, 0)))
        assert(ok and hit.collider == quad and hit.distance == 3, "hit")
        assert(hit.triangleIndex == 1, "triangle " .. hit.triangleIndex)
        local w = hit.barycentricCoordinate
        assert(w.x == 0.25 and w.y == 0.25 and w.z == 0.5, "weights " .. w.x .. " " .. w.y .. " " .. w.z)
        assert(hit.normal.y == 1 and hit.point.x == 0.75 and hit.point.z == 0.25, "point")
    )lua"),
              "ok");
}

TEST_F(RayBindings, TheRayFormReachesAnyDistanceButNotTheIgnoreRaycastLayer)
{
    // This box stands on layer 2, between the ray's start and the far box. If the cast took in
    // that layer, the hit would come at 1.5 and not on the far box.
    MakeBox({0, 0, 2}, 2);
    SetGlobal("far", MakeBox({0, 0, 1e6f}));
    EXPECT_EQ(Run(R"lua(
        local ok, hit = Phys.Raycast(Ray.Ray(V(0, 0, 0), V(0, 0, 1)))
        assert(ok and hit.collider == far and hit.distance == 1e6 - 0.5, "far box")
    )lua"),
              "ok");
    // A miss still returns a hit as its second value, with nil members and zero distance, so a
    // script can index it without a nil check.
    EXPECT_EQ(Run(R"lua(
        local ok, hit = Phys.Raycast(Ray.Ray(V(0, 0, 0), V(0, 0, -1)))
        assert(not ok and hit.collider == nil and hit.transform == nil and hit.distance == 0, "miss")
    )lua"),
              "ok");
}

TEST_F(RayBindings, AHitKeptPastItsCollidersDestructionReadsNoCollider)
{
    MakeBox({0, 0, 2});
    // After the destruction the object members read nil, whereas the distance, 2 - 0.5 = 1.5, is a
    // plain number that the hit keeps.
    EXPECT_EQ(Run(R"lua(
        local ok, hit = Phys.Raycast(Ray.Ray(V(0, 0, 0), V(0, 0, 1)))
        assert(ok and hit.collider ~= nil, "hit")
        Object.DestroyImmediate(hit.collider.sceneObject)
        assert(hit.collider == nil and hit.transform == nil and hit.distance == 1.5, "kept hit")
    )lua"),
              "ok");
}

TEST_F(RayBindings, GetMaskAddsTheKnownNamesOnly)
{
    // Named before the cases run, as 'Terrain' would otherwise count as unknown and add no bit.
    Ostrel::LayerMask::SetLayerName(9, "Terrain");
    // Layer n gives bit n, so 'Default' and 'Water' make 1 | 16 = 17. A name given twice still
    // gives 16 and not 32, as a sum would. Unknown names add nothing and raise no error.
    const struct
    {
        const char* names;
        int mask;
    } cases[] = {
        {"'Default', 'Water'", 1 | (1 << 4)},
        {"'Terrain', 'Ignore Raycast', 'UI'", (1 << 9) | (1 << 2) | (1 << 5)},
        {"'Default', 'No Such Layer'", 1},
        {"'No Such Layer'", 0},
        {"''", 0},
        {"", 0},
        {"'Water', 'Water'", 1 << 4},
    };
    for (const auto& c : cases)
    {
        // Eval leaves the value on top of the stack, so each round reads it at -1 and pops it. The
        // isinteger check also refuses a float such as 17.0, which tointeger would accept.
        Eval(std::string("Mask.GetMask(") + c.names + ")");
        EXPECT_TRUE(LuaDLL::lua_isinteger(L, -1)) << c.names;
        EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), c.mask) << c.names;
        LuaDLL::lua_pop(L, 1);
    }
    EXPECT_EQ(Run("assert(Mask.NameToLayer('Terrain') == 9 and Mask.LayerToName(4) == 'Water')"), "ok");
}

TEST_F(RayBindings, BadArgumentsAreArgumentErrors)
{
    // The last check of the test needs this box: its ray has to hit something for the Lua assert
    // to pass.
    MakeBox({0, 0, 2});
    // In a dotted call the ray itself is argument 1, so the distance of GetPoint is argument 2. A
    // missing argument gives the same error as one of the wrong type.
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"Ray.Ray(nil, V(0, 0, 1))", "bad argument #1 to 'Ray'"},
        {"Ray.Ray(V(0, 0, 0), 5)", "bad argument #2 to 'Ray'"},
        {"Ray.Ray(V(0, 0, 0))", "bad argument #2 to 'Ray'"},
        {"Ray.GetPoint(Ray.Ray(V(0, 0, 0), V(0, 0, 1)), 'far')", "bad argument #2 to 'GetPoint'"},
        {"Ray.GetPoint(nil, 1)", "bad argument #1 to 'GetPoint'"},
        {"Phys.Raycast()", "bad argument #1 to 'Raycast'"},
        {"Phys.Raycast(nil)", "bad argument #1 to 'Raycast'"},
        {"Phys.Raycast(V(0, 0, 0))", "bad argument #1 to 'Raycast'"},
        {"Phys.Raycast(Object)", "bad argument #1 to 'Raycast'"},
        {"Mask.GetMask('Default', nil)", "bad argument #2 to 'GetMask'"},
        {"Mask.GetMask(4)", "bad argument #1 to 'GetMask'"},
        {"Mask.GetMask({})", "bad argument #1 to 'GetMask'"},
        {"package.loaded['Ostrel.RaycastHit'].get_distance(nil)", "bad argument #1 to 'get_distance'"},
        {"package.loaded['Ostrel.RaycastHit'].get_collider(Ray.Ray(V(0, 0, 0), V(0, 0, 1)))",
         "bad argument #1 to 'get_collider'"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.error)) << c.chunk;
    // The calls left the state usable.
    EXPECT_EQ(Run("assert(Phys.Raycast(Ray.Ray(V(0, 0, 0), V(0, 0, 1))))"), "ok");
}

} // namespace
