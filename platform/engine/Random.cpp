// The engine's random source.
#include "platform/engine/Random.h"

#include <array>

namespace Ostrel
{

namespace
{

// Four words from the seed by splitmix64; never all zero.
std::array<std::uint32_t, 4> Seeded(std::uint32_t seed)
{
    std::array<std::uint32_t, 4> s{};
    std::uint64_t x = seed;
    for (std::uint32_t& word : s)
    {
        x += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = static_cast<std::uint32_t>(z ^ (z >> 31));
    }
    // An all-zero state would make Next return 0 forever.
    if (s == std::array<std::uint32_t, 4>{})
        s[0] = 1;
    return s;
}

std::array<std::uint32_t, 4>& State()
{
    // Starts as InitState(0) would leave it, so draws made before any seeding repeat from run to
    // run.
    static std::array<std::uint32_t, 4> s_state = Seeded(0);
    return s_state;
}

} // namespace

void Random::InitState(std::uint32_t seed)
{
    State() = Seeded(seed);
}

// Shifts the four words along by one, drops the oldest and mixes it with the newest to form the
// new s[0], which is also the result.
std::uint32_t Random::Next()
{
    std::array<std::uint32_t, 4>& s = State();
    std::uint32_t t = s[3];
    const std::uint32_t first = s[0];
    s[3] = s[2];
    s[2] = s[1];
    s[1] = first;
    t ^= t << 11;
    t ^= t >> 8;
    s[0] = t ^ first ^ (first >> 19);
    return s[0];
}

float Random::Value()
{
    // 24 bits give every float step of [0, 1] with 1 reachable.
    return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1u);
}

float Random::Range(float min, float max)
{
    const float v = Value();
    return min + (max - min) * v;
}

int Random::Range(int min, int max)
{
    if (max <= min)
        return min;
    // The difference is taken in 64 bits because it can exceed an int: from the lowest int to the
    // highest it is 4294967295.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Next() % span));
}

Vector3 Random::InsideUnitSphere()
{
    // Draws from the enclosing cube until a point falls in the sphere, which keeps the points
    // evenly spread. The sphere fills about 52% of the cube, so two tries are typical, and the
    // number of values consumed varies from call to call.
    for (;;)
    {
        const Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f)
            return p;
    }
}

} // namespace Ostrel
