// The physics queries of KTUtilityForLua and Physics.RayCastByVec, called
// from Lua: result counts, a scaled and turned reference object, the
// ten-entry overlap buffer with collider A among the overlaps, cancelling
// push-outs, the polygon test's edges and bad polygons, argument errors
// before any query, and the KTUtility masks as fields.
#include "BridgeFixture.h"
#include "luabridge/EngineHostTypes.h"
#include "registration/UtilBindings.h"

#include <gmock/gmock.h>

using Ostrel::Vector3;
using ::testing::HasSubstr;

namespace
{

// Each test places box colliders in world space and calls the queries from Lua, checking the
// results either inside the chunk or through Number.
class PhysicsQueries : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // The list names the base types as well as the colliders, since scripts also handle plain
        // objects and transforms here.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),          &TypeOf<Ostrel::Object>(),       &TypeOf<Ostrel::SceneObject>(),
            &TypeOf<Ostrel::Component>(),   &TypeOf<Ostrel::Transform>(),    &TypeOf<Ostrel::Collider>(),
            &TypeOf<Ostrel::BoxCollider>(), &TypeOf<Ostrel::MeshCollider>(), &TypeOf<Ostrel::Physics>(),
            &TypeOf<KTUtility>(),           &TypeOf<KTUtilityForLua>(),
        };
        return types;
    }

    // V keeps the vector arguments in the chunks short. ASSERT is used because nearly every chunk
    // calls V, and without it each one would fail for the wrong reason.
    void SetUp() override
    {
        BridgeFixture::SetUp();
        ASSERT_EQ(Run("function V(x, y, z) return _Vector3Ctor_(x, y, z) end Phys = "
                      "package.loaded['Ostrel.Physics']"),
                  "ok");
    }

    // The position is the centre of the box, so a unit box at (0, 0.5, 0) reaches from y = 0 to y
    // = 1. The hit distances in the tests are based on that top face.
    static Ostrel::BoxCollider* MakeBox(const Vector3& position, const Vector3& size = Vector3::One())
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Box");
        object->GetTransform()->SetPosition(position);
        Ostrel::BoxCollider* box = object->AddComponent<Ostrel::BoxCollider>();
        box->SetSize(size);
        return box;
    }

    // The chunk's first result as a number.
    double Number(const std::string& chunk)
    {
        // Eval leaves the result on top of the Lua stack; it is read there and popped, so repeated
        // calls do not let the stack grow.
        Eval(chunk);
        const double value = LuaDLL::lua_tonumber(L, -1);
        LuaDLL::lua_pop(L, 1);
        return value;
    }
};

