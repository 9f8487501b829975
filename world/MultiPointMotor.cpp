// The waypoint flight: planning, the frame steps, finish and clean-up.
#include "world/MultiPointMotor.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "util/KTOstrelHelper.h"
#include "util/OstrelExtensions.h"
#include "world/FxMotorController.h"
#include "world/FxOne.h"

#include <algorithm>
#include <stdexcept>

using Ostrel::Vector3;

// Flies an object through waypoints on a schedule fixed at the start. Both Fly forms store their
// values here, fill the waypoint arrays and enter StartMove, which turns path lengths into arrival
// shares from 0 to 1. Update drives TickMove until the duration is used up, calls FinishMove,
// counts down the stay and ends with CleanupMove. m_arrived and m_cleaned mark the current phase,
// and positions are local ones, relative to the reference object.
void MultiPointMotor::StoreFlight(FxOne* fxOne, Ostrel::SceneObject* referenceObj, const Vector3& from,
                                  float stopDistance, float duration, float stayTime,
                                  int arrivePointCallbackRef, int finishCallbackRef, int cleanupCallbackRef)
{
    // The references of an interrupted flight are freed uncalled before the new numbers overwrite
    // them.
    ReleaseAll();
    m_fxOne = fxOne;
    m_referenceObj = referenceObj;
    m_from = from;
    m_stopDistance = stopDistance;
    m_duration = duration;
    m_stayTime = stayTime;
    m_arrivePointCallbackRef = arrivePointCallbackRef;
    m_finishCallbackRef = finishCallbackRef;
    m_cleanupCallbackRef = cleanupCallbackRef;
}

void MultiPointMotor::Fly(FxOne* fxOne, Ostrel::SceneObject* referenceObj, const Vector3& from,
                          const std::vector<Ostrel::Transform*>* destTransformArr, float stopDistance,
                          float duration, float stayTime, int arrivePointCallbackRef, int finishCallbackRef,
                          int cleanupCallbackRef)
{
    StoreFlight(fxOne, referenceObj, from, stopDistance, duration, stayTime, arrivePointCallbackRef,
                finishCallbackRef, cleanupCallbackRef);
    if (destTransformArr == nullptr)
    {
        Ostrel::EngineLog::LogError("Fly destTransformArr must be non-null");
        return;
    }
    m_destTransformArr.emplace();
    // Runs parallel to the transforms and keeps each one's position at the start, which GetPoint
    // falls back on once a transform is gone. A null transform gets zero, the origin of the
    // reference space.
    m_destPosArr.emplace();
    for (Ostrel::Transform* dest : *destTransformArr)
    {
        m_destTransformArr->emplace_back(dest);
        m_destPosArr->push_back(dest != nullptr
                                    ? KTOstrelHelper::ConvertToLocalPos(referenceObj, dest->Position())
                                    : Vector3::Zero());
    }
    StartMove();
}

void MultiPointMotor::Fly(FxOne* fxOne, Ostrel::SceneObject* referenceObj, const Vector3& from,
                          const std::vector<Vector3>* destPosArr, float stopDistance, float duration,
                          float stayTime, int arrivePointCallbackRef, int finishCallbackRef,
                          int cleanupCallbackRef)
{
    StoreFlight(fxOne, referenceObj, from, stopDistance, duration, stayTime, arrivePointCallbackRef,
                finishCallbackRef, cleanupCallbackRef);
    if (destPosArr == nullptr)
    {
        Ostrel::EngineLog::LogError("Fly destPosArr must be non-null");
        return;
    }
    // GetPointCount and GetPoint prefer the transform array, so one left from an earlier flight
    // would hide the new points.
    m_destTransformArr.reset();
    // The points are copied without conversion, so callers must give them in the reference
    // object's local space already.
    m_destPosArr = *destPosArr;
    StartMove();
}

int MultiPointMotor::GetPointCount() const
{
    if (m_destTransformArr)
        return static_cast<int>(m_destTransformArr->size());
    if (m_destPosArr)
        return static_cast<int>(m_destPosArr->size());
    return 0;
}

