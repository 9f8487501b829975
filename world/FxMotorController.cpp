// The flight's progress and parameters on the animators.
#include "world/FxMotorController.h"

#include "anim/AnimationBindings.h"
#include "anim/LitAnimator.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Animator.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneObject.h"

// Scrubs an animator state to a flight's progress and hands three floats to the animators. The
// lower-case setters compare with the stored value and forward only a change, while the
// capitalised ones store and apply without comparing. OnEnable goes through the capitalised ones
// to show the stored values again. The light-weight animator is looked up once on this object, and
// a miss is remembered too, so one added after the first lookup is not noticed.
LitAnimator* FxMotorController::litAnimator()
{
    if (!m_litAnimatorFetched)
    {
        m_litAnimatorFetched = true;
        m_litAnimator = GetSceneObject()->GetComponent<LitAnimator>();
    }
    return m_litAnimator.Get();
}

void FxMotorController::setProgress(float value)
{
    if (value != m_progress)
        SetProgress(value);
}

void FxMotorController::setTotalDistance(float value)
{
    if (value != m_totalDistance)
        SetTotalDistance(value);
}

void FxMotorController::setAnimatorParamX(float value)
{
    if (value != m_animatorParamX)
        SetAnimatorParamX(value);
}

void FxMotorController::setAnimatorParamY(float value)
{
    if (value != m_animatorParamY)
        SetAnimatorParamY(value);
}

// The value is stored before the name check, so progress set while no state name is given is kept
// and shown by the next OnEnable.
void FxMotorController::SetProgress(float p)
{
    m_progress = p;
    if (m_animatorStateName.empty())
        return;
    // The light-weight animator takes precedence: once it is found, both paths below return, so
    // the engine animator is not tried even when the state is missing.
    if (LitAnimator* lit = litAnimator())
    {
        // Speed 0 keeps the animator from running on by itself; the pose moves only when a new
        // progress arrives.
        lit->SetSpeed(0.0f);
        // The lookup hashes the full path with its layer, so a state name of "Fly" is looked up as
        // "Base Layer.Fly".
        const std::string stateName = "Base Layer." + m_animatorStateName;
        if (!lit->HasState(0, Ostrel::NameHash(stateName)))
        {
            Ostrel::EngineLog::LogWarning("Can't find: " + stateName);
            return;
        }
        lit->Play(m_litAnimatorStatename, 0, p);
        return;
    }
    if (Ostrel::Animator* animator = m_animator.Get())
    {
        animator->SetSpeed(0.0f);
        if (animator->HasState(0, Ostrel::Animator::StringToHash(m_animatorStateName)))
            animator->Play(m_animatorStateName, 0, p);
    }
}

void FxMotorController::SetTotalDistance(float d)
{
    m_totalDistance = d;
    if (Ostrel::Animator* animator = m_animator.Get())
        animator->SetFloat("distance", d);
    if (LitAnimator* lit = m_litAnimator.Get())
        lit->SetFloat("distance", d);
}

void FxMotorController::SetAnimatorParamX(float v)
{
    m_animatorParamX = v;
    if (Ostrel::Animator* animator = m_animator.Get())
        animator->SetFloat("x", v);
    if (LitAnimator* lit = litAnimator())
        lit->SetFloat("x", v);
}

void FxMotorController::SetAnimatorParamY(float v)
{
    m_animatorParamY = v;
    if (Ostrel::Animator* animator = m_animator.Get())
        animator->SetFloat("y", v);
    if (LitAnimator* lit = litAnimator())
        lit->SetFloat("y", v);
}

void FxMotorController::OnEnable()
{
    // The stored value equals itself, so setProgress would skip this call; SetProgress is needed
    // to show it again.
    SetProgress(m_progress);
    SetTotalDistance(m_totalDistance);
    // A random value replaces the stored one at each enable. With the flag off, the parameter is
    // not sent from here.
    if (bRandomX)
        SetAnimatorParamX(Ostrel::Random::Range(-1.0f, 1.0f));
    if (bRandomY)
        SetAnimatorParamY(Ostrel::Random::Range(-1.0f, 1.0f));
}

// Numeric properties bind to the comparing setters, so writing an equal value from a script does
// nothing. The state name is a plain field: changing it shows nothing until the next progress that
// differs, or the next enable.
KT_BIND_CLASS(
    FxMotorController, Ostrel::Behaviour, "FxMotorController", true,
    LuaBind::Property<&FxMotorController::GetAnimator, &FxMotorController::SetAnimator>("m_animator"),
    LuaBind::Property<&FxMotorController::litAnimator, nullptr>("litAnimator"),
    LuaBind::Field<&FxMotorController::m_animatorStateName>("animatorStateName"),
    LuaBind::Field<&FxMotorController::bRandomX>("bRandomX"),
    LuaBind::Field<&FxMotorController::bRandomY>("bRandomY"),
    LuaBind::Property<&FxMotorController::progress, &FxMotorController::setProgress>("progress"),
    LuaBind::Property<&FxMotorController::totalDistance, &FxMotorController::setTotalDistance>(
        "totalDistance"),
    LuaBind::Property<&FxMotorController::animatorParamX, &FxMotorController::setAnimatorParamX>(
        "animatorParamX"),
    LuaBind::Property<&FxMotorController::animatorParamY, &FxMotorController::setAnimatorParamY>(
        "animatorParamY"));
