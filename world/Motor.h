// Motor: the base of the components that fly their scene object to a target
// within a duration (frame steps by the scaled delta time, the arrival
// callback, the "Stop" message to the children); LinearMotor flies in a
// straight line to a fixed or moving destination, ProjectileMotor along a
// ballistic arc and stops its effect instance on arrival. The Lua callbacks
// are registry reference numbers that the motor owns and releases when it
// calls them or at its destruction. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "world/MotorCallback.h"
#include "world/ProjectileCurve.h"

class FxOne;

class Motor : public Ostrel::Behaviour
{
public:
    // A null dest logs the error "Fly dest must be non-null or KT.Vector3"
    // and returns after storing from, duration and the reference.
    void Fly(const Ostrel::Vector3& from, Ostrel::Transform* dest, float duration, int cbref);
    void Fly(const Ostrel::Vector3& from, const Ostrel::Vector3& destPos, float duration, int cbref);
    // The destination's position while it exists (remembered), else the
    // last one seen or the fixed one.
    Ostrel::Vector3 GetDestPos();

    bool IsArrived() const { return arrived; }
    float GetDuration() const { return duration; }
    float GetLeftDuration() const { return leftDuration; }

protected:
    Motor() = default;
    void Start() override { OnStart(); }
    void Update() override;
    void OnDestroy() override;

    // normalizedDeltaTime is this step's share of the duration,
    // normalizedTime the share flown after it.
    virtual void OnMove(float normalizedDeltaTime, float normalizedTime) = 0;
    virtual void OnStart() {}
    virtual void OnParamReady() {}
    virtual void OnFinishMove() {}

    Ostrel::Vector3 from;
    Ostrel::Handle<Ostrel::Transform> dest;
    bool arrived = false;
    float duration = 4.0f;
    int callbackRef = MotorCallback::NoRef;
    Ostrel::Vector3 lastDestPos;
    float leftDuration = 0.0f;
};

class LinearMotor : public Motor
{
public:
    LinearMotor() = default;

protected:
    void OnParamReady() override {}
    void OnMove(float normalizedDeltaTime, float normalizedTime) override;
};

class ProjectileMotor : public Motor
{
public:
    ProjectileMotor() = default;

    void Projectile(const Ostrel::Vector3& from, const Ostrel::Vector3& forward,
                    const Ostrel::Vector3& destPos, float duration, int cbref);
    // The form scripts use: the effect instance that flies and the finish
    // and clean-up callbacks.
    void Projectile(FxOne* fxOne, const Ostrel::Vector3& from, const Ostrel::Vector3& forward,
                    const Ostrel::Vector3& destPos, float duration, int finishCallbackRef,
                    int cleanupCallbackRef);
    // Calls the clean-up callback and forgets the effect instance.
    void CleanupMove();

    const ProjectileCurve& GetCurve() const { return projectileCurve; }

protected:
    void OnParamReady() override {}
    void OnMove(float normalizedDeltaTime, float normalizedTime) override;
    void OnFinishMove() override;
    void OnDestroy() override;

private:
    Ostrel::Handle<FxOne> m_fxOne;
    Ostrel::Vector3 startForward;
    ProjectileCurve projectileCurve;
    int m_finishCallbackRef = MotorCallback::NoRef;
    int m_cleanupCallbackRef = MotorCallback::NoRef;
};

KT_HOST_TYPE(Motor);
KT_HOST_TYPE(LinearMotor);
KT_HOST_TYPE(ProjectileMotor);
