// The one gyroscope's state and its pending reading.
#include "platform/engine/Gyroscope.h"

namespace Ostrel
{

namespace
{

// Two readings are kept apart: SetReading writes pending, the getters read reading, and
// ApplyPending copies the first to the second, so values do not change between two applications.
struct GyroscopeState
{
    bool enabled = false;
    float updateInterval = 0.0166f;
    GyroscopeReading reading;
    GyroscopeReading pending;
};

GyroscopeState& State()
{
    static GyroscopeState s_state;
    return s_state;
}

} // namespace

bool Gyroscope::Enabled() const
{
    return State().enabled;
}
void Gyroscope::SetEnabled(bool enabled)
{
    State().enabled = enabled;
}
float Gyroscope::UpdateInterval() const
{
    return State().updateInterval;
}
void Gyroscope::SetUpdateInterval(float interval)
{
    State().updateInterval = interval;
}
Quaternion Gyroscope::Attitude() const
{
    return State().reading.attitude;
}
Vector3 Gyroscope::RotationRate() const
{
    return State().reading.rotationRate;
}
Vector3 Gyroscope::RotationRateUnbiased() const
{
    return State().reading.rotationRateUnbiased;
}
Vector3 Gyroscope::Gravity() const
{
    return State().reading.gravity;
}
Vector3 Gyroscope::UserAcceleration() const
{
    return State().reading.userAcceleration;
}
void Gyroscope::SetReading(const GyroscopeReading& reading)
{
    // A second reading set before ApplyPending replaces the first.
    State().pending = reading;
}
void Gyroscope::Reset()
{
    // The pending reading goes too, so one injected before the reset cannot show up after it.
    State() = GyroscopeState{};
}
void Gyroscope::ApplyPending()
{
    // Pending is kept, so the same reading applies again each time until another is set.
    State().reading = State().pending;
}

} // namespace Ostrel
