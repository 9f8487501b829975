// AnimationEvent: a point of a clip at which the player calls a method, by
// name, on the components of the animated object that have it, with the
// event's string.
#pragma once

#include <string>

namespace Ostrel
{

struct AnimationEvent
{
    // Seconds from the clip's start.
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
};

} // namespace Ostrel
