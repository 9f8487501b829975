// The sliding time-window average on a hand-driven clock.
#include "util/AverageMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct TimedEvents
{
    double at; // seconds after the meter's creation
    int count;
};

struct MeterCase
{
    const char* name;
    // In seconds, like the event times.
    float window;
    std::vector<TimedEvents> events;
    double queryAt;
    float expected;
};

class AverageMeterCases : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P(AverageMeterCases, AveragesTheCountsInsideTheWindow)
{
    const MeterCase& c = GetParam();
    // The meter reads this variable through the captured reference, so each assignment moves its
    // clock. It is declared first because it must outlive the meter.
    double now = 100.0; // any origin
    AverageMeter meter(c.window, [&now] { return now; });
    for (const TimedEvents& e : c.events)
    {
        now = 100.0 + e.at;
        meter.AddEvents(e.count);
    }
    // The query can be later than the last event, so expiry must also happen without a further
    // add.
    now = 100.0 + c.queryAt;
    EXPECT_FLOAT_EQ(meter.GetAverage(), c.expected);
}

// The mean is taken per AddEvents call: 10, 20 and 60 give 90 / 3 = 30, not 90 / 4 seconds. The
// odd times are 4 + 1/256 and 4 + 1/128, which doubles hold exactly, so adding the origin 100
// brings no rounding error into the 5 ms steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, AverageMeterCases,
    ::testing::Values(
        MeterCase{"Empty", 1.0f, {}, 0.0, 0.0f},
        MeterCase{"MeanPerEventNotPerSecond", 4.0f, {{0.0, 10}, {1.0, 20}, {2.0, 60}}, 2.0, 30.0f},
        MeterCase{"AddExpiresOlderThanTheWindow", 4.0f, {{0.0, 10}, {4.1, 20}}, 4.1, 20.0f},
        MeterCase{"EventExactlyAtTheWindowEdgeStays", 4.0f, {{0.0, 10}, {4.0, 20}}, 4.0, 15.0f},
        // 4003 ms rounds down to 4000: still inside.
        MeterCase{"TimesRoundDownTo5Ms", 4.0f, {{0.0, 10}, {4.00390625, 20}}, 4.00390625, 15.0f},
        // 4007 ms rounds down to 4005: outside.
        MeterCase{"FiveMsStepLeavesTheWindow", 4.0f, {{0.0, 10}, {4.0078125, 20}}, 4.0078125, 20.0f},
        MeterCase{"GetAverageExpiresToo", 1.0f, {{0.0, 10}}, 1.5, 0.0f},
        MeterCase{"FractionalMean", 1.0f, {{0.0, 1}, {0.0, 2}}, 0.0, 1.5f}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return info.param.name; });

// No clock is passed in, so the default one runs; both adds and the query must fall within one
// second. The counts 1 and 3 average to 2.
TEST(AverageMeter, DefaultWindowIsOneSecondAndAddEventCountsOne)
{
    AverageMeter meter;
    EXPECT_FLOAT_EQ(meter.AvgTimeWindow(), 1.0f);
    meter.AddEvent();
    meter.AddEvents(3);
    EXPECT_FLOAT_EQ(meter.GetAverage(), 2.0f);
}

} // namespace
