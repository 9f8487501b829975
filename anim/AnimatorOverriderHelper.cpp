// Cloning a model with an override controller of its own.
#include "anim/AnimatorOverriderHelper.h"

#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/SceneObject.h"

#include <vector>

// Instantiates a model and, if the clone's animator runs an override controller, swaps in a new
// one with the same base, clip pairs and name. A clone without an animator, or with another kind
// of controller, is returned as instantiated.
Ostrel::SceneObject* AnimatorOverriderHelper::CloneModel(const Ostrel::SceneObject* model)
{
    Ostrel::SceneObject* clone = Ostrel::Instantiate(model, nullptr, true);
    if (clone == nullptr)
        return nullptr;
    Ostrel::Animator* animator = clone->GetComponent<Ostrel::Animator>();
    if (animator == nullptr)
        return clone;
    auto* shared =
        dynamic_cast<Ostrel::AnimatorOverrideController*>(animator->GetRuntimeAnimatorController());
    if (shared == nullptr)
        return clone;
    // Built on the base, not on the shared controller, so the overrides must be copied over
    // separately.
    Ostrel::AnimatorOverrideController* own =
        Ostrel::AnimatorOverrideController::Create(shared->BaseController());
    std::vector<Ostrel::AnimatorOverrideController::ClipPair> overrides;
    shared->GetOverrides(overrides);
    own->ApplyOverrides(overrides);
    own->SetName(shared->Name());
    animator->SetRuntimeAnimatorController(own);
    return clone;
}
