// The physics stand-in's queries against worked values: ray, sphere-cast,
// overlap and penetration results on boxes and meshes, on scaled and
// rotated transforms, and the rules every query shares (inside starts,
// invalid arguments, masks, triggers, moved and destroyed colliders).
#include "EngineFixture.h"

#include "platform/engine/Assets.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// The tests place box and mesh colliders through the two fixture helpers, run a query and compare
// the result with values worked out by hand or recorded to the last bit. The usual path is
// collider, query, then RaycastHit, which carries the collider, point, normal and distance, and
// for meshes the triangle and barycentric weights. Queries read the colliders that exist at the
// moment of the call, so extra boxes are destroyed or placed out of reach where they would disturb
// a later check. The trigger switch is shared by the engine and returns to true on a reset.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class PhysicsTest : public EngineFixture
{
protected:
    // A unit box (the default) at the position.
    static BoxCollider* MakeBox(const char* name, const Vector3& position, int layer = 0)
    {
        SceneObject* object = SceneObject::Create(name);
        object->GetTransform()->SetPosition(position);
        object->SetLayer(layer);
        // The default box reaches half a unit from its centre on each axis. A box at z = 2
        // therefore has its near face at 1.5, the number behind many of the distances below.
        return object->AddComponent<BoxCollider>();
    }

    // The square from (0, 0, 0) to (1, 0, 1) facing up, as two triangles.
    static MeshCollider* MakeFloorQuad(const char* name)
    {
        Mesh* mesh = Mesh::Create("quad");
        mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
        // The corner order decides which side is the front. For the first triangle the edges (0,
        // 0, 1) and (1, 0, 1) have the cross product (0, 1, 0), so it faces up; reversing the
        // order would make rays from above miss.
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        MeshCollider* collider = SceneObject::Create(name)->AddComponent<MeshCollider>();
        collider->SetSharedMesh(mesh);
        return collider;
    }
};

TEST_F(PhysicsTest, RayOntoABoxTopNearItsCornerIsExact)
{
    BoxCollider* box = MakeBox("Floor", {0, 0.5f, 0});
    RaycastHit hit;
    // The ray comes down 0.01 inside the edges at 0.5. The box spans y from 0 to 1, so the ray
    // travels 5 - 1 = 4, and its x and z must come back without rounding.
    ASSERT_TRUE(Physics::Raycast({0.49f, 5, 0.49f}, {0, -1, 0}, hit, 10));
    EXPECT_EQ(hit.point.x, 0.49f);
    EXPECT_EQ(hit.point.y, 1.0f);
    EXPECT_EQ(hit.point.z, 0.49f);
    EXPECT_EQ(hit.normal.x, 0.0f);
    EXPECT_EQ(hit.normal.y, 1.0f);
    EXPECT_EQ(hit.normal.z, 0.0f);
    EXPECT_EQ(hit.distance, 4.0f);
    EXPECT_EQ(hit.GetCollider(), box);
    EXPECT_EQ(hit.GetTransform(), box->GetTransform());
    // A box has no triangles, and -1 says so.
    EXPECT_EQ(hit.triangleIndex, -1);
}

TEST_F(PhysicsTest, RayFromInsideABoxMissesItAndHitsTheNextOne)
{
    MakeBox("Inside", {0, 0, 0});
    BoxCollider* next = MakeBox("Next", {0, 0, 3});
    RaycastHit hit;
    // Starting at the centre of the first box, the ray crosses its wall at 0.5 without a hit and
    // reports the second box's near face at 3 - 0.5 = 2.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.GetCollider(), next);
    EXPECT_EQ(hit.distance, 2.5f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
}

TEST_F(PhysicsTest, InvalidArgumentsHitNothing)
{
    MakeBox("Box", {0, 0, 5});
    struct Case
    {
        Vector3 direction;
        float distance;
        float radius;
    };
    // The box at z = 5 lies within reach of a proper query, so a miss comes from the bad argument.
    // The rows cover a zero, NaN and infinite direction, a negative and NaN distance, and a
    // negative and NaN radius.
    const Case cases[] = {
        {{0, 0, 0}, 10, 0.5f},   {{kNaN, 0, 1}, 10, 0.5f}, {{0, 0, kInf}, 10, 0.5f}, {{0, 0, 1}, -1, 0.5f},
        {{0, 0, 1}, kNaN, 0.5f}, {{0, 0, 1}, 10, -0.5f},   {{0, 0, 1}, 10, kNaN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.distance << " " << c.radius);
        RaycastHit hit;
        // The comparison is false for NaN as well as for -0.5, so both bad radii take the branch
        // below. A plain ray has no radius and would rightly hit in those rows, so a sphere check
        // at the box's centre replaces it.
        const bool validRadius = c.radius >= 0.0f;
        if (validRadius)
        {
            EXPECT_FALSE(Physics::Raycast({0, 0, 0}, c.direction, hit, c.distance));
        }
        else
        {
            EXPECT_FALSE(Physics::CheckSphere({0, 0, 5}, c.radius));
        }
        EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, c.radius, c.direction, hit, c.distance));
    }
}

