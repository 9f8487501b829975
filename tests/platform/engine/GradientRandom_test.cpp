// Colour gradients (blend and fixed modes, clamping, key limits) and the
// seedable random source (repeatable after a seed, ranges, the unit sphere,
// reseeded by an engine reset).
#include "EngineFixture.h"

#include "platform/engine/Gradient.h"
#include "platform/engine/Random.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Ostrel;

namespace
{

// Checks gradient evaluation against worked values and the random source against its own replayed
// sequence. Gradient cases set the keys once and switch only the mode between evaluations, since
// keys and mode are independent. The random source is global state, so each random test seeds it
// before drawing, and the engine reset is expected to put it back to the sequence of seed 0.
struct GradientCase
{
    float time;
    GradientMode mode;
    Color expected;
};

TEST(GradientTest, ColourAndAlphaKeysAreEvaluatedApart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Colour runs from red at 0.25 to blue at 0.75, alpha from 0 at 0 to 1 at 0.5. At 0.25 the
    // colour is still red while alpha is halfway, 0.5. Fixed mode takes the next key instead of
    // mixing: at 0.3 that is blue and alpha 1. A NaN time gives the same result as a time before
    // the first key.
    const GradientCase cases[] = {
        {-1.0f, GradientMode::Blend, {1, 0, 0, 0}},    {0.0f, GradientMode::Blend, {1, 0, 0, 0}},
        {0.25f, GradientMode::Blend, {1, 0, 0, 0.5f}}, {0.5f, GradientMode::Blend, {0.5f, 0, 0.5f, 1}},
        {0.75f, GradientMode::Blend, {0, 0, 1, 1}},    {2.0f, GradientMode::Blend, {0, 0, 1, 1}},
        {nan, GradientMode::Blend, {1, 0, 0, 0}},      {0.3f, GradientMode::Fixed, {0, 0, 1, 1}},
        {0.0f, GradientMode::Fixed, {1, 0, 0, 0}},
    };
    Gradient gradient;
    // Given out of order: sorted by time.
    gradient.SetKeys({{{0, 0, 1, 0.3f}, 0.75f}, {{1, 0, 0, 0.9f}, 0.25f}}, {{1.0f, 0.5f}, {0.0f, 0.0f}});
    ASSERT_EQ(gradient.ColorKeys().size(), 2u);
    // The alpha inside the colour keys (0.3 and 0.9) plays no part; alpha comes from the alpha
    // keys alone.
    EXPECT_EQ(gradient.ColorKeys()[0].time, 0.25f);
    for (const GradientCase& c : cases)
    {
        gradient.SetMode(c.mode);
        const Color got = gradient.Evaluate(c.time);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.time;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6f) << c.time;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6f) << c.time;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6f) << c.time;
    }
}

TEST(GradientTest, ANewOrEmptyGradientIsOpaqueWhiteAndKeysAreLimited)
{
    Gradient gradient;
    EXPECT_EQ(gradient.Evaluate(0.3f), Color::White());
    gradient.SetKeys({}, {});
    EXPECT_EQ(gradient.Evaluate(0.7f), Color::White());
    std::vector<GradientColorKey> tooMany(9, GradientColorKey{Color::Black(), 0.5f});
    EXPECT_THROW(gradient.SetKeys(tooMany, {}), std::invalid_argument);
    // The refused call left the previous keys untouched.
    EXPECT_EQ(gradient.Evaluate(0.7f), Color::White());
    // Key times are clamped to 0..1, so 3 becomes 1 and -2 becomes 0. A single key then holds for
    // the whole range.
    gradient.SetKeys({{Color::Black(), 3.0f}}, {{0.5f, -2.0f}});
    EXPECT_EQ(gradient.ColorKeys()[0].time, 1.0f);
    EXPECT_EQ(gradient.AlphaKeys()[0].time, 0.0f);
    EXPECT_EQ(gradient.Evaluate(0.2f), Color(0, 0, 0, 0.5f));
}

using RandomTest = EngineTesting::EngineFixture;

TEST_F(RandomTest, ASeedRepeatsTheSequenceAndAResetReseeds)
{
    Random::InitState(42);
    const float a = Random::Value();
    const int b = Random::Range(0, 1000);
    const Vector3 c = Random::InsideUnitSphere();
    Random::InitState(42);
    // The draws must come in the same order as above, as each one advances the shared state.
    EXPECT_EQ(Random::Value(), a);
    EXPECT_EQ(Random::Range(0, 1000), b);
    EXPECT_EQ(Random::InsideUnitSphere(), c);
    Random::InitState(43);
    EXPECT_NE(Random::Value(), a);

    Random::InitState(0);
    const float first = Random::Value();
    // Another seed and one draw move the state away from seed 0, so the match below can only come
    // from the reset.
    Random::InitState(7);
    Random::Value();
    Engine::Instance().Reset();
    EXPECT_EQ(Random::Value(), first);
}

TEST_F(RandomTest, RangesAndTheSphereStayInside)
{
    Random::InitState(1);
    bool sawLow = false;
    bool sawHigh = false;
    for (int i = 0; i < 2000; ++i)
    {
        const float f = Random::Range(-2.0f, 3.0f);
        EXPECT_TRUE(f >= -2.0f && f <= 3.0f) << f;
        // The integer range leaves out its upper end, giving -1, 0 or 1 here, while the float
        // range may include it. Over 2000 draws both outer values are practically certain to show
        // up.
        const int n = Random::Range(-1, 2);
        EXPECT_TRUE(n >= -1 && n < 2) << n;
        sawLow = sawLow || n == -1;
        sawHigh = sawHigh || n == 1;
        const Vector3 p = Random::InsideUnitSphere();
        EXPECT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed integer range returns its first argument; a reversed float range is
    // accepted and gives a value between the two ends.
    EXPECT_EQ(Random::Range(5, 1), 5);
    const float swapped = Random::Range(3.0f, 1.0f);
    EXPECT_TRUE(swapped >= 1.0f && swapped <= 3.0f);
}

} // namespace