Vector3 MultiPointMotor::GetPoint(int iPoint) const
{
    if (iPoint == -1)
        return m_from;
    if ((!m_destTransformArr && !m_destPosArr) || iPoint < 0 || iPoint >= GetPointCount())
        throw std::out_of_range("iPoint if out of range");
    const auto i = static_cast<std::size_t>(iPoint);
    if (m_destTransformArr)
    {
        if (Ostrel::Transform* live = (*m_destTransformArr)[i].Get())
            return KTOstrelHelper::ConvertToLocalPos(m_referenceObj.Get(), live->Position());
    }
    if (m_destPosArr && i < m_destPosArr->size())
        return (*m_destPosArr)[i];
    throw std::out_of_range("iPoint if out of range");
}

float MultiPointMotor::GetRadius(int iPoint) const
{
    const int count = GetPointCount();
    return iPoint == count - 1 ? m_stopDistance : 0.0f;
}

// The result is a share of the duration, not seconds. The shares outlive CleanupMove, so this
// still answers when GetPoint has no waypoints left.
float MultiPointMotor::GetPointPlannedTime(int iPoint) const
{
    if (iPoint == -1)
        return 0.0f;
    if (iPoint < 0 || static_cast<std::size_t>(iPoint) >= m_pointPlannedArriveTime.size())
        throw std::out_of_range("iPoint if out of range");
    return m_pointPlannedArriveTime[static_cast<std::size_t>(iPoint)];
}

FxMotorController* MultiPointMotor::GetFxMotorController()
{
    // The flag is separate from the handle so that a search that found nothing is remembered too
    // and not repeated each frame.
    if (!m_hasInitFxMotorControllerCache)
    {
        m_hasInitFxMotorControllerCache = true;
        FxOne* fx = m_fxOne.Get();
        Ostrel::SceneObject* attached = fx != nullptr ? fx->GetFx() : nullptr;
        m_fxMotorControllerCache =
            attached != nullptr ? attached->GetComponent<FxMotorController>() : nullptr;
    }
    return m_fxMotorControllerCache.Get();
}

void MultiPointMotor::ClearFxMotorControllerCache()
{
    m_hasInitFxMotorControllerCache = false;
    m_fxMotorControllerCache = nullptr;
}

void MultiPointMotor::StartMove()
{
    m_leftDuration = m_duration;
    m_leftStayTime = m_stayTime;
    ClearFxMotorControllerCache();
    m_arrived = false;
    m_cleaned = false;
    const int count = GetPointCount();
    std::vector<float> lengths;
    float total = 0.0f;
    Vector3 previous = m_from;
    for (int i = 0; i < count; ++i)
    {
        const Vector3 point = GetPoint(i);
        total += Vector3::Distance(previous, point);
        lengths.push_back(total);
        previous = point;
    }
    // With no waypoints, or all of them at the start, the length would be 0; using 1 keeps the
    // division defined and gives each waypoint the share 0.
    const float pathLength = total > 0.0f ? total : 1.0f;
    m_pointPlannedArriveTime.clear();
    // Legs of 2, 3 and 5 give running lengths 2, 5 and 10, hence shares 0.2, 0.5 and 1. They are
    // not recomputed when a waypoint transform moves later.
    for (const float length : lengths)
        m_pointPlannedArriveTime.push_back(length / pathLength);
    if (FxMotorController* controller = GetFxMotorController())
        controller->setTotalDistance(pathLength);
    m_iNextPoint = 0;
    // Must come before UpdateFixedRadius, which measures from the object's current position.
    GetTransform()->SetLocalPosition(m_from);
    UpdateFixedRadius();
    // An instant flight reports everything and cleans up here, skipping the stay time. This also
    // keeps Update from dividing by a zero duration.
    if (!(m_duration > 0.0f))
    {
        m_arrived = true;
        FinishMove();
        m_cleaned = true;
        CleanupMove();
        return;
    }
    // A step of no time reports waypoints planned at 0 and turns the object towards the next one
    // without moving it.
    TickMove(0.0f, 0.0f);
}

void MultiPointMotor::Update()
{
    float step = 0.0f;
    if (!m_arrived)
    {
        step = std::min(Ostrel::Time::DeltaTime(), m_leftDuration);
        m_leftDuration -= step;
        TickMove(step / m_duration, (m_duration - m_leftDuration) / m_duration);
        if (m_leftDuration <= 0.0f)
        {
            m_arrived = true;
            FinishMove();
        }
        // Also leaves when a callback inside FinishMove has started a new flight, whose first step
        // then waits for the next frame.
        if (!m_arrived)
            return;
    }
    if (m_cleaned)
        return;
    // In the arrival frame only the time beyond the flight counts: a delta of 0.05 with 0.02 left
    // takes 0.03 off the stay. Later frames count in full, as step is then 0.
    m_leftStayTime -= Ostrel::Time::DeltaTime() - step;
    if (m_leftStayTime <= 0.0f)
    {
        m_cleaned = true;
        CleanupMove();
    }
}

