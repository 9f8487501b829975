// SpringManager: the late-update step of the bones and the spreading of the
// force curves.
#include "anim/SpringManager.h"

namespace Brisa
{

// Steps the bones in late update and passes itself along, as the source of the ratio for a bone
// that has no manager of its own. A step reads the parent's current rotation, so a bone listed
// after its parent follows the parent's new pose in the same frame. UpdateParameters runs apart
// from this and overwrites the stiffness and drag that later steps use.
void SpringManager::LateUpdate()
{
    if (dynamicRatio == 0.0f)
        return;
    for (const Ostrel::Handle<SpringBone>& entry : springBones)
    {
        SpringBone* bone = entry.Get();
        // The comparison is strict: a bone with threshold 0.01 rests at a ratio of 0.01.
        if (bone != nullptr && bone->threshold < dynamicRatio)
            bone->UpdateSpring(this);
    }
}

void SpringManager::UpdateParameters()
{
    UpdateParameter("stiffnessForce", stiffnessForce, stiffnessCurve);
    UpdateParameter("dragForce", dragForce, dragCurve);
}

void SpringManager::UpdateParameter(std::string_view fieldName, float baseValue,
                                    const Ostrel::AnimationCurve& curve)
{
    const auto& keys = curve.Keys();
    if (keys.empty())
        return;
    const float start = keys.front().time;
    const float end = keys.back().time;
    const std::size_t n = springBones.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        SpringBone* bone = springBones[i].Get();
        if (bone == nullptr || bone->isUseEachBoneForceSettings)
            continue;
        float* field = bone->FloatField(fieldName);
        // The names FloatField knows are the same for every bone, so one miss ends the loop.
        if (field == nullptr)
            return;
        // Of five bones, bone 2 lies at 2 / 4 = 0.5. Skipped bones still count in i and n, so the
        // others keep their places; the test for n > 1 avoids dividing by zero.
        const float along = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        *field = baseValue * curve.Evaluate(start + (end - start) * along);
    }
}

} // namespace Brisa
