// The ease set of the tween library: every ease as a function of (start,
// end, value), the lookup by method at start 0 and end 1, and the two
// helpers Punch and Clerp.
#pragma once

#include "anim/TarlinTweenTypes.h"

namespace TarlinAnimation::Core
{

class TarlinEaseAction
{
public:
    // The ease of type at t (start 0, end 1); a type outside the set gives t
    // unchanged.
    static float GetEaseAction(float t, TarlinEaseMethod type);

    // Interpolation with value clamped to 0..1.
    static float Linear(float start, float end, float value);
    static float Spring(float start, float end, float value);
    static float EaseInQuad(float start, float end, float value);
    static float EaseOutQuad(float start, float end, float value);
    static float EaseInOutQuad(float start, float end, float value);
    static float EaseInCubic(float start, float end, float value);
    static float EaseOutCubic(float start, float end, float value);
    static float EaseInOutCubic(float start, float end, float value);
    static float EaseInQuart(float start, float end, float value);
    static float EaseOutQuart(float start, float end, float value);
    static float EaseInOutQuart(float start, float end, float value);
    static float EaseInQuint(float start, float end, float value);
    static float EaseOutQuint(float start, float end, float value);
    static float EaseInOutQuint(float start, float end, float value);
    static float EaseInSine(float start, float end, float value);
    static float EaseOutSine(float start, float end, float value);
    static float EaseInOutSine(float start, float end, float value);
    static float EaseInExpo(float start, float end, float value);
    static float EaseOutExpo(float start, float end, float value);
    static float EaseInOutExpo(float start, float end, float value);
    static float EaseInCirc(float start, float end, float value);
    static float EaseOutCirc(float start, float end, float value);
    static float EaseInOutCirc(float start, float end, float value);
    static float EaseInBounce(float start, float end, float value);
    static float EaseOutBounce(float start, float end, float value);
    static float EaseInOutBounce(float start, float end, float value);
    static float EaseInBack(float start, float end, float value);
    static float EaseOutBack(float start, float end, float value);
    static float EaseInOutBack(float start, float end, float value);
    static float EaseInElastic(float start, float end, float value);
    static float EaseOutElastic(float start, float end, float value);
    static float EaseInOutElastic(float start, float end, float value);

    // A decaying shake: 0 at t 0 and 1.
    static float Punch(float amplitude, float t);
    // Angles in degrees along the shorter arc; a difference of exactly 180
    // either way is interpolated directly.
    static float Clerp(float start, float end, float t);
};

} // namespace TarlinAnimation::Core
