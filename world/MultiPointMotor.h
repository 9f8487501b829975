// MultiPointMotor: flies its scene object from a start point through
// waypoints in turn (transforms, read each frame, or fixed points), in the
// local space of a reference object, so that it reaches each waypoint at the
// share of the duration that its share of the path length gives; it stops
// short of the last one by up to a stop distance, then stays for a while
// before its clean-up. Lua callbacks on each waypoint (numbered from 1), at
// the finish and at the clean-up; they are registry reference numbers the
// motor owns and releases when called or at its destruction. Main thread
// only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "world/MotorCallback.h"

#include <optional>
#include <vector>

class FxMotorController;
class FxOne;

class MultiPointMotor : public Ostrel::Behaviour
{
public:
    MultiPointMotor() = default;

    // A null array logs "Fly destTransformArr must be non-null" (or "Fly
    // destPosArr must be non-null") and returns after storing the other
    // values, without starting.
    void Fly(FxOne* fxOne, Ostrel::SceneObject* referenceObj, const Ostrel::Vector3& from,
             const std::vector<Ostrel::Transform*>* destTransformArr, float stopDistance, float duration,
             float stayTime, int arrivePointCallbackRef, int finishCallbackRef, int cleanupCallbackRef);
    void Fly(FxOne* fxOne, Ostrel::SceneObject* referenceObj, const Ostrel::Vector3& from,
             const std::vector<Ostrel::Vector3>* destPosArr, float stopDistance, float duration,
             float stayTime, int arrivePointCallbackRef, int finishCallbackRef, int cleanupCallbackRef);

    int GetPointCount() const;
    // -1 gives the start point; a live waypoint transform its current
    // position in the reference space. Throws std::out_of_range ("iPoint if
    // out of range") without waypoints or outside them.
    Ostrel::Vector3 GetPoint(int iPoint) const;
    float GetRadius(int iPoint) const;
    // 0 for -1; throws std::out_of_range outside the waypoints.
    float GetPointPlannedTime(int iPoint) const;

    // The controller on the effect instance's template instance, looked up
    // once per flight (null without one).
    FxMotorController* GetFxMotorController();
    void ClearFxMotorControllerCache();

    bool IsArrived() const { return m_arrived; }
    bool IsCleaned() const { return m_cleaned; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void StoreFlight(FxOne* fxOne, Ostrel::SceneObject* referenceObj, const Ostrel::Vector3& from,
                     float stopDistance, float duration, float stayTime, int arrivePointCallbackRef,
                     int finishCallbackRef, int cleanupCallbackRef);
    void StartMove();
    void TickMove(float normalizedDeltaTime, float normalizedTime);
    void UpdateFixedRadius();
    void FinishMove();
    void CleanupMove();
    void ReleaseAll();

    Ostrel::Handle<Ostrel::SceneObject> m_referenceObj;
    Ostrel::Vector3 m_from;
    std::optional<std::vector<Ostrel::Handle<Ostrel::Transform>>> m_destTransformArr;
    std::optional<std::vector<Ostrel::Vector3>> m_destPosArr;
    Ostrel::Handle<FxOne> m_fxOne;
    bool m_hasInitFxMotorControllerCache = false;
    Ostrel::Handle<FxMotorController> m_fxMotorControllerCache;
    bool m_arrived = true;
    bool m_cleaned = true;
    float m_stopDistance = 0.0f;
    float m_duration = 1.0f;
    float m_stayTime = 0.0f;
    int m_arrivePointCallbackRef = MotorCallback::NoRef;
    int m_finishCallbackRef = MotorCallback::NoRef;
    int m_cleanupCallbackRef = MotorCallback::NoRef;
    float m_leftDuration = 0.0f;
    float m_leftStayTime = 0.0f;
    std::vector<float> m_pointPlannedArriveTime;
    int m_iNextPoint = 0;
    float m_nextOrLastPointFixedRadius = 0.0f;
};

KT_HOST_TYPE(MultiPointMotor);
