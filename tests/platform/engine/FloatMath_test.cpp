// The scalar smooth-damp: the same steps as the vector one along one axis,
// never past the target, and no step without time. The gradient noise:
// values of the lattice noise worked out apart from its three-dimensional
// form at z = 0, 0.5 on the lattice, smooth, in [0, 1] and repeating.
#include "platform/engine/FloatMath.h"
#include "platform/engine/Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using namespace Ostrel;

struct DampCase
{
    float current;
    float target;
    float velocity;
    float smoothTime;
    float deltaTime;
};

const DampCase kDampCases[] = {
    {0.0f, 1.0f, 0.0f, 0.3f, 0.1f}, {5.0f, -2.0f, 3.0f, 0.5f, 0.02f}, {0.0f, 1.0f, 20.0f, 0.3f, 0.1f},
    {1.0f, 1.0f, 0.0f, 0.3f, 0.1f}, {0.0f, 10.0f, 0.0f, 0.0f, 0.1f},  {-3.0f, 4.0f, -1.0f, 2.0f, 1.0f},
};

TEST(FloatMathTest, SmoothDampStepsAsTheVectorFormAlongOneAxis)
{
    for (const DampCase& c : kDampCases)
    {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target << " v " << c.velocity);
        float velocity = c.velocity;
        Vector3 velocity3(c.velocity, 0.0f, 0.0f);
        float value = c.current;
        Vector3 value3(c.current, 0.0f, 0.0f);
        for (int step = 0; step < 20; ++step)
        {
            value = FloatMath::SmoothDamp(value, c.target, velocity, c.smoothTime, c.deltaTime);
            value3 = Vector3::SmoothDamp(value3, Vector3(c.target, 0.0f, 0.0f), velocity3, c.smoothTime,
                                         c.deltaTime);
            ASSERT_FLOAT_EQ(value, value3.x);
            ASSERT_FLOAT_EQ(velocity, velocity3.x);
            // Never on the far side of the target.
            ASSERT_GE((c.target - c.current) * (c.target - value), 0.0f);
        }
    }
}

TEST(FloatMathTest, SmoothDampWithoutTimeChangesNothing)
{
    for (const float deltaTime : {0.0f, -0.5f})
    {
        float velocity = 2.0f;
        EXPECT_EQ(FloatMath::SmoothDamp(3.0f, 7.0f, velocity, 0.3f, deltaTime), 3.0f);
        EXPECT_EQ(velocity, 2.0f);
    }
}

struct NoiseCase
{
    float x;
    float y;
    float expected;
};

// From the three-dimensional reference form of the noise (z = 0, so the far
// z cell has weight 0), moved to [0, 1].
const NoiseCase kNoiseCases[] = {
    {0.5f, 0.5f, 0.375f},     {1.25f, 0.0f, 0.650879f},    {3.7f, 0.0f, 0.442922f}, {10.1f, 2.9f, 0.442757f},
    {-2.3f, 0.6f, 0.398468f}, {100.75f, -7.5f, 0.331909f}, {0.3f, 0.0f, 0.56846f},
};

TEST(FloatMathTest, PerlinNoiseMatchesWorkedValues)
{
    for (const NoiseCase& c : kNoiseCases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_NEAR(FloatMath::PerlinNoise(c.x, c.y), c.expected, 2e-5f);
    }
}

TEST(FloatMathTest, PerlinNoiseIsOneHalfOnTheLatticeAndForNonFiniteInput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NoiseCase cases[] = {{0, 0, 0.5f},    {1, 0, 0.5f},   {-3, 7, 0.5f},   {255, 256, 0.5f},
                               {1e9f, 0, 0.5f}, {inf, 0, 0.5f}, {0, -inf, 0.5f}, {nan, 0.25f, 0.5f}};
    for (const NoiseCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(FloatMath::PerlinNoise(c.x, c.y), c.expected);
    }
}

TEST(FloatMathTest, PerlinNoiseIsSmoothBoundedVariedAndRepeats)
{
    float low = 1.0f;
    float high = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        const float x = static_cast<float>(i) * 0.0173f;
        const float y = static_cast<float>(i % 37) * 0.11f;
        const float n = FloatMath::PerlinNoise(x, y);
        ASSERT_GE(n, 0.0f);
        ASSERT_LE(n, 1.0f);
        // No jumps: a small step moves the value a little.
        ASSERT_NEAR(FloatMath::PerlinNoise(x + 1e-3f, y), n, 5e-3f) << x << ", " << y;
        ASSERT_NEAR(FloatMath::PerlinNoise(x + 256.0f, y - 256.0f), n, 1e-3f) << x << ", " << y;
        low = std::min(low, n);
        high = std::max(high, n);
    }
    // It swings well to both sides of the middle.
    EXPECT_LT(low, 0.25f);
    EXPECT_GT(high, 0.75f);
}

} // namespace
