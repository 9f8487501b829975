// The scripts' angle and vector math against worked values.
#include "util/KTUtilityForLua.h"

#include <gtest/gtest.h>

#include <cmath>

using Ostrel::Vector3;

namespace
{

// Compares the angle and vector functions with results worked out by hand. Angles are in degrees
// except for the radian variant. Each call stands alone, so the checks share no state and can run
// in any order.
TEST(KTUtilityForLuaTest, AnglesGoTheShorterWay)
{
    EXPECT_FLOAT_EQ(KTUtilityForLua::DeltaAngle(10, 350), -20.0f);
    EXPECT_FLOAT_EQ(KTUtilityForLua::DeltaAngle(350, 10), 20.0f);
    EXPECT_NEAR(KTUtilityForLua::DeltaRadAngle(10 * 0.017453292f, 350 * 0.017453292f), -20 * 0.017453292f,
                1e-6f);
    EXPECT_FLOAT_EQ(KTUtilityForLua::LerpAngle(10, 350, 0.5f), 0.0f);
    // The factor is held to 1, so 10 moves by the whole -20 to -10, and the result is not wrapped
    // back to 350.
    EXPECT_FLOAT_EQ(KTUtilityForLua::LerpAngle(10, 350, 2), -10.0f);
    EXPECT_EQ(KTUtilityForLua::LerpAngles({0, 10, 350}, {90, 350, 10}, 0.5f), Vector3(45, 0, 360));
    EXPECT_TRUE(KTUtilityForLua::GetVersionFlag());
}

TEST(KTUtilityForLuaTest, VectorsInterpolateAndMeasure)
{
    EXPECT_FLOAT_EQ(KTUtilityForLua::Vector3Angle({1, 0, 0}, {0, 0, 3}), 90.0f);
    EXPECT_FLOAT_EQ(KTUtilityForLua::Vector3Angle({1, 0, 0}, {-2, 0, 0}), 180.0f);
    EXPECT_EQ(KTUtilityForLua::Vector3Angle({0, 0, 0}, {1, 0, 0}), 0.0f);
    EXPECT_EQ(KTUtilityForLua::Vector3Lerp({0, 0, 0}, {2, 4, 6}, 0.5f), Vector3(1, 2, 3));
    EXPECT_EQ(KTUtilityForLua::Vector3Lerp({0, 0, 0}, {2, 4, 6}, 7), Vector3(2, 4, 6));
    // Length and direction blend separately: halfway between lengths 2 and 4 is 3, at 45 degrees.
    EXPECT_EQ(KTUtilityForLua::Vector3Slerp({2, 0, 0}, {0, 0, 4}, 0.5f),
              Vector3(3 * std::sqrt(0.5f), 0, 3 * std::sqrt(0.5f)));
    EXPECT_EQ(KTUtilityForLua::Vector3Slerp({2, 0, 0}, {0, 0, 4}, -1), Vector3(2, 0, 0));
    const Vector3 half = KTUtilityForLua::Vector3Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);
    // Opposite vectors leave the turning plane open, so only length and perpendicularity are
    // checked.
    EXPECT_NEAR(half.Magnitude(), 1.0f, 1e-6f);
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
}

} // namespace
