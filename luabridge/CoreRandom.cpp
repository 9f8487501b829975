// The seeded generator and its Lua description.
#include "luabridge/CoreRandom.h"

#include "luabridge/LuaBind.h"

#include <limits>
#include <stdexcept>

// Binds the generator for Lua and draws its numbers. The shorter Next forms end in Next(minValue,
// maxValue), and the draws share m_engine, so each one moves the sequence on for the calls after
// it.
KT_BIND_CLASS(Core::Random, HostObject, "Core.Random", true, LuaBind::Ctor<Core::Random>(),
              LuaBind::Ctor<Core::Random, int>(),
              LuaBind::Method<static_cast<int (Core::Random::*)()>(&Core::Random::Next)>("Next"),
              LuaBind::Method<static_cast<int (Core::Random::*)(int)>(&Core::Random::Next)>("Next"),
              LuaBind::Method<static_cast<int (Core::Random::*)(int, int)>(&Core::Random::Next)>("Next"),
              LuaBind::Method<&Core::Random::NextDouble>("NextDouble"));

namespace Core
{

Random::Random() : m_engine(std::random_device{}()) {}

// The cast wraps negative seeds: -1 becomes 4294967295.
Random::Random(int seed) : m_engine(static_cast<std::uint32_t>(seed)) {}

int Random::Next()
{
    return Next(0, std::numeric_limits<int>::max());
}

int Random::Next(int maxValue)
{
    if (maxValue < 0)
        throw std::out_of_range("Random.Next: maxValue must not be negative");
    return Next(0, maxValue);
}

int Random::Next(int minValue, int maxValue)
{
    if (minValue > maxValue)
        throw std::out_of_range("Random.Next: minValue must not exceed maxValue");
    // Has to come before the range below, which would otherwise be reversed; nothing is drawn.
    if (minValue == maxValue)
        return minValue;
    // The distribution includes both ends, hence the - 1: Next(1, 7) gives 1 to 6.
    std::uniform_int_distribution<std::int64_t> range(minValue, static_cast<std::int64_t>(maxValue) - 1);
    return static_cast<int>(range(m_engine));
}

double Random::NextDouble()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

const HostType& Random::GetHostType() const
{
    return TypeOf<Random>();
}

} // namespace Core
