// The UI open and close triggers and their Lua description.
#include "anim/UIAnimator.h"

#include "anim/AnimationBindings.h"
#include "anim/LitAnimator.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Animator.h"
#include "platform/engine/SceneObject.h"

namespace OstrelAssist
{

// Finds an animator on the same scene object and fires one of three competing triggers on it.
// Start and the trigger methods run Init while m_inited is false, and Init leaves the flag false
// when it finds no usable animator, so a later call searches again. Trigger then works from the
// stored handle and hashes, where 0 stands for a trigger that was not found.
void UIAnimator::Init()
{
    Ostrel::SceneObject* object = GetSceneObject();
    if (object == nullptr)
        return;
    // This branch returns, so m_animator stays empty even when the object also has an engine
    // animator. Unlike that one, the lit animator is accepted without an enabled check.
    if (LitAnimator* lit = object->GetComponent<LitAnimator>())
    {
        m_litAnimator = lit;
        // The last of equal names wins.
        for (const auto& parameter : lit->parameters)
        {
            if (parameter == nullptr)
                continue;
            if (parameter->name == "Open")
                m_openHash = parameter->nameHash();
            else if (parameter->name == "Close")
                m_closeHash = parameter->nameHash();
            else if (parameter->name == "Default")
                m_defaultHash = parameter->nameHash();
        }
        m_inited = true;
        return;
    }
    Ostrel::Animator* animator = object->GetComponent<Ostrel::Animator>();
    if (animator == nullptr || !animator->IsActiveAndEnabled())
        return;
    m_animator = animator;
    for (const Ostrel::AnimatorControllerParameter& parameter : animator->Parameters())
    {
        if (parameter.name == "Open")
            m_openHash = parameter.NameHash();
        else if (parameter.name == "Close")
            m_closeHash = parameter.NameHash();
        else if (parameter.name == "Default")
            m_defaultHash = parameter.NameHash();
    }
    m_inited = true;
}

void UIAnimator::Start()
{
    // A trigger call that came before Start may already have run Init; returning here keeps an
    // earlier TriggerClose from being overridden by the opening.
    if (m_inited)
        return;
    Init();
    TriggerOpen();
}

bool UIAnimator::Trigger(std::int32_t set, std::int32_t reset1, std::int32_t reset2)
{
    // Leaving before the resets keeps the other triggers as they were: with only "Open" and
    // "Close" present, m_defaultHash is 0 and TriggerDefault returns false while a pending "Open"
    // stays set.
    if (set == 0)
        return false;
    if (LitAnimator* lit = m_litAnimator.Get())
    {
        // The resets come before the set, so an earlier trigger that no transition has used up
        // cannot compete with the new one. A hash of 0 is skipped.
        if (reset1 != 0)
            lit->ResetTrigger(reset1);
        if (reset2 != 0)
            lit->ResetTrigger(reset2);
        lit->SetTrigger(set);
        return true;
    }
    if (Ostrel::Animator* animator = m_animator.Get())
    {
        if (reset1 != 0)
            animator->ResetTrigger(reset1);
        if (reset2 != 0)
            animator->ResetTrigger(reset2);
        animator->SetTrigger(set);
        return true;
    }
    return false;
}

bool UIAnimator::TriggerOpen()
{
    if (!m_inited)
        Init();
    return Trigger(m_openHash, m_closeHash, m_defaultHash);
}

bool UIAnimator::TriggerClose()
{
    if (!m_inited)
        Init();
    return Trigger(m_closeHash, m_openHash, m_defaultHash);
}

bool UIAnimator::TriggerDefault()
{
    if (!m_inited)
        Init();
    return Trigger(m_defaultHash, m_openHash, m_closeHash);
}

void UIAnimator::TriggerSound(const std::string& /*soundPath*/) {}

} // namespace OstrelAssist

using OstrelAssist::UIAnimator;

KT_BIND_CLASS(UIAnimator, Ostrel::Behaviour, "OstrelAssist.UIAnimator", true,
              LuaBind::Method<&UIAnimator::TriggerOpen>("TriggerOpen"),
              LuaBind::Method<&UIAnimator::TriggerClose>("TriggerClose"),
              LuaBind::Method<&UIAnimator::TriggerDefault>("TriggerDefault"),
              LuaBind::Method<&UIAnimator::TriggerSound>("TriggerSound"),
              LuaBind::Property<&UIAnimator::GetAnimator, nullptr>("Animator"),
              LuaBind::Property<&UIAnimator::GetLitAnimator, nullptr>("LitAnimator"),
              LuaBind::Field<&UIAnimator::m_OpenSoundPath>("OpenSoundPath"),
              LuaBind::Field<&UIAnimator::m_CloseSoundPath>("CloseSoundPath"));
