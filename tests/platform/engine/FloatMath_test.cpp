// The scalar smooth-damp: the same steps as the vector one along one axis,
// never past the target, and no step without time.
#include "platform/engine/FloatMath.h"
#include "platform/engine/Vector3.h"

#include <gtest/gtest.h>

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

} // namespace
