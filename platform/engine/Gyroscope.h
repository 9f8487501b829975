// The device's gyroscope, reached through Input::Gyro(): its switch, update
// interval and the latest reading. A reading a test injects with SetReading
// is seen from the next frame's input phase on. Main thread only.
#pragma once

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"

namespace Ostrel
{

struct GyroscopeReading
{
    Quaternion attitude = Quaternion::Identity();
    Vector3 rotationRate;
    Vector3 rotationRateUnbiased;
    Vector3 gravity;
    Vector3 userAcceleration;
};

class Gyroscope
{
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    float UpdateInterval() const { return m_updateInterval; }
    void SetUpdateInterval(float interval) { m_updateInterval = interval; }

    const Quaternion& Attitude() const { return m_reading.attitude; }
    const Vector3& RotationRate() const { return m_reading.rotationRate; }
    const Vector3& RotationRateUnbiased() const { return m_reading.rotationRateUnbiased; }
    const Vector3& Gravity() const { return m_reading.gravity; }
    const Vector3& UserAcceleration() const { return m_reading.userAcceleration; }

    void SetReading(const GyroscopeReading& reading) { m_pending = reading; }

private:
    friend class Input;

    void ApplyPending() { m_reading = m_pending; }

    bool m_enabled = false;
    float m_updateInterval = 0.0166f;
    GyroscopeReading m_reading;
    GyroscopeReading m_pending;
};

} // namespace Ostrel
