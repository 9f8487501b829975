// FxMotorController: sits on an effect template and shows a motor's flight
// on an animator: the progress scrubs a state (the light-weight animator of
// the same object, else the engine animator), and the total distance and
// two free parameters ("distance", "x", "y") are handed on as floats.
// Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string>

class LitAnimator;

namespace Ostrel
{
class Animator;
}

class FxMotorController : public Ostrel::Behaviour
{
public:
    FxMotorController() = default;

    float progress() const { return m_progress; }
    void setProgress(float value);
    float totalDistance() const { return m_totalDistance; }
    void setTotalDistance(float value);
    float animatorParamX() const { return m_animatorParamX; }
    void setAnimatorParamX(float value);
    float animatorParamY() const { return m_animatorParamY; }
    void setAnimatorParamY(float value);

    // Stores p and shows it. The light-weight animator (when present and a
    // state name is set) stops and plays its motor state at p, or logs "Can't
    // find: Base Layer." + the state name when it lacks that state;
    // otherwise the engine animator plays the named state at p.
    void SetProgress(float p);
    void SetTotalDistance(float d);
    void SetAnimatorParamX(float v);
    void SetAnimatorParamY(float v);

    Ostrel::Animator* GetAnimator() const { return m_animator.Get(); }
    void SetAnimator(Ostrel::Animator* animator) { m_animator = animator; }
    // Fetched from the same object on first use.
    LitAnimator* litAnimator();

    std::string m_animatorStateName;
    std::string m_litAnimatorStatename = "Base Layer.fxMotor_Default";
    bool bRandomX = false;
    bool bRandomY = false;

protected:
    void OnEnable() override;

private:
    Ostrel::Handle<Ostrel::Animator> m_animator;
    Ostrel::Handle<LitAnimator> m_litAnimator;
    bool m_litAnimatorFetched = false;
    float m_progress = 0.0f;
    float m_totalDistance = 10.0f;
    float m_animatorParamX = 0.0f;
    float m_animatorParamY = 0.0f;
};

KT_HOST_TYPE(FxMotorController);