void MultiPointMotor::TickMove(float nd, float nt)
{
    Ostrel::Transform* self = GetTransform();
    // A callback may start a new flight: the counts are read again each
    // round.
    while (m_iNextPoint < GetPointCount() &&
           static_cast<std::size_t>(m_iNextPoint) < m_pointPlannedArriveTime.size())
    {
        const float planned = m_pointPlannedArriveTime[static_cast<std::size_t>(m_iNextPoint)];
        // One long step can pass several waypoints: going from 0.1 to 0.5 with shares 0.2 and 0.5
        // reports both before any movement.
        if (nt >= planned)
        {
            MotorCallback::Call(m_arrivePointCallbackRef, false, GetSceneObject(), m_iNextPoint + 1);
            ++m_iNextPoint;
            UpdateFixedRadius();
            continue;
        }
        const Vector3 target = GetPoint(m_iNextPoint);
        const Vector3 position = self->LocalPosition();
        const Vector3 toTarget = target - position;
        // The way left, less the radius, is spread over the time left before this step. At
        // distance 10, radius 0, planned 0.5, nt 0.2 and nd 0.1, that is 10 * 0.1 / 0.4 = 2.5.
        // Since nt is below planned here, the divisor is positive.
        const float amount = (toTarget.Magnitude() - m_nextOrLastPointFixedRadius) * nd / (planned + nd - nt);
        self->SetLocalPosition(position + toTarget.Normalized() * amount);
        OstrelExtensions::TransformExtension::SetLocalForward(self, target - self->LocalPosition());
        if (FxMotorController* controller = GetFxMotorController())
            controller->setProgress(nt);
        return;
    }
    const int count = GetPointCount();
    // With each waypoint passed, the object is put at the stop radius from the last one, on the
    // side it came from. At zero distance there is no such side, so it stays where it is.
    const Vector3 last = count > 0 ? GetPoint(count - 1) : m_from;
    const Vector3 away = self->LocalPosition() - last;
    if (away.Magnitude() > 0.0f)
        self->SetLocalPosition(last + away.Normalized() * m_nextOrLastPointFixedRadius);
}

void MultiPointMotor::UpdateFixedRadius()
{
    const int count = GetPointCount();
    // Past the last waypoint the radius keeps its value, which TickMove needs for the final
    // placement.
    if (m_iNextPoint >= count)
        return;
    // Half the leg caps the stop distance, so a short last leg still moves forward: with a stop
    // distance of 3, a leg of 4 gives radius 2 and a leg of 10 gives 3. Earlier waypoints get 0.
    const float half = Vector3::Distance(GetTransform()->LocalPosition(), GetPoint(m_iNextPoint)) * 0.5f;
    m_nextOrLastPointFixedRadius = std::min(half, m_iNextPoint == count - 1 ? m_stopDistance : 0.0f);
}

void MultiPointMotor::FinishMove()
{
    // Reports the waypoints that TickMove has not reached, which for an instant flight is the
    // whole list.
    for (; m_iNextPoint < GetPointCount(); ++m_iNextPoint)
        MotorCallback::Call(m_arrivePointCallbackRef, false, GetSceneObject(), m_iNextPoint + 1);
    MotorCallback::Release(m_arrivePointCallbackRef);
    MotorCallback::Call(m_finishCallbackRef, true, GetSceneObject());
    if (FxOne* fx = m_fxOne.Get())
        fx->StopPlay();
}

void MultiPointMotor::CleanupMove()
{
    // Called before the arrays are emptied, so the callback can still ask for the waypoints.
    MotorCallback::Call(m_cleanupCallbackRef, true, GetSceneObject());
    m_destTransformArr.reset();
    m_destPosArr.reset();
    m_fxOne = nullptr;
    ClearFxMotorControllerCache();
}

void MultiPointMotor::ReleaseAll()
{
    MotorCallback::Release(m_arrivePointCallbackRef);
    MotorCallback::Release(m_finishCallbackRef);
    MotorCallback::Release(m_cleanupCallbackRef);
}

void MultiPointMotor::OnDestroy()
{
    ReleaseAll();
}
