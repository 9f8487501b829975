// Scalar helpers of the engine's maths that have no vector to live on.
#pragma once

namespace Ostrel::FloatMath
{

// One step of deltaTime of a critically damped spring from current toward
// target that settles in about smoothTime (at least 1e-4 s), starting with
// velocity, which is updated: the one-axis form of Vector3::SmoothDamp.
// Never passes the target; a step of no time leaves everything unchanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

} // namespace Ostrel::FloatMath