// The number of results is part of what scripts rely on, since they unpack them by position.
TEST_F(PhysicsQueries, EachQueryReturnsItsCountOfResults)
{
    MakeBox({0, 0.5f, 0});
    struct Case
    {
        // The text begins after the class name and includes its own closing bracket; the loop adds
        // the rest.
        const char* call;
        int count;
    };
    // Rays from x = 5 pass beside the box, whose side is at 0.5, and a miss returns one value. A
    // hit returns five: hit, distance, normal, point and layer. The raw form splits both vectors
    // into three numbers, 5 + 4 = 9, and the final flag adds one more. The last row aims at the
    // box with mask 0 and still counts as a miss.
    const Case cases[] = {
        {"Raycast(nil, V(5, 5, 0), V(0, -1, 0), 10, 1, true)", 1},
        {"Raycast(nil, V(0, 5, 0), V(0, -1, 0), 10, 1, false)", 5},
        {"Raycast(nil, V(0, 5, 0), V(0, -1, 0), 10, 1, true)", 6},
        {"RaycastRawVec(nil, V(5, 5, 0), V(0, -1, 0), 10, 1)", 1},
        {"RaycastRawVec(nil, V(0, 5, 0), V(0, -1, 0), 10, 1)", 9},
        {"RaycastRawVec(nil, V(0, 5, 0), V(0, -1, 0), 10, 1, 1)", 10},
        {"RaycastSimple(nil, V(5, 5, 0), V(0, -1, 0), 10, 1, true)", 1},
        {"RaycastSimple(nil, V(0, 5, 0), V(0, -1, 0), 10, 1)", 2},
        {"RaycastSimple(nil, V(0, 5, 0), V(0, -1, 0), 10, 1, true)", 3},
        {"SphereCast(nil, V(0, 5, 0), 0.5, V(0, -1, 0), 10, 1, false)", 5},
        {"SphereCast(nil, V(0, 5, 0), 0.5, V(0, -1, 0), 10, 1, true)", 6},
        {"SphereCastRawVec(nil, V(5, 5, 0), 0.5, V(0, -1, 0), 10, 1)", 1},
        {"SphereCastRawVec(nil, V(0, 5, 0), 0.5, V(0, -1, 0), 10, 1, true)", 10},
        {"CheckSphere(nil, V(0, 0, 0), 1, 1, 0)", 1},
        {"CheckSphere(nil, V(9, 0, 0), 1, 1, 0)", 1},
        {"OverlapSpherePenetration(nil, nil, V(9, 0, 0), V(0, 0, 1), 1, 1, 0)", 2},
        {"Raycast(nil, V(0, 5, 0), V(0, -1, 0), 10, 0, true)", 1},
    };
    // select('#', ...) counts every returned value, including nils at the end, which a table's
    // length would not do reliably.
    for (const Case& c : cases)
        EXPECT_EQ(Number(std::string("select('#', KTUtilityForLua.") + c.call + ")"), c.count) << c.call;
    // The ray starts at y = 5 and meets the top face at y = 1, so the distance is 4.
    EXPECT_EQ(Number("select(2, KTUtilityForLua.Raycast(nil, V(0, 5, 0), V(0, -1, 0), 10, 1))"), 4.0);
    // After hit, distance and the three parts of the normal come x, y and z of the point, which
    // makes its y the seventh value. Starting at x = 0.25 keeps the point's x apart from its z.
    EXPECT_EQ(Number("select(7, KTUtilityForLua.RaycastRawVec(nil, V(0.25, 5, 0), V(0, -1, 0), 10, 1))"),
              1.0);
}

TEST_F(PhysicsQueries, TheReferenceObjectsSpaceHoldsForPointsAndDirections)
{
    // At (10, 0, 0), scaled by 2 and turned 90 degrees about y: the local
    // point (1, 5, 0) is the world point (10, 10, -2).
    Ostrel::SceneObject* reference = Ostrel::SceneObject::Create("Reference");
    // Traced for the local point (1, 5, 0): scaling gives (2, 10, 0), the turn gives (0, 10, -2),
    // and the position moves it to (10, 10, -2).
    reference->GetTransform()->SetPosition({10, 0, 0});
    reference->GetTransform()->SetLocalScale({2, 2, 2});
    reference->GetTransform()->SetLocalRotation(Ostrel::Quaternion::Euler(0, 90, 0));
    SetGlobal("reference", reference);
    // The box stands right below that world point with its top at y = 1.
    MakeBox({10, 0.5f, -2});
    // The distance stays in world units, 10 - 1 = 9, while the point comes back in the reference's
    // space, where the world height 1 is 0.5 after dividing by the scale of 2.
    ASSERT_EQ(Run(R"lua(
        local hit, distance, normal, point, layer = KTUtilityForLua.Raycast(reference, V(1, 5, 0), V(0, -1, 0), 20, 1)
        assert(hit and layer == 0, "hit")
        assert(distance == 9, "distance " .. distance)
        assert(math.abs(point.x - 1) < 1e-5 and math.abs(point.y - 0.5) < 1e-5 and math.abs(point.z) < 1e-5,
               "point " .. point.x .. " " .. point.y .. " " .. point.z)
        assert(math.abs(normal.y - 1) < 1e-5, "normal")
    )lua"),
              "ok");
    // The global still holds the destroyed object. That must be an error and not be treated like
    // nil, which the other tests pass to work in world space.
    Ostrel::Object::DestroyImmediate(reference);
    EXPECT_THAT(Run("KTUtilityForLua.Raycast(reference, V(1, 5, 0), V(0, -1, 0), 20, 1)"),
                HasSubstr("reference object is null or destroyed"));
}