TEST_F(PhysicsTest, TheRayFormReachesEverywhereButTheIgnoreRaycastLayer)
{
    MakeBox("Ignored", {0, 0, 2}, Physics::kIgnoreRaycastLayer);
    BoxCollider* far = MakeBox("Far", {0, 0, 1e6f});
    RaycastHit hit;
    // The direction has length 7 and still works, so it need not be normalised. With no distance
    // given the ray reaches a box a million units away, and the nearer box at z = 2 is passed over
    // because of its layer.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 7}), hit));
    EXPECT_EQ(hit.GetCollider(), far);
    // Naming the layer in the mask brings its box back: the layer is left out by the default mask,
    // not barred from queries.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, 1 << Physics::kIgnoreRaycastLayer));
}

TEST_F(PhysicsTest, MasksEnabledFlagsAndActiveObjectsChooseTheColliders)
{
    BoxCollider* box = MakeBox("Box", {0, 0, 2}, 9);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, ~(1 << 9)));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, 1 << 9));
    // The near face is at 1.5, so a reach of 1.4 falls just short although the mask fits.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 1.4f, 1 << 9));
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // Enabled again first, so that the next miss is due to the inactive object alone.
    box->SetEnabled(true);
    box->GetSceneObject()->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 2}, 0.1f));
}

TEST_F(PhysicsTest, TriggersTakePartByTheQueryModeOrTheGlobalSwitch)
{
    MakeBox("Trigger", {0, 0, 2})->SetIsTrigger(true);
    struct Case
    {
        bool global;
        int mode;
        bool hits;
    };
    // Mode 0 follows the global switch, 1 leaves triggers out and 2 takes them in whatever the
    // switch says. The out-of-range values 7 and -3 act like 0: each gives the value of the switch
    // in its row.
    const Case cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false},  {false, 1, false},
                          {true, 2, true}, {false, 2, true},  {false, 7, false}, {true, -3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.global << " " << c.mode);
        Physics::SetQueriesHitTriggers(c.global);
        const auto mode = static_cast<QueryTriggerInteraction>(c.mode);
        RaycastHit hit;
        EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, Physics::kAllLayers, mode), c.hits);
        EXPECT_EQ(Physics::CheckSphere({0, 0, 2}, 0.1f, Physics::kAllLayers, mode), c.hits);
        // The cast starts 3.5 in front of the box with a radius of 0.2, so the sphere is clear of
        // it at the start and touches after 3.3, well within 10.
        EXPECT_EQ(Physics::SphereCast({0, 0, -2}, 0.2f, {0, 0, 1}, hit, 10, Physics::kAllLayers, mode),
                  c.hits);
    }
}

TEST_F(PhysicsTest, TheGlobalTriggerSwitchIsBackOnAfterAReset)
{
    Physics::SetQueriesHitTriggers(false);
    // The switch is not tied to an object, so the reset has to restore it explicitly or one test's
    // setting would reach the next.
    Engine::Instance().Reset();
    EXPECT_TRUE(Physics::QueriesHitTriggers());
}

