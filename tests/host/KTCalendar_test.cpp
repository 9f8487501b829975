// Calendar conversions: zone fields across daylight-saving changes, the
// calendar's range, field validation and the base UTC offset.
#include "host/KTCalendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{

// The count of the returned time is in milliseconds, as the rounding test below reads it.
KTCalendar::Time At(double seconds)
{
    return KTCalendar::FromSecondsSinceEpoch(seconds);
}

TEST(KTCalendar, FieldsInZoneAcrossDaylightSavingChanges)
{
    // The fields are year, month, day, day of week, hour, minute and second, with Sunday as day 0
    // and Thursday as 4.
    struct Case
    {
        const char* zone;
        double utcSeconds;
        KTCalendarFields local;
    } const cases[] = {
        {"Etc/UTC", 0, {1970, 1, 1, 4, 0, 0, 0}}, // a Thursday
        // Spring: 2024-03-31 01:00Z the clocks jump from 02:00 to 03:00.
        {"Europe/Berlin", 1711846799, {2024, 3, 31, 0, 1, 59, 59}}, // 00:59:59Z
        {"Europe/Berlin", 1711846800, {2024, 3, 31, 0, 3, 0, 0}},   // 01:00:00Z
        {"Europe/Berlin", 1711850399, {2024, 3, 31, 0, 3, 59, 59}}, // 01:59:59Z
        // Autumn: 2024-10-27 01:00Z the hour from 02:00 to 03:00 repeats.
        {"Europe/Berlin", 1729990799, {2024, 10, 27, 0, 2, 59, 59}}, // 00:59:59Z
        {"Europe/Berlin", 1729990800, {2024, 10, 27, 0, 2, 0, 0}},   // 01:00:00Z
        {"Europe/Berlin", 1729994399, {2024, 10, 27, 0, 2, 59, 59}}, // 01:59:59Z
        {"America/New_York", 1710054000, {2024, 3, 10, 0, 3, 0, 0}}, // 07:00Z
        {"Asia/Kathmandu", 0, {1970, 1, 1, 4, 5, 30, 0}},            // then UTC+5:30
    };
    for (const Case& c : cases)
    {
        // In spring 00:59:59Z plus one hour reads 01:59:59, and a second later the offset is two
        // hours and the clock reads 03:00:00. In autumn two instants an hour apart both read
        // 02:59:59, so local fields alone do not name one instant.
        const KTCalendarFields f = KTCalendar::InZone(At(c.utcSeconds), *date::locate_zone(c.zone));
        const KTCalendarFields& e = c.local;
        // Comparing the fields as vectors prints the whole date on a mismatch instead of a single
        // number.
        EXPECT_EQ((std::vector<int>{f.year, f.month, f.day, f.dayOfWeek, f.hour, f.minute, f.second}),
                  (std::vector<int>{e.year, e.month, e.day, e.dayOfWeek, e.hour, e.minute, e.second}))
            << c.zone << " " << c.utcSeconds;
    }
}

TEST(KTCalendar, SecondsRoundToMillisecondsWithinTheCalendar)
{
    // Half a millisecond rounds away from zero on both sides of the epoch. Truncation would give 0
    // for both.
    EXPECT_EQ(At(0.0005).time_since_epoch().count(), 1);
    EXPECT_EQ(At(-0.0005).time_since_epoch().count(), -1);
    EXPECT_EQ(At(1.2344).time_since_epoch().count(), 1234);
    // The last millisecond of the year 9999 and, below, the first moment of the year 1 both still
    // belong to the range.
    EXPECT_EQ(At(253402300799.999).time_since_epoch().count(), 253402300799999);
    EXPECT_EQ(At(-62135596800.0).time_since_epoch().count(), -62135596800000);
    // The first two lie one millisecond beyond either end. Not-a-number compares false with every
    // bound, so a check that only asks whether a value is below or above the range would let it
    // through.
    for (double outside :
         {253402300800.0, -62135596800.001, 1.0e300, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_THROW(At(outside), std::out_of_range) << outside;
}

TEST(KTCalendar, CalendarFieldsReadAsUtc)
{
    EXPECT_EQ(KTCalendar::SecondsSinceEpoch(1970, 1, 1, 0, 0, 0), 0.0);
    // Read as UTC, this is the instant that the zone test shows as 03:59:59 in Berlin.
    EXPECT_EQ(KTCalendar::SecondsSinceEpoch(2024, 3, 31, 1, 59, 59), 1711850399.0);
    EXPECT_EQ(KTCalendar::SecondsSinceEpoch(2024, 2, 29, 12, 0, 0), 1709208000.0);
    EXPECT_EQ(KTCalendar::SecondsSinceEpoch(1, 1, 1, 0, 0, 0), -62135596800.0);

    // Each row breaks one field. The years and months far outside matter because narrowing could
    // make them look valid: 70000 becomes 4464 in 16 bits, and -255 becomes 1 in an unsigned byte.
    // Second 60 is refused, so leap seconds cannot be expressed.
    struct Fields
    {
        int y, mo, d, h, mi, s;
    } const invalid[] = {
        {2024, 13, 1, 0, 0, 0},   {2024, 4, 31, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0},    {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60},
        {2024, 1, 1, -1, 0, 0},   {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {70000, 1, 1, 0, 0, 0},
        {2024, -255, 1, 0, 0, 0},
    };
    for (const Fields& f : invalid)
        EXPECT_THROW(KTCalendar::SecondsSinceEpoch(f.y, f.mo, f.d, f.h, f.mi, f.s), std::out_of_range)
            << f.y << "-" << f.mo << "-" << f.d << " " << f.h << ":" << f.mi << ":" << f.s;
}

TEST(KTCalendar, BaseOffsetLeavesDaylightSavingOut)
{
    // The names follow the northern hemisphere. In Sydney the January instant falls within
    // daylight saving, when clocks run at UTC+11, yet the expected base offset is 36000 seconds,
    // or ten hours.
    const date::sys_seconds summer{std::chrono::seconds{1719792000}}; // 2024-07-01
    const date::sys_seconds winter{std::chrono::seconds{1704067200}}; // 2024-01-01
    struct Case
    {
        const char* zone;
        date::sys_seconds at;
        long offset;
    } const cases[] = {
        {"Europe/Berlin", summer, 3600},
        {"Europe/Berlin", winter, 3600},
        {"America/New_York", summer, -18000},
        {"Australia/Sydney", winter, 36000},
        {"Etc/UTC", summer, 0},
        {"Asia/Shanghai", summer, 28800},
    };
    // Berlin must give 3600 for both instants although its clocks are 7200 seconds ahead in July.
    for (const Case& c : cases)
        EXPECT_EQ(KTCalendar::BaseUtcOffset(*date::locate_zone(c.zone), c.at).count(), c.offset) << c.zone;
}

} // namespace
