// Random: the engine's one seedable random source (xorshift128 seeded
// through splitmix64), main thread only. Tests seed it with InitState; an
// engine reset reseeds it with 0.
#pragma once

#include "platform/engine/Vector3.h"

#include <cstdint>

namespace Ostrel
{

class Random
{
public:
    static void InitState(std::uint32_t seed);
    // A float in [0, 1], both ends included.
    static float Value();
    // A float in [min, max], both ends included (min and max may be swapped).
    static float Range(float min, float max);
    // An int in [min, max): max excluded; min when max <= min.
    static int Range(int min, int max);
    // A point inside or on the unit sphere, never outside it.
    static Vector3 InsideUnitSphere();

private:
    friend class Engine;
    static void Reset() { InitState(0); }
    static std::uint32_t Next();
};

} // namespace Ostrel
