// RandomWind: the noise force of each frame.
#include "anim/RandomWind.h"

#include "anim/SpringManager.h"
#include "platform/engine/FloatMath.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace Brisa
{

// Start copies the bone handles of the manager beside it once, so bones listed there later get no
// wind. Update then builds one force per frame and overwrites springForce on each living bone,
// where the bone's next spring step adds it to its pull.
void RandomWind::Start()
{
    if (const SpringManager* manager = GetSceneObject()->GetComponent<SpringManager>())
        springBones = manager->springBones;
}

void RandomWind::Update()
{
    // Noise is sampled along the scaled time, so the wind changes smoothly; a sample of 0.5 with
    // WindForce 0.002 gives 0.001 along x.
    const Ostrel::Vector3 force =
        isWindActive
            ? Ostrel::Vector3(Ostrel::FloatMath::PerlinNoise(Ostrel::Time::ScaledTime(), 0.0f) * WindForce,
                              0.0f, 0.0f)
            : Ostrel::Vector3::Zero();
    for (const Ostrel::Handle<SpringBone>& entry : springBones)
    {
        if (SpringBone* bone = entry.Get())
            bone->springForce = force;
    }
}

} // namespace Brisa
