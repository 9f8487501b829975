// Scalar helpers of the engine's maths.
#include "platform/engine/FloatMath.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::FloatMath
{

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime)
{
    if (!(deltaTime > 0.0f))
    {
        return current;
    }
    // The closed form of x'' = -2w x' - w^2 x (x the offset from the target).
    const float omega = 2.0f / std::max(smoothTime, 1e-4f);
    const float offset = current - target;
    const float c = velocity + offset * omega;
    const float decay = std::exp(-omega * deltaTime);
    float next = target + (offset + c * deltaTime) * decay;
    velocity = (velocity - c * (omega * deltaTime)) * decay;
    if ((target - current) * (next - target) > 0.0f)
    {
        next = target;
        velocity = 0.0f;
    }
    return next;
}

} // namespace Ostrel::FloatMath
