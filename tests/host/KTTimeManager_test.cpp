// The time manager: server time from the time-stamp command, the static
// clocks, the zone bias, the device tick count and the cool-down table.
#include "host/KTTimeManager.h"

#include "support/ManualTimeSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{

// The fraction of .75 makes it visible where a calculation cuts to whole seconds and where it
// keeps the rest.
constexpr double kNow = 1700000000.75; // exact in binary
constexpr double kNowMs = kNow * 1000.0;

TEST(KTTimeManagerServerTime, LocalSecondsUntilTheFirstStamp)
{
    ManualTimeSource clock(kNow);
    KTTimeManager mgr;
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), 0);
    // Without a stamp the result is the local clock cut to whole seconds, so .75 is dropped and
    // not rounded up.
    EXPECT_EQ(mgr.GetServerGMTTime(), 1700000000);
}

TEST(KTTimeManagerServerTime, StampReceivedEarlierCountsItsAge)
{
    ManualTimeSource clock(kNow);
    // The stamp was queued 1.5 s ago: a = 2.0, offset = time + trunc(2.0 - now).
    const int time = 1234567;
    // The shutdown value must have no influence on either reading, so both runs expect the same
    // numbers.
    for (int shutdown : {0, 987654})
    {
        KTTimeManager mgr;
        mgr.OnCmd_ServerTimeStamp(kNowMs - 1500.0, time, shutdown);
        // trunc(2.0 - 1700000000.75) is -1699999998, and adding the local 1700000000 leaves time +
        // 2. The other reading adds just the age of the stamp, 1.5 s cut to 1, so the two differ
        // by one second.
        EXPECT_EQ(mgr.GetServerGMTTime(), time + 2) << shutdown;
        EXPECT_EQ(mgr.GetSeverTimeStampDelta(), time + 1) << shutdown;
    }
}

TEST(KTTimeManagerServerTime, LaterReadsAdvanceWithTheLocalClock)
{
    ManualTimeSource clock(kNow);
    KTTimeManager mgr;
    const int time = 1234567;
    mgr.SetServerTime(time, kNowMs - 1500.0);
    clock.AdvanceMilliseconds(2500); // now ...003.25
    // Local whole seconds are now 1700000003, and 1700000003 - 1699999998 = 5. The stamp's age is
    // 1.5 + 2.5 = 4.0 s, which gives the 4 below.
    EXPECT_EQ(mgr.GetServerGMTTime(), time + 5);
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), time + 4);
    // A newer stamp replaces the older one.
    mgr.SetServerTime(100, 0.0);
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), 100);
}

TEST(KTTimeManagerServerTime, ReceiveTimeZeroMeansNow)
{
    ManualTimeSource clock(kNow);
    KTTimeManager mgr;
    mgr.SetServerTime(5000, 0.0);
    // a = 0.5: trunc(0.5 - 1700000000.75) = -1700000000.
    EXPECT_EQ(mgr.GetServerGMTTime(), 5000);
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), 5000);
    // The age is cut to whole seconds: 999 ms still counts as 0, and one more millisecond makes it
    // 1.
    clock.AdvanceMilliseconds(999);
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), 5000);
    clock.AdvanceMilliseconds(1);
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), 5001);
}

TEST(KTTimeManagerServerTime, ExtremeStampsWrapAndSaturateWithoutFault)
{
    ManualTimeSource clock(kNow);
    KTTimeManager mgr;
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    mgr.SetServerTime(max, 0.0);
    EXPECT_EQ(mgr.GetServerGMTTime(), max);
    // Ten seconds later both reads wrap around as 32-bit sums.
    clock.AdvanceMilliseconds(10000);
    // One step past the largest int is the smallest, and the other nine of the ten seconds lead to
    // min + 9.
    EXPECT_EQ(mgr.GetServerGMTTime(), min + 9);
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), min + 9);
    // A receive time far in the future: the age saturates instead of
    // overflowing the conversion.
    mgr.SetServerTime(0, -1.0e300);
    // A receive time of -1e300 ms makes the age far larger than an int can hold, so it is held at
    // the maximum. The stamp itself is 0, so the sum does not wrap.
    EXPECT_EQ(mgr.GetSeverTimeStampDelta(), max);
}

