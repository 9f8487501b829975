// ShakeDetector: a component that turns the frame's accelerometer readings
// into shake events for the Lua global OnShake. A reading whose acceleration
// differs enough from one of the recent readings (those within the time
// window) is a shake; after a shake a quiet interval consumes the readings.
// A non-finite or negative time between readings counts as 0, and the queue
// of recent readings is capped, so bad readings cannot grow it without
// bound. The three parameters are process-wide and survive a game stop.
// Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"

#include <cstddef>
#include <deque>

class ShakeDetector : public Ostrel::Behaviour
{
public:
    // The most readings kept in the window.
    static constexpr std::size_t MaxQueuedEvents = 256;

    // A scene object "ShakeDetector" with the component.
    static void Init();
    static void SetParam(float shakeAccelerationThreshold, float shakeTimeThreshold, float shakeInterval);

    void OnOneAccelerationEvent(const Ostrel::AccelerationEvent& sample);
    // Lua OnShake() when it is not nil, as a logged call; the Lua stack is
    // set back afterwards.
    void RaiseShakeEvent();

    std::size_t QueuedEventCount() const { return m_eventQueue.size(); }

    static inline float m_shakeAccelerationThreshold = 1.0f;
    static inline float m_shakeTimeThreshold = 0.1f;
    static inline float m_shakeInterval = 0.18f;

protected:
    void Update() override;

private:
    std::deque<Ostrel::AccelerationEvent> m_eventQueue;
    float m_leftShakeInterval = 0.0f;
};
