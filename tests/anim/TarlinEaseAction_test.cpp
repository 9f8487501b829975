// The ease set against closed forms written here in double precision: all
// 32 methods at t = 0, 0.25, 0.5, 0.75 and 1, an unknown method, Punch and
// Clerp.
#include "anim/TarlinEaseAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using TarlinAnimation::Core::TarlinEaseAction;
using TarlinAnimation::Core::TarlinEaseMethod;

namespace
{

constexpr double kPi = std::numbers::pi;
constexpr double kS = 1.70158;
// About 2.595, used by InOutBack alone in place of kS. At t = 0.25 that curve dips to about
// -0.0997.
constexpr double kS2 = 1.70158 * 1.525;

// Four parabolas that meet at 1: on each join both sides give 1, so the curve has no jump, and the
// last one ends at 1 for t = 1. For t = 0.5 the second applies: 7.5625 * (1/22)^2 + 0.75 =
// 0.765625.
double Bounce(double t)
{
    const double k = 7.5625;
    if (t < 1 / 2.75)
        return k * t * t;
    if (t < 2 / 2.75)
        return k * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
    if (t < 2.5 / 2.75)
        return k * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
    return k * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
}

// At u = 0 the sine is -1. The elastic forms rely on this: OutElastic starts at 1 * -1 + 1 = 0 and
// InElastic ends at -1 * -1 = 1.
double ElasticWave(double u)
{
    // Period 0.3, phase a quarter period.
    return std::sin((u - 0.075) * 2 * kPi / 0.3);
}

// The expected curve f runs over t from 0 to 1 with start 0 and end 1; the name appears only in
// failure messages.
struct EaseCase
{
    TarlinEaseMethod method;
    const char* name;
    std::function<double(double)> f;
};

// The order matters: entry i has to describe the method whose enum value is i, which the test
// below checks. A new method therefore goes in at the place its value gives it.
std::vector<EaseCase> Cases()
{
    using M = TarlinEaseMethod;
    return {
        {M::Linear, "Linear", [](double t) { return t; }},
        {M::Spring, "Spring",
         [](double t) {
             // The power factor removes the sine at t = 1, leaving 1 * 1 = 1. Past 1 its base
             // turns negative and std::pow gives NaN, so this form holds for t up to 1 only.
             return (std::sin(t * kPi * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) *
                    (1 + 1.2 * (1 - t));
         }},
        {M::InBack, "InBack", [](double t) { return t * t * ((kS + 1) * t - kS); }},
        {M::OutBack, "OutBack", [](double t) { return 1 + (t - 1) * (t - 1) * ((kS + 1) * (t - 1) + kS); }},
        {M::InOutBack, "InOutBack",
         [](double t)
         {
             const double u = 2 * t;
             // At t = 0.5, u is exactly 1 and the second half applies: w = -1 gives 0.5 * (-1 + 2)
             // = 0.5, the value the first half reaches too.
             if (u < 1)
                 return 0.5 * u * u * ((kS2 + 1) * u - kS2);
             const double w = u - 2;
             return 0.5 * (w * w * ((kS2 + 1) * w + kS2) + 2);
         }},
        {M::InQuad, "InQuad", [](double t) { return t * t; }},
        {M::OutQuad, "OutQuad", [](double t) { return 1 - (1 - t) * (1 - t); }},
        {M::InOutQuad, "InOutQuad", [](double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }},
        {M::InCubic, "InCubic", [](double t) { return std::pow(t, 3); }},
        {M::OutCubic, "OutCubic", [](double t) { return 1 - std::pow(1 - t, 3); }},
        {M::InOutCubic, "InOutCubic",
         [](double t) { return t < 0.5 ? 4 * std::pow(t, 3) : 1 - 4 * std::pow(1 - t, 3); }},
        {M::InQuart, "InQuart", [](double t) { return std::pow(t, 4); }},
        {M::OutQuart, "OutQuart", [](double t) { return 1 - std::pow(1 - t, 4); }},
        {M::InOutQuart, "InOutQuart",
         [](double t) { return t < 0.5 ? 8 * std::pow(t, 4) : 1 - 8 * std::pow(1 - t, 4); }},
        {M::InQuint, "InQuint", [](double t) { return std::pow(t, 5); }},
        {M::OutQuint, "OutQuint", [](double t) { return 1 - std::pow(1 - t, 5); }},
        {M::InOutQuint, "InOutQuint",
         [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 - 16 * std::pow(1 - t, 5); }},
        {M::InSine, "InSine", [](double t) { return 1 - std::cos(t * kPi / 2); }},
        {M::OutSine, "OutSine", [](double t) { return std::sin(t * kPi / 2); }},
        {M::InOutSine, "InOutSine", [](double t) { return 0.5 * (1 - std::cos(kPi * t)); }},
        {M::InExpo, "InExpo", [](double t) { return std::pow(2, 10 * (t - 1)); }},
        {M::OutExpo, "OutExpo", [](double t) { return 1 - std::pow(2, -10 * t); }},
        {M::InOutExpo, "InOutExpo",
         [](double t) {
             // Neither end is exact: t = 0 gives 0.5 * 2^-10 = 2^-11 and t = 1 gives 1 - 2^-11.
             // The halves meet at 0.5.
             return t < 0.5 ? 0.5 * std::pow(2, 10 * (2 * t - 1))
                            : 0.5 * (2 - std::pow(2, -10 * (2 * t - 1)));
         }},
        {M::InCirc, "InCirc", [](double t) { return 1 - std::sqrt(1 - t * t); }},
        {M::OutCirc, "OutCirc", [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {M::InOutCirc, "InOutCirc",
         [](double t)
         {
             // Each half keeps its root's argument between 0 and 1. At t = 0.25 the first gives
             // 0.5 * (1 - sqrt(0.75)), about 0.067.
             return t < 0.5 ? 0.5 * (1 - std::sqrt(1 - 4 * t * t))
                            : 0.5 * (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1);
         }},
        {M::InBounce, "InBounce", [](double t) { return 1 - Bounce(1 - t); }},
        {M::OutBounce, "OutBounce", [](double t) { return Bounce(t); }},
        {M::InOutBounce, "InOutBounce",
         [](double t) { return t < 0.5 ? 0.5 * (1 - Bounce(1 - 2 * t)) : 0.5 * Bounce(2 * t - 1) + 0.5; }},
        {M::InElastic, "InElastic",
         [](double t)
         {
             // Pins the start: the formula would give about -0.00049 at t = 0, far outside the
             // tolerance of 2e-5.
             if (t == 0 || t == 1)
                 return t;
             return -std::pow(2, 10 * (t - 1)) * ElasticWave(t - 1);
         }},
        {M::OutElastic, "OutElastic",
         [](double t)
         {
             // Pins the end: the formula would give about 1.00049 at t = 1.
             if (t == 0 || t == 1)
                 return t;
             return std::pow(2, -10 * t) * ElasticWave(t) + 1;
         }},
        {M::InOutElastic, "InOutElastic",
         [](double t)
         {
             // Both ends need this one; the halves below would miss 0 and 1 by about 0.00024.
             if (t == 0 || t == 1)
                 return t;
             // Runs from -1 to 1. The halves meet at u = 0, where the wave is -1 and both give
             // 0.5.
             const double u = 2 * t - 1;
             if (u < 0)
                 return -0.5 * std::pow(2, 10 * u) * ElasticWave(u);
             return 0.5 * std::pow(2, -10 * u) * ElasticWave(u) + 1;
         }},
    };
}

TEST(TarlinEaseAction, EveryMethodMatchesItsClosedFormAtFivePoints)
{
    const std::vector<EaseCase> cases = Cases();
    ASSERT_EQ(cases.size(), 32u);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // Together with the size check this proves that the values 0 to 31 each appear once. A
        // wrong order stops the test, since the comparisons after it would pair methods with the
        // wrong curves.
        ASSERT_EQ(static_cast<std::size_t>(cases[i].method), i) << cases[i].name;
        // These five points are exact in binary, so the cast to float loses nothing, and 0.5 lands
        // right on the seam of the in-out curves.
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
        {
            const float got = TarlinEaseAction::GetEaseAction(static_cast<float>(t), cases[i].method);
            EXPECT_NEAR(got, cases[i].f(t), 2e-5) << cases[i].name << " at " << t;
        }
    }
}

// Callers cannot count on exactly 0 or 1 from these methods: InExpo starts at 2^-10, about
// 0.00098, and OutExpo ends as far below 1. The bounds near 1 are wider because floats lie about
// 6e-8 apart there.
TEST(TarlinEaseAction, ExpoEndsAreNotExact)
{
    EXPECT_NEAR(TarlinEaseAction::GetEaseAction(0.0f, TarlinEaseMethod::InExpo), std::pow(2.0, -10), 1e-7);
    EXPECT_NEAR(TarlinEaseAction::GetEaseAction(1.0f, TarlinEaseMethod::OutExpo), 1 - std::pow(2.0, -10),
                1e-6);
    EXPECT_NEAR(TarlinEaseAction::GetEaseAction(0.0f, TarlinEaseMethod::InOutExpo), std::pow(2.0, -11), 1e-7);
    EXPECT_NEAR(TarlinEaseAction::GetEaseAction(1.0f, TarlinEaseMethod::InOutExpo), 1 - std::pow(2.0, -11),
                1e-6);
}

TEST(TarlinEaseAction, LinearClampsAndAnUnknownMethodDoesNot)
{
    struct Case
    {
        float t;
        TarlinEaseMethod method;
        float expected;
    };
    // Beyond the 32 known values; such a method hands t back unchanged, even outside 0 to 1.
    const auto unknown = static_cast<TarlinEaseMethod>(40);
    for (const Case& c :
         {Case{1.5f, TarlinEaseMethod::Linear, 1.0f}, Case{-0.5f, TarlinEaseMethod::Linear, 0.0f},
          Case{1.5f, unknown, 1.5f}, Case{-0.5f, unknown, -0.5f}, Case{0.3f, unknown, 0.3f},
          Case{1.5f, TarlinEaseMethod::Spring, 1.0f}})
        EXPECT_FLOAT_EQ(TarlinEaseAction::GetEaseAction(c.t, c.method), c.expected) << c.t;
}

// The named forms scale the unit curve as start + (end - start) * f(t): EaseInQuad(2, 6, 0.5) is 2
// + 4 * 0.25 = 3. The bounce case gives -1 + 2 * 0.765625 = 0.53125, and the elastic one about
// 19.116.
TEST(TarlinEaseAction, NamedFormsTakeStartAndEnd)
{
    EXPECT_FLOAT_EQ(TarlinEaseAction::EaseInQuad(2.0f, 6.0f, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(TarlinEaseAction::Linear(2.0f, 6.0f, 0.25f), 3.0f);
    EXPECT_NEAR(TarlinEaseAction::EaseOutBounce(-1.0f, 1.0f, 0.5f), -1.0 + 2 * Bounce(0.5), 1e-5);
    EXPECT_NEAR(TarlinEaseAction::EaseOutElastic(10.0f, 20.0f, 0.25f),
                10 + 10 * (std::pow(2, -2.5) * ElasticWave(0.25) + 1), 1e-4);
}

// Punch swings around 0 instead of moving towards a target, and its first argument scales the
// swing. With 2 at t = 0.1 it gives 2 * 0.5 * sin(120 degrees), about 0.866. At t = 1 the formula
// would leave about 0.0017, so the end is pinned to 0.
TEST(TarlinEaseAction, Punch)
{
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0})
    {
        const double expected =
            (t == 0 || t == 1) ? 0 : 2 * std::pow(2, -10 * t) * std::sin(t * 2 * kPi / 0.3);
        EXPECT_NEAR(TarlinEaseAction::Punch(2.0f, static_cast<float>(t)), expected, 1e-5) << t;
    }
}

// The result is not brought back into 0 to 360. From 350 to 10 the difference -340 becomes +20, so
// half way is 360, not 0; from 10 to 350 it becomes -20 and half way is 0. A difference of exactly
// 180 either way is left as it is, hence 90 in both cases.
TEST(TarlinEaseAction, ClerpTakesTheShorterArc)
{
    struct Case
    {
        const char* name;
        float start, end, t, expected;
    };
    for (const Case& c :
         {Case{"plain", 10.0f, 20.0f, 0.5f, 15.0f}, Case{"wrap up", 350.0f, 10.0f, 0.5f, 360.0f},
          Case{"wrap up quarter", 350.0f, 10.0f, 0.25f, 355.0f}, Case{"wrap down", 10.0f, 350.0f, 0.5f, 0.0f},
          Case{"wrap down quarter", 10.0f, 350.0f, 0.25f, 5.0f},
          Case{"exactly +180", 0.0f, 180.0f, 0.5f, 90.0f}, Case{"exactly -180", 180.0f, 0.0f, 0.5f, 90.0f}})
        EXPECT_FLOAT_EQ(TarlinEaseAction::Clerp(c.start, c.end, c.t), c.expected) << c.name;
}

} // namespace
