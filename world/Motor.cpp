// The motors' frame steps and flights.
#include "world/Motor.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/MessageDelivery.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "world/FxOne.h"

#include <algorithm>
#include <vector>

using Ostrel::Vector3;

// Moves a scene object along a path by the share of the flight time that has passed. Fly stores
// the target and resets the clock; Update then advances it, hands each step to the subclass's
// OnMove, and on arrival notifies the children, the callback and OnFinishMove in that order.
// LinearMotor asks GetDestPos for the target on each step, while ProjectileMotor samples a curve
// computed once at launch.
void Motor::Fly(const Vector3& from_, Ostrel::Transform* dest_, float duration_, int cbref)
{
    from = from_;
    duration = duration_;
    arrived = false;
    // The callback of a flight still under way is dropped uncalled; overwriting the number without
    // this would leave its function in the registry.
    MotorCallback::Release(callbackRef);
    callbackRef = cbref;
    dest = dest_;
    if (dest_ == nullptr)
    {
        Ostrel::EngineLog::LogError("Fly dest must be non-null or KT.Vector3");
        return;
    }
    // Gives GetDestPos an answer even if the transform is gone before the first step.
    lastDestPos = dest_->Position();
    leftDuration = duration;
    OnParamReady();
}

void Motor::Fly(const Vector3& from_, const Vector3& destPos, float duration_, int cbref)
{
    from = from_;
    duration = duration_;
    arrived = false;
    MotorCallback::Release(callbackRef);
    callbackRef = cbref;
    dest = nullptr;
    lastDestPos = destPos;
    leftDuration = duration;
    OnParamReady();
}

Vector3 Motor::GetDestPos()
{
    if (Ostrel::Transform* live = dest.Get())
        lastDestPos = live->Position();
    return lastDestPos;
}

void Motor::Update()
{
    if (arrived)
        return;
    // The last step is cut to the time left, so the share flown ends at exactly 1: with 0.02 left
    // and a delta of 0.05, the step is 0.02.
    const float step = std::min(Ostrel::Time::DeltaTime(), leftDuration);
    leftDuration -= step;
    // A flight without duration takes its whole path in one step.
    if (duration > 0.0f)
        OnMove(step / duration, (duration - leftDuration) / duration);
    else
        OnMove(1.0f, 1.0f);
    if (leftDuration > 0.0f)
        return;
    arrived = true;
    Ostrel::Transform* self = GetTransform();
    // The children are collected as handles first, because a "Stop" handler may destroy or move
    // children while the messages go out.
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> children;
    for (int i = 0; i < self->ChildCount(); ++i)
        children.emplace_back(self->GetChild(i)->GetSceneObject());
    for (const auto& child : children)
        if (Ostrel::SceneObject* live = child.Get())
            Ostrel::MessageDelivery::SendMessage(*live, "Stop");
    MotorCallback::Call(callbackRef, true, GetSceneObject());
    OnFinishMove();
}

void Motor::OnDestroy()
{
    MotorCallback::Release(callbackRef);
}

void LinearMotor::OnMove(float nd, float nt)
{
    if (!(nd > 0.0f))
        return;
    Ostrel::Transform* self = GetTransform();
    const Vector3 target = GetDestPos();
    const Vector3 d = target - self->Position();
    // The share of the remaining way, not of the whole path, so a moving target is still met on
    // time. With steps of a quarter it is 1/4, 1/3, 1/2 and then 1.
    const float share = nd / (nd + 1.0f - nt);
    self->SetPosition(self->Position() + d * share);
    const Vector3 up =
        d == Vector3::Up() ? Vector3::Up() : Vector3::Cross(d, Vector3::Cross(Vector3::Up(), d));
    self->LookAt(target, up);
}

void ProjectileMotor::Projectile(const Vector3& from_, const Vector3& forward, const Vector3& destPos,
                                 float duration_, int cbref)
{
    Fly(from_, destPos, duration_, cbref);
    startForward = forward;
    projectileCurve.CalculateCurve(from_, forward, destPos);
    OnParamReady();
}

void ProjectileMotor::Projectile(FxOne* fxOne, const Vector3& from_, const Vector3& forward,
                                 const Vector3& destPos, float duration_, int finishCallbackRef,
                                 int cleanupCallbackRef)
{
    // The base gets NoRef, so its own arrival call does nothing and OnFinishMove reports the
    // finish instead.
    Projectile(from_, forward, destPos, duration_, MotorCallback::NoRef);
    m_fxOne = fxOne;
    MotorCallback::Release(m_finishCallbackRef);
    MotorCallback::Release(m_cleanupCallbackRef);
    m_finishCallbackRef = finishCallbackRef;
    m_cleanupCallbackRef = cleanupCallbackRef;
}

void ProjectileMotor::CleanupMove()
{
    MotorCallback::Call(m_cleanupCallbackRef, true, GetSceneObject());
    m_fxOne = nullptr;
}

void ProjectileMotor::OnMove(float nd, float nt)
{
    if (!(nd > 0.0f))
        return;
    Vector3 position;
    Vector3 direction;
    projectileCurve.GetCurvePositionDirection(nt, position, direction);
    Ostrel::Transform* self = GetTransform();
    self->SetPosition(position);
    self->SetForward(direction);
}

void ProjectileMotor::OnFinishMove()
{
    MotorCallback::Call(m_finishCallbackRef, true, GetSceneObject());
    // The handle is read after the finish callback, which may have destroyed the effect.
    if (FxOne* fx = m_fxOne.Get())
        fx->StopPlay();
    CleanupMove();
}

void ProjectileMotor::OnDestroy()
{
    Motor::OnDestroy();
    MotorCallback::Release(m_finishCallbackRef);
    MotorCallback::Release(m_cleanupCallbackRef);
}