TEST_F(PhysicsQueries, PenetrationConsidersTenOverlapsAndNeverPushesAOutOfItself)
{
    Ostrel::BoxCollider* a = MakeBox({0, 0, 0});
    SetGlobal("a", a);
    // Nine more in the buffer: four mirrored pairs that cancel and one that
    // overlaps the sphere but not A.
    for (const Vector3& offset :
         {Vector3(0.8f, 0, 0), Vector3(0, 0, 0.7f), Vector3(0, 0.9f, 0), Vector3(0.6f, 0, 0)})
    {
        // Each box is answered by its mirror image. The one at x = 0.8 overlaps A by 0.2 and
        // pushes it towards -x, and the one at -0.8 pushes it back by the same amount.
        MakeBox(offset);
        MakeBox(-offset);
    }
    // This box spans y from 2 to 3, inside the sphere of radius 3 but clear of A, whose top is at
    // 0.5. With A and the eight mirrored boxes it fills the ten entries.
    MakeBox({0, 2.5f, 0});
    // Five past the buffer's ten, which would push A along -x.
    for (int i = 0; i < 5; ++i)
        MakeBox({0.8f, 0, 0});
    // The pushes sum to zero, and the direction must then be a zero vector, not the result of
    // dividing by a zero length. The mask -1 has every bit set and so takes in all layers.
    ASSERT_EQ(Run(R"lua(
        local d, m = KTUtilityForLua.OverlapSpherePenetration(nil, a, V(0, 0, 0), V(0, 0, 1), 3, -1, 0)
        assert(m == 0, "length " .. m)
        assert(d.x == 0 and d.y == 0 and d.z == 0, "direction")
    )lua"),
              "ok");
    // A missing collider A is an error only when something overlaps; the count test above passes
    // nil for it at an empty spot and gets its two results.
    EXPECT_THAT(Run("KTUtilityForLua.OverlapSpherePenetration(nil, nil, V(0, 0, 0), V(0, 0, 1), 3, -1, 0)"),
                AllOf(HasSubstr("collider A is null"), HasSubstr("stack traceback")));
}

TEST_F(PhysicsQueries, APushOutIsAUnitDirectionAndTheSummedLength)
{
    SetGlobal("a", MakeBox({0, 0, 0}));
    // Unit boxes 0.8 apart overlap by 0.2, and the next one, 0.7 away, overlaps by 0.3. Both lie
    // on the positive side, so A is pushed towards -x and -y.
    MakeBox({0.8f, 0, 0});
    MakeBox({0, 0.7f, 0});
    // The two pushes add up as vectors: the length is the root of 0.04 + 0.09, about 0.361, and
    // the direction is about (-0.555, -0.832, 0).
    ASSERT_EQ(Run(R"lua(
        local d, m = KTUtilityForLua.OverlapSpherePenetration(nil, a, V(0, 0, 0), V(0, 0, 1), 2, -1, 0)
        local expected = math.sqrt(0.2 * 0.2 + 0.3 * 0.3)
        assert(math.abs(m - expected) < 1e-5, "length " .. m)
        assert(math.abs(d.x + 0.2 / expected) < 1e-5 and math.abs(d.y + 0.3 / expected) < 1e-5, "direction")
    )lua"),
              "ok");
}

TEST_F(PhysicsQueries, PolygonEdgesOfGreatestXAndZCountAsInside)
{
    // The square is a global so that the check after the failing call can use it again.
    ASSERT_EQ(Run("square = { V(0, 0, 0), V(1, 0, 0), V(1, 0, 1), V(0, 0, 1) }"), "ok");
    struct Case
    {
        const char* point;
        bool inside;
    };
    // Only x and z matter, as the point at height 9 shows. Edges at x = 1 and z = 1 are inside and
    // those at x = 0 and z = 0 are not, so a point on the border between two neighbouring squares
    // belongs to just one of them.
    const Case cases[] = {{"V(0.5, 0, 0.5)", true}, {"V(0.5, 9, 1)", true},  {"V(1, 0, 0.5)", true},
                          {"V(0.5, 0, 0)", false},  {"V(0, 0, 0.5)", false}, {"V(2, 0, 0.5)", false}};
    for (const Case& c : cases)
    {
        Eval(std::string("KTUtilityForLua.IsInsidePolygon(") + c.point + ", square)");
        EXPECT_EQ(LuaDLL::lua_toboolean(L, -1), c.inside) << c.point;
        LuaDLL::lua_pop(L, 1);
    }
    // Two corners enclose nothing, so the answer is false and not an error, although the point
    // lies on the line between them.
    EXPECT_EQ(Run("assert(not KTUtilityForLua.IsInsidePolygon(V(0.5, 0, 0.5), { V(0, 0, 0), V(1, 0, 1) }))"),
              "ok");
    EXPECT_THAT(Run("KTUtilityForLua.IsInsidePolygon(V(0.5, 0, 0.5), { V(0, 0, 0), 7, V(1, 0, 1) })"),
                HasSubstr("bad argument"));
    // A good call straight after the failed one shows that the points read before the bad entry do
    // not disturb the next test.
    EXPECT_EQ(Run("assert(KTUtilityForLua.IsInsidePolygon(V(0.5, 0, 0.5), square))"), "ok");
}

