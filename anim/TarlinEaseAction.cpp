// The ease set: the standard easing equations with the overshoot, bounce
// and elastic constants of this library (elastic period 0.3 in all forms,
// amplitude the change; the expo forms keep their 2^-10 ends), and a spring
// of its own.
#include "anim/TarlinEaseAction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TarlinAnimation::Core
{

namespace
{

// Turns tween progress into an eased factor by selecting a curve and running it from 0 to 1. The
// ease curves first reduce end to the change, end - start, shape it by the progress and add start
// back. Out forms mirror the In forms, and the InOut forms join the two at the midpoint. Linear
// and Spring clamp their progress; the others take it as given. No state is kept, so calls are
// independent of each other.
constexpr float kPi = std::numbers::pi_v<float>;
// With this value the back curves overshoot by about a tenth of the change.
constexpr float kBack = 1.70158f;
// Length of one oscillation in progress units; a quarter of it, 0.075, is the phase shift in the
// elastic forms.
constexpr float kElasticPeriod = 0.3f;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

float TarlinEaseAction::GetEaseAction(float t, TarlinEaseMethod type)
{
    switch (type)
    {
    case TarlinEaseMethod::Linear:
        return Linear(0.0f, 1.0f, t);
    case TarlinEaseMethod::Spring:
        return Spring(0.0f, 1.0f, t);
    case TarlinEaseMethod::InBack:
        return EaseInBack(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutBack:
        return EaseOutBack(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutBack:
        return EaseInOutBack(0.0f, 1.0f, t);
    case TarlinEaseMethod::InQuad:
        return EaseInQuad(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutQuad:
        return EaseOutQuad(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutQuad:
        return EaseInOutQuad(0.0f, 1.0f, t);
    case TarlinEaseMethod::InCubic:
        return EaseInCubic(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutCubic:
        return EaseOutCubic(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutCubic:
        return EaseInOutCubic(0.0f, 1.0f, t);
    case TarlinEaseMethod::InQuart:
        return EaseInQuart(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutQuart:
        return EaseOutQuart(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutQuart:
        return EaseInOutQuart(0.0f, 1.0f, t);
    case TarlinEaseMethod::InQuint:
        return EaseInQuint(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutQuint:
        return EaseOutQuint(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutQuint:
        return EaseInOutQuint(0.0f, 1.0f, t);
    case TarlinEaseMethod::InSine:
        return EaseInSine(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutSine:
        return EaseOutSine(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutSine:
        return EaseInOutSine(0.0f, 1.0f, t);
    case TarlinEaseMethod::InExpo:
        return EaseInExpo(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutExpo:
        return EaseOutExpo(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutExpo:
        return EaseInOutExpo(0.0f, 1.0f, t);
    case TarlinEaseMethod::InCirc:
        return EaseInCirc(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutCirc:
        return EaseOutCirc(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutCirc:
        return EaseInOutCirc(0.0f, 1.0f, t);
    case TarlinEaseMethod::InBounce:
        return EaseInBounce(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutBounce:
        return EaseOutBounce(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutBounce:
        return EaseInOutBounce(0.0f, 1.0f, t);
    case TarlinEaseMethod::InElastic:
        return EaseInElastic(0.0f, 1.0f, t);
    case TarlinEaseMethod::OutElastic:
        return EaseOutElastic(0.0f, 1.0f, t);
    case TarlinEaseMethod::InOutElastic:
        return EaseInOutElastic(0.0f, 1.0f, t);
    }
    // An unlisted method returns t unclamped: 1.2 stays 1.2, where Linear would give 1.
    return t;
}

float TarlinEaseAction::Linear(float start, float end, float value)
{
    return start + (end - start) * Clamp01(value);
}

float TarlinEaseAction::Spring(float start, float end, float value)
{
    // The clamp is needed below: past 1, the base 1 - v would be negative, and a fractional power
    // of it is not a number.
    const float v = Clamp01(value);
    // The sine term vanishes at both ends, so p is exactly 0 and 1 there. Halfway, p is already
    // about 1.05, past the target.
    const float p = (std::sin(v * kPi * (0.2f + 2.5f * v * v * v)) * std::pow(1.0f - v, 2.2f) + v) *
                    (1.0f + 1.2f * (1.0f - v));
    return start + (end - start) * p;
}

float TarlinEaseAction::EaseInQuad(float start, float end, float value)
{
    end -= start;
    // From 10 to 20 at 0.5 this gives 12.5.
    return end * value * value + start;
}

float TarlinEaseAction::EaseOutQuad(float start, float end, float value)
{
    end -= start;
    // From 10 to 20 at 0.5 this gives 17.5, the mirror of EaseInQuad.
    return -end * value * (value - 2.0f) + start;
}

float TarlinEaseAction::EaseInOutQuad(float start, float end, float value)
{
    // Doubled so that each half spans one unit: 0.25 becomes 0.5 and eases to 0.125, while 0.75
    // becomes 1.5 and eases to 0.875. Both branches meet at 0.5.
    value /= 0.5f;
    end -= start;
    if (value < 1.0f)
        return end * 0.5f * value * value + start;
    value -= 1.0f;
    return -end * 0.5f * (value * (value - 2.0f) - 1.0f) + start;
}

float TarlinEaseAction::EaseInCubic(float start, float end, float value)
{
    end -= start;
    return end * value * value * value + start;
}

float TarlinEaseAction::EaseOutCubic(float start, float end, float value)
{
    // Shifts progress to -1..0, where the cube is negative; adding 1 lifts it back. At 0.5 the
    // factor is 0.875.
    value -= 1.0f;
    end -= start;
    return end * (value * value * value + 1.0f) + start;
}

float TarlinEaseAction::EaseInOutCubic(float start, float end, float value)
{
    value /= 0.5f;
    end -= start;
    if (value < 1.0f)
        return end * 0.5f * value * value * value + start;
    // Subtracts 2, not 1, so the second half runs from -1 to 0: progress 0.75 gives -0.5 and a
    // factor of 0.9375.
    value -= 2.0f;
    return end * 0.5f * (value * value * value + 2.0f) + start;
}

float TarlinEaseAction::EaseInQuart(float start, float end, float value)
{
    end -= start;
    return end * value * value * value * value + start;
}

float TarlinEaseAction::EaseOutQuart(float start, float end, float value)
{
    value -= 1.0f;
    end -= start;
    // An even power loses the sign of the shifted value, hence the negated change and the -1,
    // unlike the cubic form. At 0.5 the factor is 0.9375.
    return -end * (value * value * value * value - 1.0f) + start;
}

float TarlinEaseAction::EaseInOutQuart(float start, float end, float value)
{
    value /= 0.5f;
    end -= start;
    if (value < 1.0f)
        return end * 0.5f * value * value * value * value + start;
    value -= 2.0f;
    // At the midpoint the shifted value is -1, giving -0.5 * (1 - 2) = 0.5, which matches the
    // first half.
    return -end * 0.5f * (value * value * value * value - 2.0f) + start;
}

float TarlinEaseAction::EaseInQuint(float start, float end, float value)
{
    end -= start;
    return end * value * value * value * value * value + start;
}

float TarlinEaseAction::EaseOutQuint(float start, float end, float value)
{
    value -= 1.0f;
    end -= start;
    // The odd power keeps its sign, so this takes the cubic form's +1. At 0.5 the factor is
    // 0.96875.
    return end * (value * value * value * value * value + 1.0f) + start;
}

float TarlinEaseAction::EaseInOutQuint(float start, float end, float value)
{
    value /= 0.5f;
    end -= start;
    if (value < 1.0f)
        return end * 0.5f * value * value * value * value * value + start;
    value -= 2.0f;
    // The 2 in the sum is halved to the full change, reached when the shifted value is 0.
    return end * 0.5f * (value * value * value * value * value + 2.0f) + start;
}

float TarlinEaseAction::EaseInSine(float start, float end, float value)
{
    end -= start;
    // The cosine falls from 1 to 0 over a quarter turn; at 0.5 the factor is about 0.293.
    return -end * std::cos(value * (kPi * 0.5f)) + end + start;
}

float TarlinEaseAction::EaseOutSine(float start, float end, float value)
{
    end -= start;
    return end * std::sin(value * (kPi * 0.5f)) + start;
}

float TarlinEaseAction::EaseInOutSine(float start, float end, float value)
{
    end -= start;
    // A half turn of the cosine covers both halves in one expression, so no branch is needed. At
    // 0.25 the factor is about 0.146.
    return -end * 0.5f * (std::cos(kPi * value) - 1.0f) + start;
}

float TarlinEaseAction::EaseInExpo(float start, float end, float value)
{
    end -= start;
    // Never reaches start exactly: from 0 to 1000 it begins near 0.98 and ends at 1000.
    return end * std::pow(2.0f, 10.0f * (value - 1.0f)) + start;
}

float TarlinEaseAction::EaseOutExpo(float start, float end, float value)
{
    end -= start;
    // Starts exactly, but from 0 to 1000 it ends near 999.02.
    return end * (-std::pow(2.0f, -10.0f * value) + 1.0f) + start;
}

float TarlinEaseAction::EaseInOutExpo(float start, float end, float value)
{
    value /= 0.5f;
    end -= start;
    if (value < 1.0f)
        return end * 0.5f * std::pow(2.0f, 10.0f * (value - 1.0f)) + start;
    value -= 1.0f;
    // The halves meet at 0.5, and the curve ends about 0.0005 of the change short.
    return end * 0.5f * (-std::pow(2.0f, -10.0f * value) + 2.0f) + start;
}

float TarlinEaseAction::EaseInCirc(float start, float end, float value)
{
    end -= start;
    // Progress must stay within -1..1, or the root is of a negative number. At 0.6 the root is 0.8
    // and the factor 0.2.
    return -end * (std::sqrt(1.0f - value * value) - 1.0f) + start;
}

float TarlinEaseAction::EaseOutCirc(float start, float end, float value)
{
    value -= 1.0f;
    end -= start;
    // At 0.4 the shifted value is -0.6, so the factor is 0.8.
    return end * std::sqrt(1.0f - value * value) + start;
}

float TarlinEaseAction::EaseInOutCirc(float start, float end, float value)
{
    value /= 0.5f;
    end -= start;
    if (value < 1.0f)
        return -end * 0.5f * (std::sqrt(1.0f - value * value) - 1.0f) + start;
    // Progress 0.7 becomes 1.4, then -0.6, for a factor of 0.9.
    value -= 2.0f;
    return end * 0.5f * (std::sqrt(1.0f - value * value) + 1.0f) + start;
}

float TarlinEaseAction::EaseOutBounce(float start, float end, float value)
{
    end -= start;
    // Four parabolas of the same steepness; 7.5625 is 2.75 squared, so this first one reaches
    // exactly 1 at 1 / 2.75.
    if (value < 1.0f / 2.75f)
        return end * (7.5625f * value * value) + start;
    if (value < 2.0f / 2.75f)
    {
        // Centres the parabola on its lowest point, 0.75, and it is back at 1 on both edges. At
        // progress 0.5 the factor is 0.765625.
        value -= 1.5f / 2.75f;
        return end * (7.5625f * value * value + 0.75f) + start;
    }
    if (value < 2.5f / 2.75f)
    {
        value -= 2.25f / 2.75f;
        return end * (7.5625f * value * value + 0.9375f) + start;
    }
    value -= 2.625f / 2.75f;
    // The last and smallest bounce dips to 0.984375 and lands on 1 at progress 1.
    return end * (7.5625f * value * value + 0.984375f) + start;
}

float TarlinEaseAction::EaseInBounce(float start, float end, float value)
{
    end -= start;
    // Plays the Out curve backwards and upside down. It passes start 0 because end already holds
    // the change. At 0.5 the factor is 1 - 0.765625 = 0.234375.
    return end - EaseOutBounce(0.0f, end, 1.0f - value) + start;
}

float TarlinEaseAction::EaseInOutBounce(float start, float end, float value)
{
    end -= start;
    if (value < 0.5f)
        return EaseInBounce(0.0f, end, value * 2.0f) * 0.5f + start;
    // The upper half is rescaled to 0..1, halved and raised by half the change: 0.75 gives about
    // 0.883.
    return EaseOutBounce(0.0f, end, value * 2.0f - 1.0f) * 0.5f + end * 0.5f + start;
}

float TarlinEaseAction::EaseInBack(float start, float end, float value)
{
    end -= start;
    // The bracket is negative for small progress, so the curve first backs away from the target:
    // at 0.5 the factor is about -0.088.
    return end * value * value * ((kBack + 1.0f) * value - kBack) + start;
}

float TarlinEaseAction::EaseOutBack(float start, float end, float value)
{
    end -= start;
    value -= 1.0f;
    // At 0.5 the factor is about 1.088, beyond the target before settling at 1.
    return end * (value * value * ((kBack + 1.0f) * value + kBack) + 1.0f) + start;
}

float TarlinEaseAction::EaseInOutBack(float start, float end, float value)
{
    // Each half is drawn at half height, so the constant is enlarged to keep the overshoot near a
    // tenth of the whole change.
    const float s = kBack * 1.525f;
    end -= start;
    value /= 0.5f;
    if (value < 1.0f)
        return end * 0.5f * (value * value * ((s + 1.0f) * value - s)) + start;
    value -= 2.0f;
    return end * 0.5f * (value * value * ((s + 1.0f) * value + s) + 2.0f) + start;
}

float TarlinEaseAction::EaseInElastic(float start, float end, float value)
{
    end -= start;
    // Without this exit, the formula would begin about 0.0005 of the change below start.
    if (value == 0.0f)
        return start;
    if (value == 1.0f)
        return start + end;
    const float s = kElasticPeriod / 4.0f;
    value -= 1.0f;
    return -(end * std::pow(2.0f, 10.0f * value) * std::sin((value - s) * (2.0f * kPi) / kElasticPeriod)) +
           start;
}

float TarlinEaseAction::EaseOutElastic(float start, float end, float value)
{
    end -= start;
    if (value == 0.0f)
        return start;
    // The decaying wave has not died out at 1; the formula alone would end about 0.0005 of the
    // change too far.
    if (value == 1.0f)
        return start + end;
    const float s = kElasticPeriod / 4.0f;
    // The phase shift makes the sine -1 at progress 0, cancelling the added end. At 0.15 the sine
    // is 1 and the factor about 1.35.
    return end * std::pow(2.0f, -10.0f * value) * std::sin((value - s) * (2.0f * kPi) / kElasticPeriod) +
           end + start;
}

float TarlinEaseAction::EaseInOutElastic(float start, float end, float value)
{
    end -= start;
    if (value == 0.0f)
        return start;
    value /= 0.5f;
    // Compared with 2 because progress was just doubled; doubling is exact, so an input of 1
    // always matches.
    if (value == 2.0f)
        return start + end;
    const float s = kElasticPeriod / 4.0f;
    value -= 1.0f;
    // Negative means the first half, where the wave grows; afterwards it decays around the end. At
    // 0 both expressions give half the change.
    if (value < 0.0f)
        return -0.5f * (end * std::pow(2.0f, 10.0f * value) *
                        std::sin((value - s) * (2.0f * kPi) / kElasticPeriod)) +
               start;
    return end * std::pow(2.0f, -10.0f * value) * std::sin((value - s) * (2.0f * kPi) / kElasticPeriod) *
               0.5f +
           end + start;
}

float TarlinEaseAction::Punch(float amplitude, float t)
{
    // A punch leaves and returns to 0, so both ends are forced; at 1 a small remainder of the wave
    // would otherwise stay.
    if (t == 0.0f || t == 1.0f)
        return 0.0f;
    // Amplitude 10 at 0.075 gives about 5.95, the sine being at its first peak.
    return amplitude * std::pow(2.0f, -10.0f * t) * std::sin(t * (2.0f * kPi) / kElasticPeriod);
}

float TarlinEaseAction::Clerp(float start, float end, float t)
{
    constexpr float kFull = 360.0f;
    constexpr float kHalf = 180.0f;
    const float diff = end - start;
    // Takes the short way round through 360: from 350 to 10 the step is 10 + 10 = 20, giving 360
    // halfway and 370 at the end. The result is not wrapped back into one turn.
    if (diff < -kHalf)
        return start + ((kFull - start) + end) * t;
    // The opposite crossing: from 10 to 350 it goes down by 20 and ends at -10. A difference of
    // exactly 180 takes neither branch.
    if (diff > kHalf)
        return start - ((kFull - end) + start) * t;
    return start + diff * t;
}

} // namespace TarlinAnimation::Core
