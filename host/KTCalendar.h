// KTCalendar: the calendar conversions of the time manager's Lua functions:
// seconds since 1970 to a UTC time, a UTC time to calendar fields in a time
// zone, calendar fields read as UTC back to seconds, and a zone's base UTC
// offset (daylight saving left out). The calendar covers the years 1 to 9999;
// anything outside it fails with std::out_of_range.
#pragma once

#include <date/tz.h>

#include <chrono>

struct KTCalendarFields
{
    int year = 0;
    int month = 0;     // 1 to 12
    int day = 0;       // 1 to 31
    int dayOfWeek = 0; // 0 Sunday to 6 Saturday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class KTCalendar
{
public:
    using Time = date::sys_time<std::chrono::milliseconds>;

    // 1970-01-01 00:00:00 UTC plus seconds, rounded to the nearest
    // millisecond (halves away from zero).
    static Time FromSecondsSinceEpoch(double seconds);

    // The calendar fields of utc in zone, daylight saving included.
    static KTCalendarFields InZone(Time utc, const date::time_zone& zone);

    // Seconds from 1970-01-01 00:00:00 UTC to the given calendar time read
    // as UTC. Fails for fields that form no valid time (a month of 13, a
    // 31st of April, an hour of 24).
    static double SecondsSinceEpoch(int year, int month, int day, int hour, int minute, int second);

    // The zone's standard offset from UTC at the given time: the offset of
    // the period in effect when that is standard time, else of the nearest
    // earlier period of standard time.
    static std::chrono::seconds BaseUtcOffset(const date::time_zone& zone, date::sys_seconds at);
};