TEST_F(PhysicsQueries, ArgumentsAreCheckedBeforeAnyQuery)
{
    // The box stands in the path of the ray, so the first call would have something to hit if it
    // got as far as the query.
    MakeBox({0, 0.5f, 0});
    // The reference object counts as argument 1, which makes the maximum distance argument 4.
    EXPECT_THAT(Run("KTUtilityForLua.Raycast(nil, V(0, 5, 0), V(0, -1, 0), 'far', 1)"),
                HasSubstr("bad argument #4"));
    EXPECT_THAT(Run("KTUtilityForLua.SphereCast(nil, V(0, 5, 0), nil, V(0, -1, 0), 10, 1)"),
                HasSubstr("bad argument #3"));
    EXPECT_THAT(Run("KTUtilityForLua.CheckSphere(nil, 5, 1, 1, 0)"), HasSubstr("bad argument #2"));
}

TEST_F(PhysicsQueries, RayCastByVecNeedsFourArgumentsAndReturnsNothingOnAMiss)
{
    Ostrel::BoxCollider* box = MakeBox({0, 0.5f, 0});
    SetGlobal("box", box);
    EXPECT_THAT(Run("Phys.RayCastByVec(V(0, 5, 0), V(0, -1, 0), 10)"),
                AllOf(HasSubstr("RayCastByVec must be >= 4 params"), HasSubstr("stack traceback")));
    // A miss returns no values at all here, unlike KTUtilityForLua.Raycast, which returns one.
    EXPECT_EQ(Number("select('#', Phys.RayCastByVec(V(5, 5, 0), V(0, -1, 0), 10, 1))"), 0);
    // Only the number of arguments is checked first: four nils pass that check and end like a
    // miss.
    EXPECT_EQ(Number("select('#', Phys.RayCastByVec(nil, nil, nil, nil))"), 0);
    // The collider in the hit compares equal to the global box, so scripts can recognise an object
    // they already hold.
    EXPECT_EQ(Run(R"lua(
        local ok, hit = Phys.RayCastByVec(V(0, 5, 0), V(0, -1, 0), 10, 1)
        assert(ok and hit.distance == 4 and hit.collider == box, "hit")
        assert(hit.point.y == 1 and hit.normal.y == 1 and hit.barycentricCoordinate.x == 0, "fields")
    )lua"),
              "ok");
}

TEST_F(PhysicsQueries, TheMasksAreFieldsOfKTUtility)
{
    EXPECT_EQ(Run("KTUtility.set_SupportPlaneRaycastMask(5)"), "ok");
    // Reading the C++ variable directly shows that the setter wrote to it; the getter alone could
    // be returning a separate copy.
    EXPECT_EQ(KTUtility::SupportPlaneRaycastMask, 5);
    EXPECT_EQ(Number("KTUtility.get_SupportPlaneRaycastMask()"), 5);
    // The mask is static and outlives the test, so it is put back to 0 for the tests that follow.
    KTUtility::SupportPlaneRaycastMask = 0;
    EXPECT_EQ(Run("assert(KTUtilityForLua.get_versionFlag_MovemapCast_SortBugFixed() == true)"), "ok");
    // From 10 to 350 is 340 degrees forwards, but the shorter way round is 20 degrees backwards,
    // hence -20.
    EXPECT_EQ(Number("KTUtilityForLua.DeltaAngle(10, 350)"), -20);
}

} // namespace