TEST(KTTimeManagerClocks, EpochClocksKeepFractionsAndTruncateWholeSeconds)
{
    ManualTimeSource clock;
    struct Case
    {
        std::int64_t utcMs;
        double ms;
        std::int64_t wholeSeconds;
    } const cases[] = {
        {1700000000123, 1700000000123.0, 1700000000},
        {1700000000999, 1700000000999.0, 1700000000},
        {0, 0.0, 0},
        {-1500, -1500.0, -1}, // toward zero
    };
    // The whole-second clock drops the fraction: 999 ms past a second does not round up, and -1500
    // ms gives -1, where rounding down would give -2.
    for (const Case& c : cases)
    {
        clock.SetUtcMilliseconds(c.utcMs);
        EXPECT_DOUBLE_EQ(KTTimeManager::GetMillisecondsFromEpoch(), c.ms) << c.utcMs;
        EXPECT_DOUBLE_EQ(KTTimeManager::GetSecondsFromEpoch(), c.ms / 1000.0) << c.utcMs;
        EXPECT_EQ(KTTimeManager::GetSecondsFromEpochL(), c.wholeSeconds) << c.utcMs;
    }
}

TEST(KTTimeManagerClocks, ClocksFromStartFollowTheSource)
{
    ManualTimeSource clock(kNow);
    // Only the difference between two readings is checked, because the value at the start is not
    // fixed by the test.
    const double before = KTTimeManager::GetMillisecondsFromStart();
    clock.AdvanceMilliseconds(1250);
    EXPECT_DOUBLE_EQ(KTTimeManager::GetMillisecondsFromStart() - before, 1250.0);
    EXPECT_DOUBLE_EQ(KTTimeManager::GetSecondsFromStart() * 1000.0,
                     KTTimeManager::GetMillisecondsFromStart());
}

TEST(KTTimeManagerClocks, ChallengeTimeKeepsItsOffset)
{
    ManualTimeSource clock(kNow);
    KTTimeManager::SetChallengeServerTime(1000);
    EXPECT_EQ(KTTimeManager::GetChallengeServerTime(), 1000);
    clock.AdvanceMilliseconds(5000);
    EXPECT_EQ(KTTimeManager::GetChallengeServerTime(), 1005);
    clock.AdvanceMilliseconds(250); // whole seconds are counted from 1970, not from the call
    // Just 5.25 s have passed, but the local clock went from .75 to the full second 1700000006, so
    // six second boundaries lie behind it and the result is 1000 + 6.
    EXPECT_EQ(KTTimeManager::GetChallengeServerTime(), 1006);
}

// The count is the low 32 bits of the boot time read as a signed number: 2147483648 becomes the
// smallest int, 4294967295 becomes -1, and 4294967296 + 7 starts over at 7. The smallest int is
// written as a subtraction because the literal 2147483648 does not fit a 32-bit int.
TEST(KTTimeManagerClocks, TickCountWrapsAt32Bits)
{
    ManualTimeSource clock;
    struct Case
    {
        std::uint64_t bootMs;
        std::int32_t tickCount;
    } const cases[] = {
        {5, 5},           {2147483647, 2147483647}, {2147483648, -2147483647 - 1},
        {4294967295, -1}, {4294967296 + 7, 7},
    };
    for (const Case& c : cases)
    {
        clock.SetBootMilliseconds(c.bootMs);
        EXPECT_EQ(KTTimeManager::GetTickCount(), c.tickCount) << c.bootMs;
    }
}

// The bias is what must be added to local time to reach UTC, so zones east of Greenwich are
// negative: UTC+5:45 is -(5 * 60 + 45) = -345. St John's appears with two dates to show that the
// offset in force at the clock's time is used.
TEST(KTTimeManagerZone, BiasIsMinusTheCurrentOffsetInWholeMinutes)
{
    struct Case
    {
        const char* zone;
        double utcSeconds;
        std::int32_t bias;
    } const cases[] = {
        {"Etc/UTC", 1700000000.0, 0},
        {"Asia/Shanghai", 1700000000.0, -480},
        {"America/St_Johns", 1704067200.0, 210}, // January: UTC-3:30
        {"America/St_Johns", 1719792000.0, 150}, // July: UTC-2:30
        {"Europe/Berlin", 1719792000.0, -120},   // summer time counts
        {"Asia/Kathmandu", 1700000000.0, -345},  // UTC+5:45
    };
    for (const Case& c : cases)
    {
        ManualTimeSource clock(c.utcSeconds, c.zone);
        KTTimeManager mgr;
        EXPECT_EQ(mgr.GetTimeZoneBias(), c.bias) << c.zone;
        // A bias set by hand replaces the one taken from the zone. Each case makes its own
        // manager, so the 60 does not carry over to the next.
        mgr.SetTimeZoneBias(60);
        EXPECT_EQ(mgr.GetTimeZoneBias(), 60);
    }
}

