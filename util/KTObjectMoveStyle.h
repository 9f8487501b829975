// KTObjectMoveStyle: a world object's movement state.
#pragma once

#include <cstdint>

enum class KTObjectMoveStyle : std::int32_t
{
    OnGround = 0,
    InSky = 1,
    InWater = 2,
    Jump = 3,
};
