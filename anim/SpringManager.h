// SpringManager: on a model's root, steps the model's spring bones after
// every frame update, in list order, each while the blend ratio is above
// its threshold (a ratio of 0 leaves the animated pose), and spreads the
// stiffness and drag curves over the bones.
#pragma once

#include "anim/SpringBone.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string_view>
#include <vector>

namespace Brisa
{

class SpringManager : public Ostrel::Behaviour
{
public:
    // 0: the animated pose only; 1: the full spring pose.
    float dynamicRatio = 1.0f;
    float stiffnessForce = 0.01f;
    Ostrel::AnimationCurve stiffnessCurve;
    float dragForce = 0.4f;
    Ostrel::AnimationCurve dragCurve;
    // A missing entry is passed over.
    std::vector<Ostrel::Handle<SpringBone>> springBones;

    // The stiffness curve over the bones' "stiffnessForce", then the drag
    // curve over their "dragForce".
    void UpdateParameters();
    // Sets the float field fieldName of every bone without its own force
    // settings to baseValue times the curve at the bone's place along it:
    // bone i of n at start + (end - start) * i / (n - 1), start and end the
    // first and last keys' times (a single bone takes start). A curve
    // without keys or an unknown field name changes nothing.
    void UpdateParameter(std::string_view fieldName, float baseValue, const Ostrel::AnimationCurve& curve);

protected:
    void LateUpdate() override;
};

} // namespace Brisa
