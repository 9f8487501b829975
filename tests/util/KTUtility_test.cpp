// KTUtility's process clock: seconds of the boot-time clock, which counts
// through system sleep and does not wrap, and its replacement in tests.
#include "util/KTUtility.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

double BootTime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(KTUtilityGetTime, FollowsTheBootTimeClockInSeconds)
{
    const double before = BootTime();
    const double time = KTUtility::GetTime();
    const double after = BootTime();
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
}

TEST(KTUtilityGetTime, TimeSourceReplacesTheClockUntilCleared)
{
    double now = 5e9; // far beyond what a 32-bit millisecond count could hold
    KTUtility::SetTimeSource([&now] { return now; });
    EXPECT_EQ(KTUtility::GetTime(), 5e9);
    now += 4.5;
    EXPECT_EQ(KTUtility::GetTime() - 5e9, 4.5);

    KTUtility::SetTimeSource(nullptr);
    EXPECT_LT(KTUtility::GetTime(), BootTime() + 1.0);
}

} // namespace
