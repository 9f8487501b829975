// The calendar conversions of the time manager's Lua functions.
#include "host/KTCalendar.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{

using namespace std::chrono;

// The first and last millisecond of the calendar, from 1970.
constexpr double kFirstMs = -62135596800000.0; // 0001-01-01 00:00:00
constexpr double kLastMs = 253402300799999.0;  // 9999-12-31 23:59:59.999

// How many earlier periods BaseUtcOffset looks through for standard time.
constexpr int kMaxPeriodsBack = 8;

} // namespace

KTCalendar::Time KTCalendar::FromSecondsSinceEpoch(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    if (!(ms >= kFirstMs && ms <= kLastMs))
        throw std::out_of_range("seconds since 1970 outside the calendar: " + std::to_string(seconds));
    return Time{milliseconds{static_cast<std::int64_t>(ms)}};
}

KTCalendarFields KTCalendar::InZone(Time utc, const date::time_zone& zone)
{
    const auto local = zone.to_local(utc);
    const auto localDay = date::floor<date::days>(local);
    const date::year_month_day ymd{localDay};
    const date::hh_mm_ss<milliseconds> hms{local - localDay};
    KTCalendarFields fields;
    fields.year = static_cast<int>(ymd.year());
    fields.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    fields.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.dayOfWeek = static_cast<int>(date::weekday{localDay}.c_encoding());
    fields.hour = static_cast<int>(hms.hours().count());
    fields.minute = static_cast<int>(hms.minutes().count());
    fields.second = static_cast<int>(hms.seconds().count());
    return fields;
}

double KTCalendar::SecondsSinceEpoch(int year, int month, int day, int hour, int minute, int second)
{
    // The ranges first: the calendar types hold only small values.
    bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                 hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    const date::year_month_day ymd{date::year{valid ? year : 1}, date::month{valid ? unsigned(month) : 1u},
                                   date::day{valid ? unsigned(day) : 1u}};
    valid = valid && ymd.ok();
    if (!valid)
        throw std::out_of_range("the fields form no valid calendar time: " + std::to_string(year) + "-" +
                                std::to_string(month) + "-" + std::to_string(day) + " " +
                                std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                                std::to_string(second));
    const date::sys_seconds time = date::sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second};
    return static_cast<double>(time.time_since_epoch().count());
}

std::chrono::seconds KTCalendar::BaseUtcOffset(const date::time_zone& zone, date::sys_seconds at)
{
    // The system's zone files mark daylight saving only as a flag, so the
    // standard offset is that of a period without the flag.
    const date::sys_info current = zone.get_info(at);
    date::sys_info info = current;
    for (int i = 0; i < kMaxPeriodsBack && info.save != minutes{0}; ++i)
    {
        if (info.begin <= date::sys_seconds::min() + seconds{1})
            break;
        info = zone.get_info(info.begin - seconds{1});
    }
    return info.save == minutes{0} ? info.offset : current.offset;
}
