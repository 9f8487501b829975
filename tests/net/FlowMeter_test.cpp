// The flow meter with a manual clock: events in one 5-ms step make one
// record, the average over its window, expiry, and the peak over the
// longer window.
#include "net/FlowMeter.h"
#include "util/KTUtility.h"

#include <gtest/gtest.h>

namespace
{

class FlowMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KTUtility::SetTimeSource([this] { return m_now; });
    }
    void TearDown() override { KTUtility::SetTimeSource({}); }

    double m_now = 100.0;
};

TEST_F(FlowMeterTest, AverageOverTheWindow)
{
    FlowMeter meter(0.5f, 5.0f);
    // Two events within one 5-ms step, then eight more 10 ms apart.
    meter.AddEvent();
    m_now += 0.002;
    meter.AddEvent();
    for (int i = 0; i < 8; ++i)
    {
        m_now += 0.010;
        meter.AddEvent();
    }
    EXPECT_FLOAT_EQ(meter.GetAvgFlow(), 20.0f);
    // Once the window has passed, none is left.
    m_now += 0.6;
    EXPECT_FLOAT_EQ(meter.GetAvgFlow(), 0.0f);
}

TEST_F(FlowMeterTest, PeakOverTheLongerWindow)
{
    FlowMeter meter(0.5f, 5.0f);
    for (int i = 0; i < 10; ++i)
    {
        m_now += 0.010;
        meter.AddEvents(2);
    }
    m_now += 1.0;
    meter.AddEvent();
    EXPECT_FLOAT_EQ(meter.GetAvgFlow(), 2.0f);
    // The busy burst is still the peak: 9 queued events of 2 plus the open
    // one, over half a second.
    EXPECT_FLOAT_EQ(meter.GetPeakFlow(), 40.0f);
    m_now += 6.0;
    EXPECT_FLOAT_EQ(meter.GetPeakFlow(), 0.0f);
}

TEST_F(FlowMeterTest, WithoutWindowsNothingIsMeasured)
{
    FlowMeter meter(0.0f, 0.0f);
    meter.AddEvents(5);
    EXPECT_FLOAT_EQ(meter.GetAvgFlow(), 0.0f);
    EXPECT_FLOAT_EQ(meter.GetPeakFlow(), 0.0f);
    FlowMeter::ThreadSafeWrapper wrapped(0.5f, 0.0f);
    wrapped.AddEvents(3);
    EXPECT_FLOAT_EQ(wrapped.GetAvgFlow(), 6.0f);
    EXPECT_FLOAT_EQ(wrapped.GetPeakFlow(), 0.0f);
}

} // namespace
