// KTUtilityForLua: the angle and vector math the scripts call (degrees
// unless named otherwise, single precision, t clamped to [0, 1]) and the
// capability flag versionFlag_MovemapCast_SortBugFixed. The physics queries
// that scripts reach through this class are Lua functions of its bound
// description.
#pragma once

#include "platform/engine/Vector3.h"

class KTUtilityForLua
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~KTUtilityForLua() = default;

    static constexpr bool versionFlag_MovemapCast_SortBugFixed = true;

    static float DeltaAngle(float current, float target);
    static float DeltaRadAngle(float current, float target);
    static float LerpAngle(float a, float b, float t);
    static Ostrel::Vector3 LerpAngles(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float t);
    // 0 to 180; 0 when either vector is (nearly) zero.
    static float Vector3Angle(const Ostrel::Vector3& a, const Ostrel::Vector3& b);
    static Ostrel::Vector3 Vector3Lerp(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float t);
    // The direction turns along the great circle, the length goes linearly.
    static Ostrel::Vector3 Vector3Slerp(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float t);
    static Ostrel::Vector3 LerpDir(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float t);
    static Ostrel::Vector3 SmoothLerpDir(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float deltaTime,
                                         float totalTime, float decelerateTime);
    static bool GetVersionFlag() { return versionFlag_MovemapCast_SortBugFixed; }
};