TEST(KTTimeManagerCoolDown, SetLimitsTheTimeLeftAndUpdatesInPlace)
{
    ManualTimeSource clock;
    KTTimeManager mgr;
    EXPECT_EQ(mgr.GetCoolDownData(5), nullptr);
    struct Case
    {
        float cur, max, expectCur;
    } const cases[] = {
        {3.0f, 10.0f, 3.0f},
        {12.0f, 10.0f, 10.0f},
        {-1.0f, 10.0f, 0.0f},
        {4.0f, 4.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        // A new manager covers the creation of an item, and the shared `mgr` covers the change of
        // an existing one. Both must limit the time left to the range from 0 to the maximum: 12 of
        // 10 becomes 10, and -1 becomes 0.
        KTTimeManager fresh;
        fresh.SetCoolDownData(5, c.cur, c.max);
        ASSERT_NE(fresh.GetCoolDownData(5), nullptr);
        EXPECT_FLOAT_EQ(fresh.GetCoolDownData(5)->CurTime, c.expectCur) << c.cur;
        EXPECT_FLOAT_EQ(fresh.GetCoolDownData(5)->MaxTime, c.max) << c.cur;

        // The same case on an existing item changes it in place.
        mgr.SetCoolDownData(5, 1.0f, 1.0f);
        // The item is put back to 1 of 1 first, so values from the previous case cannot satisfy
        // the checks. The pointer must stay the same, since code that holds it is meant to see the
        // new times.
        const auto held = mgr.GetCoolDownData(5);
        mgr.SetCoolDownData(5, c.cur, c.max);
        EXPECT_EQ(mgr.GetCoolDownData(5), held);
        EXPECT_FLOAT_EQ(held->CurTime, c.expectCur) << c.cur;
        EXPECT_FLOAT_EQ(held->MaxTime, c.max) << c.cur;
    }
    mgr.ClearCoolDownData();
    EXPECT_EQ(mgr.GetCoolDownData(5), nullptr);
}

TEST(KTTimeManagerCoolDown, FramesCountDownToZeroAndFinishedItemsStay)
{
    ManualTimeSource clock;
    KTTimeManager mgr;
    EXPECT_TRUE(mgr.Tick(0.5f)); // empty table
    mgr.SetCoolDownData(5, 3.0f, 10.0f);
    // 0.75 is not a multiple of the 0.5 s frame: the first frame leaves 0.25, and the second would
    // go to -0.25 without the limit.
    mgr.SetCoolDownData(7, 0.75f, 1.0f);
    const auto item = mgr.GetCoolDownData(5);
    // Six frames of 0.5 s use up the 3.0 s, and the last two entries show that a finished item
    // stays at 0.
    const std::vector<float> expected = {2.5f, 2.0f, 1.5f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (float left : expected)
    {
        EXPECT_TRUE(mgr.Tick(0.5f));
        EXPECT_FLOAT_EQ(item->CurTime, left);
        EXPECT_FLOAT_EQ(item->MaxTime, 10.0f);
    }
    // A frame longer than the time left stops at 0, not below.
    EXPECT_FLOAT_EQ(mgr.GetCoolDownData(7)->CurTime, 0.0f);
    // Reaching 0 does not remove an item, so a held pointer and a later lookup both still find it.
    EXPECT_EQ(mgr.CoolDownMap.size(), 2u);
    // A negative frame never raises the time left.
    mgr.SetCoolDownData(5, 2.0f, 10.0f);
    mgr.Tick(-1.0f);
    EXPECT_FLOAT_EQ(item->CurTime, 2.0f);
}

} // namespace
