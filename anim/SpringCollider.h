// SpringCollider: a sphere around its scene object's position that the tips
// of spring bones cannot enter. The debug flag only marks the sphere for the
// tools' drawing.
#pragma once

#include "platform/engine/Behaviour.h"

namespace Brisa
{

class SpringCollider : public Ostrel::Behaviour
{
public:
    float radius = 0.5f;
    bool debug = true;
};

} // namespace Brisa