TEST_F(PhysicsTest, QueriesSeeACollidersCurrentPlacement)
{
    BoxCollider* box = MakeBox("Box", {0, 0, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.distance, 1.5f);
    // No update step stands between the move and the query: the new near face at 6 - 0.5 = 5.5
    // counts at once. The same holds for the size below, where a depth of 3 puts the face at 6 -
    // 1.5 = 4.5.
    box->GetTransform()->SetPosition({0, 0, 6});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.distance, 5.5f);
    box->SetSize({1, 1, 3});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.distance, 4.5f);
    Object::DestroyImmediate(box->GetSceneObject());
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(PhysicsTest, ABoxFollowsItsTransformsScaleAndRotation)
{
    // Scaled by 2 and turned 90 degrees about y: the box's local x (size 2,
    // centre 0.5 along it) becomes world -z, 4 long, centred at z = -1.
    BoxCollider* box = MakeBox("Turned", {0, 0, 0});
    box->GetTransform()->SetLocalScale({2, 2, 2});
    box->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    box->SetSize({2, 1, 1});
    box->SetCenter({0.5f, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit));
    // The box runs from z = -3 to z = 1, which is two either side of its centre at -1. Its local
    // z, 1 wide and scaled by 2, lies along world x, so the side ray meets it at x = 1.
    EXPECT_NEAR(hit.point.z, -3.0f, 1e-5f);
    EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
    ASSERT_TRUE(Physics::Raycast({10, 0, -1}, {-1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-5f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit));
}

TEST_F(PhysicsTest, NestedTurnedAndScaledBoxesGiveTheirExactHits)
{
    // Three boxes in a chain (Top, Mid below it, Low below Mid) and one on a
    // root, each turned, scaled and off its centre, hit by rays aimed at each
    // box's centre from four places; the boxes hide one another in places.
    // The values are those of the full transform, to the last bit.
    SceneObject* top = SceneObject::Create("Top");
    top->GetTransform()->SetPosition({1, 2, 3});
    top->GetTransform()->SetLocalRotation(Quaternion::Euler(10, 20, 30));
    top->GetTransform()->SetLocalScale({2, 1, 0.5f});
    SceneObject* mid = SceneObject::Create("Mid");
    mid->GetTransform()->SetParent(top->GetTransform(), false);
    mid->GetTransform()->SetLocalPosition({0.5f, -1, 2});
    mid->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 45, 0));
    mid->GetTransform()->SetLocalScale({1, 2, 1});
    SceneObject* low = SceneObject::Create("Low");
    low->GetTransform()->SetParent(mid->GetTransform(), false);
    low->GetTransform()->SetLocalPosition({-3, 0.25f, 1});
    low->GetTransform()->SetLocalRotation(Quaternion::Euler(-30, 0, 60));
    low->GetTransform()->SetLocalScale({0.5f, 3, 1.5f});
    SceneObject* root = SceneObject::Create("Root");
    root->GetTransform()->SetPosition({-4, 1, 7});
    root->GetTransform()->SetLocalRotation(Quaternion::Euler(5, -70, 15));
    root->GetTransform()->SetLocalScale({1.5f, 0.75f, 2});
    // The centre lies off the object's origin, so it passes through the rotation and scale of the
    // whole parent chain; a mistake in their order would move the box.
    const Vector3 center(0.25f, 0, -0.5f);
    for (SceneObject* object : {top, mid, low, root})
    {
        BoxCollider* box = object->AddComponent<BoxCollider>();
        box->SetSize({1, 2, 3});
        box->SetCenter(center);
    }
    struct Case
    {
        // The object whose box centre the ray aims at. The box actually met may be another one in
        // front of it, and its name is in hits.
        const char* aim;
        Vector3 origin;
        const char* hits;
        Vector3 point;
        Vector3 normal;
        float distance;
    };
    // Hexadecimal literals give the floats bit by bit, with no decimal rounding. The four origins
    // repeat for each aim: 0x1.4p+4 is 1.25 * 16 = 20, so the first is (20, 5, -10), followed by
    // (-15, 30, 12), (0, -25, 0) and (7, 7, 40).
    const Case cases[] = {
        {"Top",
         {0x1.4p+4, 0x1.4p+2, -0x1.4p+3},
         "Top",
         {0x1.23e41p+1, 0x1.369918p+1, 0x1.02c608p+1},
         {0x1.afde5ap-1, 0x1.f838b8p-2, -0x1.b7858cp-3},
         0x1.5911acp+4},
        {"Top",
         {-0x1.ep+3, 0x1.ep+4, 0x1.8p+3},
         "Top",
         {0x1.b2452p-1, 0x1.8f4fap+1, 0x1.7874a8p+1},
         {-0x1.ac7434p-2, 0x1.b4ab3p-1, 0x1.3fd2p-2},
         0x1.03f152p+5},
        {"Top",
         {0x0p+0, -0x1.9p+4, 0x0p+0},
         "Low",
         {0x1.383dfap+0, -0x1.d60ap-4, 0x1.36a366p+1},
         {0x1.b66c8cp-2, -0x1.cc3fe4p-1, -0x1.7c5a66p-4},
         0x1.90874cp+4},
        {"Top",
         {0x1.cp+2, 0x1.cp+2, 0x1.4p+5},
         "Mid",
         {0x1.c35248p+0, 0x1.525eb8p+1, 0x1.5ddep+2},
         {-0x1.ac7434p-2, 0x1.b4ab3p-1, 0x1.3fd2p-2},
         0x1.199728p+5},
        {"Mid",
         {0x1.4p+4, 0x1.4p+2, -0x1.4p+3},
         "Low",
         {0x1.07bbecp+2, 0x1.bb216cp+0, 0x1.cf0f1p+0},
         {0x1.c97896p-1, 0x1.5904e6p-5, -0x1.c9d15p-2},
         0x1.40e962p+4},
        {"Mid",
         {-0x1.ep+3, 0x1.ep+4, 0x1.8p+3},
         "Mid",
         {0x1.35cb4p+0, 0x1.80a19p+1, 0x1.de9b9p+1},
         {-0x1.ac7434p-2, 0x1.b4ab3p-1, 0x1.3fd2p-2},
         0x1.046e02p+5},
        {"Mid",
         {0x0p+0, -0x1.9p+4, 0x0p+0},
         "Mid",
         {0x1.0c3742p+1, -0x1.4fb4p-5, 0x1.87abc2p+1},
         {-0x1.7925d6p-1, -0x1.0a258ep-1, 0x1.bb0854p-2},
         0x1.93ba92p+4},
        {"Mid",
         {0x1.cp+2, 0x1.cp+2, 0x1.4p+5},
         "Mid",
         {0x1.4a5eb4p+1, 0x1.c66d6p+0, 0x1.8464bp+2},
         {-0x1.7925d6p-1, -0x1.0a258ep-1, 0x1.bb0854p-2},
         0x1.14ea8p+5},
        {"Low",
         {0x1.4p+4, 0x1.4p+2, -0x1.4p+3},
         "Mid",
         {0x1.ba9ccp+1, 0x1.85004p-2, 0x1.420bp+1},
         {0x1.7925d6p-1, 0x1.0a258ep-1, -0x1.bb0854p-2},
         0x1.54070ap+4},
        {"Low",
         {-0x1.ep+3, 0x1.ep+4, 0x1.8p+3},
         "Root",
         {-0x1.660cap+0, 0x1.f7b92p+0, 0x1.73e886p+2},
         {-0x1.574e8ep-3, 0x1.ecac0ep-1, -0x1.b7204ep-3},
         0x1.fc43aap+4},
        {"Low",
         {0x0p+0, -0x1.9p+4, 0x0p+0},
         "Low",
         {-0x1.1afbe2p-3, -0x1.0aed6p+0, 0x1.498774p+2},
         {0x1.b66c8cp-2, -0x1.cc3fe4p-1, -0x1.7c5a66p-4},
         0x1.88137ep+4},
        {"Low",
         {0x1.cp+2, 0x1.cp+2, 0x1.4p+5},
         "Low",
         {0x1.00706p-2, -0x1.a92e8p-3, 0x1.c918bp+2},
         {-0x1.b66c8cp-2, 0x1.cc3fe4p-1, 0x1.7c5a66p-4},
         0x1.1279fap+5},
        {"Root",
         {0x1.4p+4, 0x1.4p+2, -0x1.4p+3},
         "Top",
         {0x1.55a17p+1, 0x1.0f17f6p+1, 0x1.6ba16p+1},
         {0x1.afde5ap-1, 0x1.f838b8p-2, -0x1.b7858cp-3},
         0x1.5c2ea6p+4},
        {"Root",
         {-0x1.ep+3, 0x1.ep+4, 0x1.8p+3},
         "Root",
         {-0x1.a1aecp+1, 0x1.effecp+0, 0x1.c88732p+2},
         {-0x1.574e8ep-3, 0x1.ecac0ep-1, -0x1.b7204ep-3},
         0x1.ece102p+4},
        {"Root",
         {0x0p+0, -0x1.9p+4, 0x0p+0},
         "Low",
         {-0x1.4745d2p+1, -0x1.25243p+1, 0x1.84b3bcp+2},
         {0x1.b66c8cp-2, -0x1.cc3fe4p-1, -0x1.7c5a66p-4},
         0x1.7a5868p+4},
        {"Root",
         {0x1.cp+2, 0x1.cp+2, 0x1.4p+5},
         "Root",
         {-0x1.5de108p+1, 0x1.4f2bc8p+0, 0x1.edb3dp+2},
         {0x1.3c96c4p-2, 0x1.0805bp-2, 0x1.d4addp-1},
         0x1.119584p+5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.aim << " from " << c.origin.x << " " << c.origin.y << " " << c.origin.z);
        // TransformPoint carries the local centre into the world, so the ray is aimed at the
        // middle of the box and not at the object's position.
        const Vector3 target = SceneObject::Find(c.aim)->GetTransform()->TransformPoint(center);
        RaycastHit hit;
        // The direction is the whole way to the target, not a unit vector, yet the distance comes
        // back in world units. In the first row it is about 21.57, the length from (20, 5, -10) to
        // the point hit.
        ASSERT_TRUE(Physics::Raycast(c.origin, target - c.origin, hit));
        EXPECT_EQ(hit.GetCollider()->GetSceneObject()->Name(), c.hits);
        // Vector3's == is approximate: each part is compared exactly.
        const float got[] = {hit.point.x,  hit.point.y,  hit.point.z, hit.normal.x,
                             hit.normal.y, hit.normal.z, hit.distance};
        const float want[] = {c.point.x,  c.point.y,  c.point.z, c.normal.x,
                              c.normal.y, c.normal.z, c.distance};
        // Parts 0 to 2 are the point, 3 to 5 the normal and 6 the distance, so a failure names the
        // value that is off.
        for (std::size_t i = 0; i < std::size(got); ++i)
            EXPECT_EQ(got[i], want[i]) << "part " << i;
    }
}

