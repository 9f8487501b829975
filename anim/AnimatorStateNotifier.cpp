// The state notifier's frame walk and its Lua description.
#include "anim/AnimatorStateNotifier.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Animator.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <utility>

Ostrel::Animator* AnimatorStateNotifier::FindAnimator()
{
    if (m_animator.Get() == nullptr && GetSceneObject() != nullptr)
        m_animator = GetSceneObject()->GetComponent<Ostrel::Animator>();
    return m_animator.Get();
}

bool AnimatorStateNotifier::RegisterState(int layer, const std::string& stateFullPath)
{
    Ostrel::Animator* animator = FindAnimator();
    if (animator == nullptr || animator->GetRuntimeAnimatorController() == nullptr ||
        !animator->IsActiveAndEnabled())
        return false;
    const std::int32_t hash = Ostrel::Animator::StringToHash(stateFullPath);
    if (!animator->HasState(layer, hash))
        return false;
    m_registeredStates.emplace(hash, stateFullPath);
    // Registered again after it fired in this walk: a new registration.
    if (m_raising && std::find(m_toRemovedList.begin(), m_toRemovedList.end(), hash) != m_toRemovedList.end())
        m_registeredWhileRaising.push_back(hash);
    SetEnabled(true);
    return true;
}

void AnimatorStateNotifier::Update()
{
    Ostrel::Animator* animator = FindAnimator();
    if (animator == nullptr || animator->GetRuntimeAnimatorController() == nullptr)
    {
        SetEnabled(false);
        return;
    }
    if (!animator->IsInitialized())
        return;
    // A listener may destroy this component or the animator, or register
    // states: the registrations are looked up, never walked, and each step
    // checks what still lives.
    const Ostrel::Handle<AnimatorStateNotifier> self(this);
    const Ostrel::Handle<Ostrel::Animator> watched(animator);
    m_raising = true;
    for (int layer = 0; watched.Get() != nullptr && layer < watched.Get()->LayerCount(); ++layer)
    {
        const std::int32_t hash = watched.Get()->GetCurrentAnimatorStateInfo(layer).fullPathHash;
        const auto found = m_registeredStates.find(hash);
        if (found == m_registeredStates.end() ||
            std::find(m_toRemovedList.begin(), m_toRemovedList.end(), hash) != m_toRemovedList.end())
            continue;
        m_toRemovedList.push_back(hash);
        const std::string path = found->second;
        m_onStateActivate.Invoke(path);
        if (self.Get() == nullptr)
            return;
    }
    m_raising = false;
    // A state registered again during the raise is a new registration: it
    // stays for the next time its state is current.
    std::vector<std::int32_t> removed = std::exchange(m_toRemovedList, {});
    for (std::int32_t hash : removed)
        if (std::find(m_registeredWhileRaising.begin(), m_registeredWhileRaising.end(), hash) ==
            m_registeredWhileRaising.end())
            m_registeredStates.erase(hash);
    m_registeredWhileRaising.clear();
    if (m_registeredStates.empty())
        SetEnabled(false);
}

namespace
{

Ostrel::Events::PersistentEventBase* StateActivateEventOf(AnimatorStateNotifier& notifier)
{
    return &notifier.m_onStateActivate;
}

} // namespace

KT_BIND_CLASS(AnimatorStateNotifier, LuaOstrelEventHandler, "AnimatorStateNotifier", true,
              LuaBind::Method<&AnimatorStateNotifier::RegisterState>("RegisterState"),
              LuaBind::Property<&StateActivateEventOf, nullptr>("onStateActivate"));
