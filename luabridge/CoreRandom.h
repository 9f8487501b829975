// Core::Random: the base library's seeded pseudo-random generator as scripts
// make it ("Core.Random"): without a seed it starts from the system's
// entropy; generators made with equal seeds give equal sequences.
#pragma once

#include "luabridge/HostObject.h"

#include <cstdint>
#include <random>

namespace Core
{

class Random : public HostObject
{
public:
    Random();
    explicit Random(int seed);

    // 0 <= result < 2^31 - 1.
    int Next();
    // 0 <= result < maxValue (0 for 0); throws std::out_of_range for a
    // negative maxValue.
    int Next(int maxValue);
    // minValue <= result < maxValue (minValue when equal); throws
    // std::out_of_range when minValue > maxValue.
    int Next(int minValue, int maxValue);
    // 0 <= result < 1.
    double NextDouble();

    const HostType& GetHostType() const override;

private:
    std::mt19937 m_engine;
};

} // namespace Core

KT_HOST_TYPE(Core::Random);