TEST_F(PhysicsTest, FarBoxesAreHitByRaysAimedAtTheirCentres)
{
    // Boxes some kilometres away, off the axes: the rounding of the squared
    // distances is far larger than a box there, and must not hide it.
    const Vector3 centers[] = {{5774, 5774, 5774},     {-7683, 3293, 5488},      {8018, 16036, 24054},
                               {-66667, 33333, 66667}, {267261, 534523, 801784}, {230769, -307692, 923077}};
    for (const Vector3& center : centers)
    {
        SCOPED_TRACE(testing::Message() << center.x << " " << center.y << " " << center.z);
        BoxCollider* box = MakeBox("Far", center);
        RaycastHit hit;
        // The last centre is about 1,000,000 away, so its squared distance is near 1e12, where
        // neighbouring floats lie 65536 apart. The squared half diagonal of a unit box is 0.75 and
        // would vanish in such a difference.
        ASSERT_TRUE(Physics::Raycast(Vector3::Zero(), center, hit));
        EXPECT_EQ(hit.GetCollider(), box);
        const Vector3 offset = hit.point - center;
        // The allowance grows with the distance, as float rounding does: about 0.01 for the first
        // centre and 1 for the last, on top of the half size of the box.
        const float spread = center.Magnitude() * 1e-6f;
        for (const float part : {offset.x, offset.y, offset.z})
            EXPECT_LE(std::fabs(part), 0.5f + spread);
        // The second ray starts twice as far out and comes back, so the box is met from its other
        // side and with a start that is itself far from the origin.
        ASSERT_TRUE(Physics::Raycast(center * 2.0f, -center, hit));
        EXPECT_EQ(hit.GetCollider(), box);
        // Removed before the next round, so that a ray can meet just the box it is aimed at.
        Object::DestroyImmediate(box->GetSceneObject());
    }
}

