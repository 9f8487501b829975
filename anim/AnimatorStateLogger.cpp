// The state enter and exit reports of the hero's animator.
#include "anim/AnimatorStateLogger.h"

#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorStateInfo.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

// Writes a warning for state entries and exits. Both callbacks add only their own name and leave
// the rest to Report, which filters by the parent's name and builds the text.
void AnimatorStateLogger::OnStateEnter(Ostrel::Animator& animator, const Ostrel::AnimatorStateInfo& stateInfo,
                                       int layerIndex)
{
    Report("OnStateEnter", animator, stateInfo, layerIndex);
}

void AnimatorStateLogger::OnStateExit(Ostrel::Animator& animator, const Ostrel::AnimatorStateInfo& stateInfo,
                                      int layerIndex)
{
    Report("OnStateExit", animator, stateInfo, layerIndex);
}

void AnimatorStateLogger::Report(const char* what, Ostrel::Animator& animator,
                                 const Ostrel::AnimatorStateInfo& stateInfo, int layerIndex) const
{
    const Ostrel::SceneObject* object = animator.GetSceneObject();
    // Only the direct parent counts, so a root object or one nested deeper is passed over. A
    // parent is found only through a non-null object, which is why object needs no test of its own
    // below.
    const Ostrel::Transform* parent = object != nullptr ? object->GetTransform()->Parent() : nullptr;
    if (parent == nullptr || parent->GetSceneObject()->Name() != "HostPlayer")
        return;
    // An entry on layer 0 reads like "OnStateEnter, animator: Body, layer: 0, state: Run(12345)".
    Ostrel::EngineLog::LogWarning(std::string(what) + ", animator: " + object->Name() +
                                  ", layer: " + std::to_string(layerIndex) + ", state: " + ShowName + "(" +
                                  std::to_string(stateInfo.fullPathHash) + ")");
}
