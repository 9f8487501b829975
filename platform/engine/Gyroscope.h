// The device's gyroscope, reached through Input::Gyro(): its switch, update
// interval and the latest reading. Every Gyroscope value reads and sets the
// one device's state. A reading a test injects with SetReading is seen from
// the next frame's input phase on. Main thread only.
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
    bool Enabled() const;
    void SetEnabled(bool enabled);
    float UpdateInterval() const;
    void SetUpdateInterval(float interval);

    Quaternion Attitude() const;
    Vector3 RotationRate() const;
    Vector3 RotationRateUnbiased() const;
    Vector3 Gravity() const;
    Vector3 UserAcceleration() const;

    void SetReading(const GyroscopeReading& reading);

private:
    friend class Input;

    static void Reset();
    static void ApplyPending();
};

} // namespace Ostrel