TEST_F(PhysicsTest, AMeshIsHitFromItsFrontWithTriangleAndBarycentricCoordinate)
{
    MeshCollider* quad = MakeFloorQuad("Quad");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.75f, 2, 0.25f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.GetCollider(), quad);
    // The quad is split along x = z. The point (0.75, 0.25) lies on the x side, which belongs to
    // the second triangle, and the later ray at (0.25, 0.75) lands on the first.
    EXPECT_EQ(hit.triangleIndex, 1);
    EXPECT_EQ(hit.point, Vector3(0.75f, 0, 0.25f));
    EXPECT_EQ(hit.normal, Vector3(0, 1, 0));
    EXPECT_EQ(hit.distance, 2.0f);
    // Corners 0 (0, 0), 2 (1, 1), 3 (1, 0) of the second triangle.
    EXPECT_EQ(hit.barycentricCoordinate, Vector3(0.25f, 0.25f, 0.5f));
    // The weights follow the order of the triangle's corners. Here 0.25 * (1, 0, 1) + 0.5 * (1, 0,
    // 0) gives (0.75, 0, 0.25), the point that was hit.
    const Vector3 weights = hit.barycentricCoordinate;
    EXPECT_EQ(Vector3(0, 0, 0) * weights.x + Vector3(1, 0, 1) * weights.y + Vector3(1, 0, 0) * weights.z,
              hit.point);
    ASSERT_TRUE(Physics::Raycast({0.25f, 2, 0.75f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.triangleIndex, 0);
    // Coming from below, the ray meets the back of the triangle and passes through.
    EXPECT_FALSE(Physics::Raycast({0.25f, -2, 0.75f}, {0, 1, 0}, hit));

    quad->GetTransform()->SetLocalScale({2, 1, 2});
    // Undoing the scale of 2 turns x = 1.5, z = 1.9 into 0.75 and 0.95. There z is the larger, so
    // the first triangle is hit, outside the area the quad covered before scaling.
    ASSERT_TRUE(Physics::Raycast({1.5f, 2, 1.9f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.triangleIndex, 0);
    quad->SetSharedMesh(nullptr);
    EXPECT_FALSE(Physics::Raycast({0.5f, 2, 0.5f}, {0, -1, 0}, hit));
}

TEST_F(PhysicsTest, ASphereCastTouchesFacesEdgesAndMeshes)
{
    BoxCollider* box = MakeBox("Box", {0, 0, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.GetCollider(), box);
    // The distance is how far the sphere's centre travels: the face is at 4.5 and the sphere
    // touches it half a unit earlier, at 4.
    EXPECT_EQ(hit.distance, 4.0f);
    EXPECT_EQ(hit.point, Vector3(0, 0, 4.5f));
    EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
    // Past the edge at x = 0.5, y = 0.5 by 0.3 on the diagonal: the sphere
    // meets the near corner first, once the centre is 0.4 in front of it.
    const float side = 0.3f / std::sqrt(2.0f);
    ASSERT_TRUE(Physics::SphereCast({0.5f + side, 0.5f + side, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.point, Vector3(0.5f, 0.5f, 4.5f));
    // The centre line passes the edge at 0.3, so with radius 0.5 the remaining gap along z is
    // sqrt(0.25 - 0.09) = 0.4 and the centre stops at 4.5 - 0.4 = 4.1.
    EXPECT_NEAR(hit.distance, 4.1f, 1e-5f);
    // At an edge the normal points from the contact to the sphere's centre, not along a face.
    // Dividing the offset by the radius 0.5 makes it a unit vector, about (0.42, 0.42, -0.8).
    EXPECT_EQ(hit.normal, Vector3(side, side, -0.4f) / 0.5f);
    // An offset of 0.36 on both axes is about 0.509 on the diagonal, just over the radius, so the
    // sphere slips past the corner although it lies inside the corner's bounding square.
    EXPECT_FALSE(Physics::SphereCast({0.5f + 0.36f, 0.5f + 0.36f, 0}, 0.5f, {0, 0, 1}, hit));

    Object::DestroyImmediate(box->GetSceneObject());
    MakeFloorQuad("Quad");
    ASSERT_TRUE(Physics::SphereCast({0.75f, 3, 0.25f}, 0.5f, {0, -1, 0}, hit));
    EXPECT_EQ(hit.distance, 2.5f);
    EXPECT_EQ(hit.point, Vector3(0.75f, 0, 0.25f));
    EXPECT_EQ(hit.normal, Vector3(0, 1, 0));
    EXPECT_EQ(hit.triangleIndex, 1);
    EXPECT_EQ(hit.barycentricCoordinate, Vector3(0.25f, 0.25f, 0.5f));
}

TEST_F(PhysicsTest, ASphereCastSkipsWhatItTouchesAtItsStart)
{
    // Its near face is at 0.3, within the radius of 0.5, so the sphere touches it before moving.
    // The cast ignores it and stops at the next box after 3.5 - 0.5 = 3.
    MakeBox("Start", {0, 0, 0.8f});
    BoxCollider* next = MakeBox("Next", {0, 0, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.GetCollider(), next);
    EXPECT_EQ(hit.distance, 3.0f);
}

TEST_F(PhysicsTest, OverlapsFillTheCallersBufferUpToItsSize)
{
    for (int i = 0; i < 15; ++i)
        MakeBox("Box", {static_cast<float>(i) * 0.1f, 0, 0});
    MakeBox("Away", {0, 10, 0});
    Collider* results[10] = {};
    // The fifteen boxes sit at x = 0 to 1.4, and even the last begins at 0.9, inside the radius of
    // 1. All fifteen qualify, but the count stops at the buffer size; the result does not tell
    // that more were found.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 1, results, 10), 10);
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 10, 0}, 0.5f, results, 10), 1);
    // A new query fills the buffer from its start, over the results of the one before. Just the
    // returned number of entries belongs to it.
    EXPECT_EQ(results[0]->Name(), "Away");
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 5, 0}, 1, results, 10), 0);
    // Touching counts as overlapping: the box ends at y = 10.5 and the sphere's lowest point is
    // exactly there. Raised by 0.01, it no longer touches.
    EXPECT_TRUE(Physics::CheckSphere({0, 11, 0}, 0.5f));
    EXPECT_FALSE(Physics::CheckSphere({0, 11.01f, 0}, 0.5f));
}

TEST_F(PhysicsTest, BoxesPenetrateAlongTheirShallowestAxis)
{
    // Both colliders stay at the origin throughout. The positions and rotations handed to
    // ComputePenetration are used in place of the transforms' own.
    BoxCollider* a = MakeBox("A", {0, 0, 0});
    BoxCollider* b = MakeBox("B", {0, 0, 0});
    struct Case
    {
        Vector3 positionB;
        Quaternion rotationB;
        bool penetrates;
        Vector3 direction;
        float distance;
    };
    // The direction is the way A must move to get free, so B on the right gives -x. In the first
    // row the depth is 0.5 + 0.5 - 0.8 = 0.2. In the second, y overlaps by 0.25 and z by 0.9, and
    // the smaller one is chosen. The third leaves a gap of 0.01.
    const Case cases[] = {
        {{0.8f, 0, 0}, Quaternion::Identity(), true, {-1, 0, 0}, 0.2f},
        {{0, -0.75f, 0.1f}, Quaternion::Identity(), true, {0, 1, 0}, 0.25f},
        {{1.01f, 0, 0}, Quaternion::Identity(), false, {}, 0},
        // Turned 45 degrees: its corner reaches sqrt(0.5) from its centre.
        {{1.2f, 0, 0}, Quaternion::Euler(0, 45, 0), true, {-1, 0, 0}, 0.5f + std::sqrt(0.5f) - 1.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.positionB);
        Vector3 direction;
        float distance = 0;
        ASSERT_EQ(Physics::ComputePenetration(a, Vector3::Zero(), Quaternion::Identity(), b, c.positionB,
                                              c.rotationB, direction, distance),
                  c.penetrates);
        // Direction and distance are compared just when the boxes overlap; the row that misses has
        // no meaningful values for them.
        if (c.penetrates)
        {
            EXPECT_EQ(direction, c.direction);
            EXPECT_NEAR(distance, c.distance, 1e-6f);
        }
    }
}

TEST_F(PhysicsTest, MirroredPenetrationsCancelExactly)
{
    BoxCollider* a = MakeBox("A", {0, 0, 0});
    a->SetSize({1.3f, 0.7f, 0.9f});
    BoxCollider* b = MakeBox("B", {0, 0, 0});
    // The turn is kept for both placements of B while its position is negated. Boxes are symmetric
    // about their centres, so the second case is the first one mirrored through A's centre.
    const Quaternion turn = Quaternion::Euler(10, 33, 5);
    Vector3 d1;
    Vector3 d2;
    float s1 = 0;
    float s2 = 0;
    ASSERT_TRUE(Physics::ComputePenetration(a, Vector3::Zero(), Quaternion::Identity(), b, {0.7f, 0.1f, 0.2f},
                                            turn, d1, s1));
    ASSERT_TRUE(Physics::ComputePenetration(a, Vector3::Zero(), Quaternion::Identity(), b,
                                            {-0.7f, -0.1f, -0.2f}, turn, d2, s2));
    // Direction times distance is the push that frees A. The mirrored pushes have to be opposite
    // to the last bit, so that a body held between two such boxes does not creep by rounding; that
    // is why the parts are compared with exactly zero.
    const Vector3 sum = d1 * s1 + d2 * s2;
    EXPECT_EQ(sum.x, 0.0f);
    EXPECT_EQ(sum.y, 0.0f);
    EXPECT_EQ(sum.z, 0.0f);
    EXPECT_EQ(sum.Magnitude(), 0.0f);
}

TEST_F(PhysicsTest, ABoxPenetratesAMeshByItsDeepestTriangle)
{
    BoxCollider* a = MakeBox("A", {0, 0, 0});
    MeshCollider* quad = MakeFloorQuad("Quad");
    Vector3 direction;
    float distance = 0;
    // A's centre is at 0.3, so its underside lies at -0.2, which is 0.2 below the quad, and
    // pushing up by that much frees it. At 0.6 the underside is at 0.1 and there is no contact.
    ASSERT_TRUE(Physics::ComputePenetration(a, {0.5f, 0.3f, 0.5f}, Quaternion::Identity(), quad,
                                            Vector3::Zero(), Quaternion::Identity(), direction, distance));
    EXPECT_EQ(direction, Vector3(0, 1, 0));
    EXPECT_NEAR(distance, 0.2f, 1e-6f);
    EXPECT_FALSE(Physics::ComputePenetration(a, {0.5f, 0.6f, 0.5f}, Quaternion::Identity(), quad,
                                             Vector3::Zero(), Quaternion::Identity(), direction, distance));
}

TEST_F(PhysicsTest, APenetrationRefusesANullColliderOrAMeshAsA)
{
    BoxCollider* box = MakeBox("A", {0, 0, 0});
    MeshCollider* quad = MakeFloorQuad("Quad");
    Vector3 direction;
    float distance = 0;
    const Quaternion id = Quaternion::Identity();
    EXPECT_THROW(Physics::ComputePenetration(nullptr, {}, id, box, {}, id, direction, distance),
                 std::invalid_argument);
    // A mesh is accepted as the second collider but not as the first. Such calls throw and do not
    // return false, which would look like two colliders that merely stay apart.
    EXPECT_THROW(Physics::ComputePenetration(quad, {}, id, box, {}, id, direction, distance),
                 std::invalid_argument);
    EXPECT_THROW(Physics::ComputePenetration(box, {}, id, nullptr, {}, id, direction, distance),
                 std::invalid_argument);
}

TEST_F(PhysicsTest, MeshTrianglesMustNameTheirVertices)
{
    Mesh* mesh = Mesh::Create("m");
    mesh->SetVertices({{0, 0, 0}, {1, 2, 0}, {0, 0, 3}});
    // Two indices do not make a whole triangle. In the next call the length is right, but index 3
    // is one past the last of the three vertices.
    EXPECT_THROW(mesh->SetTriangles({0, 1}), std::invalid_argument);
    EXPECT_THROW(mesh->SetTriangles({0, 1, 3}), std::invalid_argument);
    mesh->SetTriangles({0, 1, 2});
    EXPECT_EQ(mesh->GetBounds(), Bounds({0.5f, 1, 1.5f}, {1, 2, 3}));
    // With one vertex left, the indices 1 and 2 would name nothing, so the triangle is dropped.
    mesh->SetVertices({{0, 0, 0}});
    EXPECT_EQ(mesh->TriangleCount(), 0);
}

TEST_F(PhysicsTest, TemplatesMakeBoxCollidersWithTheirSettings)
{
    std::vector<TemplateNode> nodes(3);
    nodes[0].path = "";
    nodes[1].path = "Floor";
    // Settings are text that the collider parses. A centre at y = -0.5 with a height of 1 puts the
    // floor's top at 0, where the ray from above lands.
    nodes[1].components = {{"BoxCollider", {{"center", "0,-0.5,0"}, {"size", "20,1,20"}}}};
    nodes[2].path = "Wall";
    // The first box has its centre at x = 3 and is 1 wide, so a ray along x meets it at 2.5. The
    // second gives two numbers where three are needed.
    nodes[2].components = {{"BoxCollider", {{"center", "3,1,0"}, {"size", "1,2,4"}, {"isTrigger", "true"}}},
                           {"BoxCollider", {{"size", "1,2"}}}};
    ObjectTemplate level("Level", nodes);
    SceneObject* made = Instantiate(&level);
    ASSERT_NE(made, nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.point, Vector3(1, 0, 1));
    EXPECT_EQ(hit.GetTransform()->GetSceneObject()->Name(), "Floor");
    // At y = 1 the ray passes above the floor and above the second box, which reaches up to 0.5,
    // so the trigger is what it meets. Ignoring triggers in the later call therefore leaves
    // nothing to hit.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, 10, Physics::kAllLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.distance, 2.5f);
    EXPECT_TRUE(hit.collider->IsTrigger());
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit, 10, Physics::kAllLayers,
                                  QueryTriggerInteraction::Ignore));
    // The second box's size did not read: it keeps its unit size, and the
    // template names the fault.
    EXPECT_TRUE(std::any_of(m_logs.begin(), m_logs.end(),
                            [](const LoggedMessage& m)
                            { return m.condition.find("not x,y,z") != std::string::npos; }));
}

} // namespace
