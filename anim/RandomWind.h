// RandomWind: next to a spring manager, blows a noise force along world x
// into every bone of that manager each frame; an inactive wind sets the
// bones' outside force to zero (their own setting included).
#pragma once

#include "anim/SpringBone.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <vector>

namespace Brisa
{

class RandomWind : public Ostrel::Behaviour
{
public:
    // Taken from the manager on the same scene object at start.
    std::vector<Ostrel::Handle<SpringBone>> springBones;
    bool isWindActive = true;
    float WindForce = 0.002f;

protected:
    void Start() override;
    void Update() override;
};

} // namespace Brisa
