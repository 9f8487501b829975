// MotorCallback: the Lua callbacks of the motors, held as plain registry
// reference numbers (NoRef when none). Calling one pushes the motor's scene
// object (and, for a waypoint, its number) and calls the function through
// the bridge's logged call; a one-shot callback is released first.
#pragma once

namespace Ostrel
{
class SceneObject;
}

namespace MotorCallback
{

inline constexpr int NoRef = -2;

// Calls ref with object (and point when point > 0). A one-shot reference is
// released and set to NoRef before the call. Nothing for NoRef or without a
// Lua state.
void Call(int& ref, bool oneShot, Ostrel::SceneObject* object, int point = 0);
// Releases ref when held (and a Lua state exists) and sets it to NoRef.
void Release(int& ref);

} // namespace MotorCallback
