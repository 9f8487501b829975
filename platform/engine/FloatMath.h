// Scalar helpers of the engine's maths that have no vector to live on.
#pragma once

namespace Ostrel::FloatMath
{

// One step of deltaTime of a critically damped spring from current toward
// target that settles in about smoothTime (at least 1e-4 s), starting with
// velocity, which is updated: the one-axis form of Vector3::SmoothDamp.
// Never passes the target; a step of no time leaves everything unchanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

// Two-dimensional gradient noise in [0, 1]: the improved lattice noise (the
// quintic fade, the fixed permutation of 256 and the twelve edge gradients,
// sampled in the plane z = 0), moved from [-1, 1] to [0, 1]. Smooth,
// repeating every 256 units, 0.5 at every whole-numbered point and the same
// for the same point on every run.
float PerlinNoise(float x, float y);

} // namespace Ostrel::FloatMath
