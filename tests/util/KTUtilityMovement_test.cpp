// KTUtility's movement math against worked values: packed directions,
// fixed point with saturation, easing, horizontal vectors, support heights
// over boxes and the move step over ground, walls and water.
#include "util/KTUtility.h"

#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Ostrel::Vector3;

namespace
{

// Checks the packing, easing and horizontal math with direct calls, and the support heights and
// move step with box colliders placed in the engine. The pure math tests need no setup. The ground
// tests go through a fixture that resets the engine and sets the static raycast masks, because the
// height and move functions find their ground through both. Each ground test then builds its own
// boxes and compares the returned heights, positions and states. The constant here serves as a bad
// input and also marks a missing surface in the move cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(KTUtilityPackingTest, DirectionsPackIntoTheirSteps)
{
    struct Case
    {
        float x;
        float z;
        int two;
        int one;
    };
    // A full turn is 65536 or 256 steps, counted from +x towards +z: (1, 1) is an eighth of a
    // turn, so 65536 / 8 = 0x2000 and 256 / 8 = 32. The zero vector packs like (0, -1), and a NaN
    // component gives 0.
    const Case cases[] = {
        {0, 1, 0x4000, 64},   {0, -1, 0xC000, 192}, {0, 0, 0xC000, 192},
        {-1, 0, 0x8000, 128}, {1, 1, 0x2000, 32},   {1, 0, 0, 0},
        {1, -1, 0xE000, 224}, {kNaN, 1, 0, 0},      {1e-6f, 1e30f, 0x4000, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(KTUtility::CompressDirH2(c.x, c.z), c.two);
        EXPECT_EQ(KTUtility::CompressDirH(c.x, c.z), c.one);
    }
    const Vector3 z = KTUtility::DecompressDirH2(0x4000);
    EXPECT_NEAR(z.x, 0.0f, 1e-6f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_NEAR(z.z, 1.0f, 1e-6f);
    EXPECT_EQ(KTUtility::DecompressDirH(128), Vector3(-1, 0, 0));
    EXPECT_EQ(KTUtility::DecompressDir(0, 0x4000), Vector3(1, 0, 0));
}

TEST(KTUtilityPackingTest, FixedPointRoundsAndSaturates)
{
    struct Case
    {
        float value;
        int fixed;
    };
    // The values fit scaling by 256, adding 0.5 and cutting towards zero: 0.998 gives 255.488 +
    // 0.5, so 255, while -1 gives -256 + 0.5 = -255.5, so -255. Negative values therefore do not
    // mirror positive ones. The results for 1e30 and -1e30 equal the low 16 bits of the largest
    // and smallest 32-bit integers, -1 and 0.
    const Case cases[] = {
        {1.0f, 256}, {0.999f, 256}, {0.998f, 255}, {-1.0f, -255}, {-0.5f, -127},
        {0.0f, 0},   {kNaN, 0},     {1e30f, -1},   {-1e30f, 0},   {127.99f, 32765},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTUtility::FLOATTOFIX8(c.value), c.fixed) << c.value;
    // Decoding is a plain division by 256, so -1.0, which encodes to -255, does not come back
    // exactly.
    EXPECT_EQ(KTUtility::FIX8TOFLOAT(-256), -1.0f);
    EXPECT_EQ(KTUtility::FIX8TOFLOAT(384), 1.5f);
}

TEST(KTUtilityEasingTest, EasingFollowsItsWorkedValues)
{
    struct Case
    {
        float t;
        float value;
    };
    // The values fit a constant speed of 10 up to time 0.75, then an even slowdown lasting 0.5.
    // That covers 7.5 first and 2.5 while braking, so the move ends at 1.25 and not at 1. At time
    // 1 it has gone 7.5 + 2.5 - 0.625 = 9.375.
    const Case moves[] = {{0.5f, 5.0f}, {1.0f, 9.375f}, {1.25f, 10.0f}, {3.0f, 10.0f}, {0.0f, 0.0f}};
    for (const Case& c : moves)
        EXPECT_FLOAT_EQ(KTUtility::SmoothMove(0, 10, c.t, 1, 0.5f), c.value) << c.t;
    // The start is shifted so that the turn ends on the target as given: 350 becomes 10 - 20 = -10
    // and runs up to 10. LerpAngle below counts from its start instead, so its halfway point is
    // 350 + 10 = 360.
    EXPECT_FLOAT_EQ(KTUtility::SmoothTurn(350, 10, 0, 1, 0.5f), -10.0f);
    EXPECT_FLOAT_EQ(KTUtility::SmoothTurn(350, 10, 0.5f, 1, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(KTUtility::SmoothTurn(350, 10, 2, 1, 0.5f), 10.0f);
    EXPECT_FLOAT_EQ(KTUtility::DeltaAngle(10, 350), -20.0f);
    EXPECT_FLOAT_EQ(KTUtility::LerpAngle(350, 10, 0.5f), 360.0f);
    EXPECT_EQ(KTUtility::LerpDir({1, 0, 0}, {0, 0, 1}, 0.5f), Vector3(std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    // The result has length 1 even at the end of the blend, so the target (3, 0, 0) comes back as
    // (1, 0, 0).
    EXPECT_EQ(KTUtility::LerpDir({0, 5, 0}, {3, 0, 0}, 1), Vector3(1, 0, 0));
    // A zero vector counts as straight up.
    EXPECT_EQ(KTUtility::LerpDir({0, 0, 0}, {0, 0, 0}, 0.5f), Vector3(0, 1, 0));
    EXPECT_EQ(KTUtility::SmoothLerpDir({0, 0, 0}, {0, 0, 0}, 0.5f, 1, 0.5f), Vector3(0, 1, 0));
    EXPECT_EQ(KTUtility::SmoothLerpDir({1, 0, 0}, {0, 0, 1}, 5, 1, 0.5f), Vector3(0, 0, 1));
}

TEST(KTUtilityEasingTest, HorizontalVectorsDropY)
{
    EXPECT_EQ(KTUtility::DistH({1, 2, 3}, {4, 9, 7}), Vector3(3, 0, 4));
    // The offset is (3, 6, 4). Without y its length is 5, which gives 3 / 5 and 4 / 5.
    EXPECT_EQ(KTUtility::DirH({1, 2, 3}, {4, 9, 7}), Vector3(0.6f, 0, 0.8f));
    // Points that differ only in height have no horizontal direction, so the result is zero unless
    // the caller passes a fallback.
    EXPECT_EQ(KTUtility::DirH({1, 2, 3}, {1, 9, 3}), Vector3::Zero());
    EXPECT_EQ(KTUtility::DirH({1, 2, 3}, {1, 9, 3}, {0, 0, 1}), Vector3(0, 0, 1));
    EXPECT_EQ(KTUtility::ToHexString(std::vector<std::uint8_t>{0x0a, 0xff, 0x00}), "0AFF00");
}

// Boxes to stand on, and the masks restored afterwards.
class KTUtilityGroundTest : public ::testing::Test
{
protected:
    static constexpr int kGround = 0;
    static constexpr int kWater = 4;

    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        // The masks are static and outlive a fixture object, so they are set before each test and
        // cleared after it. Water counts as support in the first mask only.
        KTUtility::SupportPlaneRaycastMask = (1 << kGround) | (1 << kWater);
        KTUtility::SupportPlaneNonWaterRaycastMask = 1 << kGround;
    }
    void TearDown() override
    {
        KTUtility::SupportPlaneRaycastMask = 0;
        KTUtility::SupportPlaneNonWaterRaycastMask = 0;
        Ostrel::Engine::Instance().Reset();
    }

    // A box spanning x and z of -50..50, with its top at the height.
    static void MakeSlab(float top, float thickness, int layer)
    {
        // The box is placed by its center, half a thickness under the top: a top of 3 with
        // thickness 1 puts the center at 2.5.
        MakeBox({0, top - thickness * 0.5f, 0}, {100, thickness, 100}, layer);
    }
    static void MakeBox(const Vector3& center, const Vector3& size, int layer)
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create("Box");
        object->GetTransform()->SetPosition(center);
        object->SetLayer(layer);
        object->AddComponent<Ostrel::BoxCollider>()->SetSize(size);
    }
};

TEST_F(KTUtilityGroundTest, SupportHeightsSearchBelowThenFromHighAbove)
{
    // The scene is still empty here. A point below zero then gets 0, while a point at zero gets
    // -1.
    EXPECT_EQ(KTUtility::GetSupportPlaneGlobalHeight({0, -0.1f, 0}), 0.0f);
    EXPECT_EQ(KTUtility::GetSupportPlaneGlobalHeight({0, 0, 0}), -1.0f);
    // Centered at 8 with a height of 4, the box spans 6 to 10, so its top is at 10.
    MakeBox({0, 8, 0}, {4, 4, 4}, kGround);
    // Below the box: found by the second cast, from 1000 above.
    EXPECT_EQ(KTUtility::GetSupportPlaneGlobalHeight({0, 2, 0}), 10.0f);
    EXPECT_EQ(KTUtility::GetSupportPlaneGlobalHeight({0, 12, 0}), 10.0f);
    MakeSlab(-3, 1, kGround);
    // The box reaches only 2 to each side, so the slab alone lies under this point. Its top at -3
    // still yields -1, the same value as a search from y 0 that finds nothing.
    EXPECT_EQ(KTUtility::GetSupportPlaneGlobalHeight({5, 0, 5}), -1.0f);
    KTUtility::SupportPlaneRaycastMask = 0;
    EXPECT_EQ(KTUtility::GetSupportPlaneGlobalHeight({0, 12, 0}), -1.0f);

    Ostrel::SceneObject* reference = Ostrel::SceneObject::Create("Reference");
    reference->GetTransform()->SetPosition({0, 4, 0});
    KTUtility::SupportPlaneRaycastMask = 1 << kGround;
    // The height is relative to the reference object: the box top at 10 minus its y of 4.
    EXPECT_EQ(KTUtility::GetSupportPlaneHeight(reference, {0, 8, 0}), 6.0f);
}

TEST_F(KTUtilityGroundTest, TerrainHeightUsesTheTerrainLayer)
{
    EXPECT_EQ(KTUtility::GetTerrainHeight({0, 0, 0}, 0), 0.0f);
    Ostrel::LayerMask::SetLayerName(9, "Terrain");
    // Layer 9 is in neither support mask, so this height cannot come from the masks set by the
    // fixture.
    MakeSlab(3, 1, 9);
    EXPECT_EQ(KTUtility::GetTerrainHeight({0, 0, 0}, 0), 3.0f);
    EXPECT_EQ(KTUtility::GetTerrainHeight({0, 0, 0}, 0.5f), 3.0f);
}

TEST_F(KTUtilityGroundTest, MovesFollowTheGroundWallsAndWater)
{
    using Style = KTObjectMoveStyle;
    struct Case
    {
        const char* name;
        float groundTop; // NaN: no ground
        float waterTop;  // NaN: no water
        bool wall;       // a wall whose face is 0.5 ahead
        Vector3 curPos;
        Vector3 move;
        Style curState;
        Vector3 dest;
        Style state;
        bool ok;
    };
    const float none = kNaN;
    // With a depth argument of 1.2, water at 0 floats the mover at -1.2 if the ground lies deeper,
    // as at -5. Ground at -0.5 is above that line, so the mover walks on the bottom. A refused
    // move gives back the current position and state. A zero move is still settled onto the
    // ground, from 0.3 down to 0.
    const Case cases[] = {
        {"flat ground",
         0,
         none,
         false,
         {0, 0, 0},
         {0.5f, 0, 0},
         Style::OnGround,
         {0.5f, 0, 0},
         Style::OnGround,
         true},
        {"jumping 0.5 above",
         0,
         none,
         false,
         {0, 0.5f, 0},
         {0.5f, 0, 0},
         Style::Jump,
         {0.5f, 0.5f, 0},
         Style::InSky,
         true},
        {"wall ahead",
         0,
         none,
         true,
         {0, 0, 0},
         {0.5f, 0, 0},
         Style::OnGround,
         {0, 0, 0},
         Style::OnGround,
         false},
        {"deep water",
         -5,
         0,
         false,
         {0, 0, 0},
         {0.5f, 0, 0},
         Style::OnGround,
         {0.5f, -1.2f, 0},
         Style::InWater,
         true},
        {"shallow water",
         -0.5f,
         0,
         false,
         {0, 0, 0},
         {0.5f, 0, 0},
         Style::OnGround,
         {0.5f, -0.5f, 0},
         Style::OnGround,
         true},
        {"no ground",
         none,
         none,
         false,
         {0, 0, 0},
         {0.5f, 0, 0},
         Style::OnGround,
         {0, 0, 0},
         Style::OnGround,
         false},
        {"zero move",
         0,
         none,
         false,
         {0, 0.3f, 0},
         {0, 0, 0},
         Style::OnGround,
         {0, 0, 0},
         Style::OnGround,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case starts from a fresh engine. Otherwise
        // the slab of an earlier case would carry the mover in the case without ground.
        Ostrel::Engine::Instance().Reset();
        if (!std::isnan(c.groundTop))
            MakeSlab(c.groundTop, 1, kGround);
        if (!std::isnan(c.waterTop))
            MakeSlab(c.waterTop, 0.1f, kWater);
        // Centered at x 1 with a width of 1, the wall has its face at 0.5, just where the move
        // would end.
        if (c.wall)
            MakeBox({1.0f, 1.5f, 0}, {1, 3, 4}, kGround);
        Vector3 dest;
        // Starting from InSky exposes a call that leaves the state unwritten in every case except
        // the jump, which expects InSky.
        Style state = Style::InSky;
        EXPECT_EQ(KTUtility::TryMove(c.curPos, c.move, c.curState, Style::InSky, 1.2f, dest, state), c.ok);
        EXPECT_EQ(dest, c.dest);
        EXPECT_EQ(state, c.state);
    }
}

} // namespace
