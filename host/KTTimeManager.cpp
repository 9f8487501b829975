// The time manager: static clocks, server time, zones and cool-downs.
#include "host/KTTimeManager.h"

#include "platform/base/SaturatingCast.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <time.h>
#include <utility>

namespace
{

using namespace std::chrono;

KTTimeManager::ClockSource& Source()
{
    // Starts with its members empty, so the clocks below read the system until SetClockSource is
    // called.
    static KTTimeManager::ClockSource s_source;
    return s_source;
}

std::uint64_t SystemMillisecondsSinceBoot()
{
    timespec ts{};
    // CLOCK_BOOTTIME also counts the time the device is suspended, which CLOCK_MONOTONIC leaves
    // out on Linux.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

double Milliseconds(KTTimeManager::Ticks ticks)
{
    return duration<double, std::milli>(ticks).count();
}

double Seconds(KTTimeManager::Ticks ticks)
{
    return duration<double>(ticks).count();
}

// Mathf.Clamp's order: below min gives min, else above max gives max.
float Clamp(float value, float min, float max)
{
    // Unlike std::clamp, this order gives a defined result when max is below min. A NaN fails both
    // tests and is returned as it is.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

} // namespace

void KTTimeManager::SetClockSource(ClockSource source)
{
    Source() = std::move(source);
}

KTTimeManager::TimePoint KTTimeManager::UtcNow()
{
    const auto& source = Source();
    const system_clock::time_point now = source.UtcNow ? source.UtcNow() : system_clock::now();
    return time_point_cast<Ticks>(now);
}

KTTimeManager::TimePoint KTTimeManager::Start()
{
    // The language initialises a local static once even when two threads arrive together, so the
    // worker and main threads share one start time.
    static const TimePoint s_start = UtcNow();
    return s_start;
}

double KTTimeManager::GetMillisecondsFromEpoch()
{
    return Milliseconds(UtcNow() - Epoch);
}

double KTTimeManager::GetSecondsFromEpoch()
{
    return Seconds(UtcNow() - Epoch);
}

std::int64_t KTTimeManager::GetSecondsFromEpochL()
{
    // Ten million ticks make a second; staying in integers avoids rounding in a double. 19,999,999
    // ticks give 1.
    return (UtcNow() - Epoch).count() / 10000000;
}

double KTTimeManager::GetSecondsFromStart()
{
    // Start is read in its own statement first: on first use, a single expression could take the
    // current time before the start and give a negative span.
    const TimePoint start = Start();
    return Seconds(UtcNow() - start);
}

double KTTimeManager::GetMillisecondsFromStart()
{
    const TimePoint start = Start();
    return Milliseconds(UtcNow() - start);
}

std::int32_t KTTimeManager::GetTickCount()
{
    const auto& source = Source();
    const std::uint64_t ms =
        source.MillisecondsSinceBoot ? source.MillisecondsSinceBoot() : SystemMillisecondsSinceBoot();
    // Keeps the low 32 bits and reads them as signed: 2147483648 ms, about 24.9 days, becomes
    // -2147483648. Compare two counts by their wrapped difference, not by size.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

const date::time_zone& KTTimeManager::LocalZone()
{
    const auto& source = Source();
    // A replaced LocalZone must return a non-null zone that stays alive, because callers receive a
    // reference to it.
    return source.LocalZone ? *source.LocalZone() : *date::current_zone();
}

void KTTimeManager::SetChallengeServerTime(std::int64_t nTime)
{
    // Stored as local minus server, the opposite sign of m_iTimeError. Local 1000 and server 990
    // store 10; at local 1005 GetChallengeServerTime gives 995.
    ChallengeTimeError = GetSecondsFromEpochL() - nTime;
}

std::int64_t KTTimeManager::GetChallengeServerTime()
{
    return GetSecondsFromEpochL() - ChallengeTimeError;
}

const date::time_zone& KTTimeManager::StandardZone()
{
    return standardZone ? *standardZone : LocalZone();
}

KTTimeManager::KTTimeManager()
{
    Start();
    // The offset is looked up for the current instant, so daylight saving in force now is
    // included; a later change does not update the bias.
    const auto offset = LocalZone().get_info(time_point_cast<seconds>(UtcNow())).offset;
    // The sign is reversed: an offset of 7200 s (UTC+2) gives -120, and UTC-5 gives 300.
    m_iTimeZoneBias = static_cast<std::int32_t>(-offset.count() / 60);
}

float KTTimeManager::TimeScale()
{
    return Ostrel::Time::TimeScale();
}

void KTTimeManager::SetTimeScale(float scale)
{
    Ostrel::Time::SetTimeScale(scale);
}

void KTTimeManager::SetServerTime(int iSeverTime, double dRecvTime)
{
    double a = 0.5;
    if (dRecvTime != 0.0)
    {
        m_dRecvTime = dRecvTime;
        // Adds the seconds the stamp waited since it was received, so a late-handled command does
        // not set the server clock back.
        a = (GetMillisecondsFromEpoch() - dRecvTime) * 0.001 + 0.5;
    }
    else
    {
        m_dRecvTime = GetMillisecondsFromEpoch();
    }
    m_iServerTime = iSeverTime;
    // Example: stamp 1000 received at local 990.7 s and handled at 992.7 s gives a = 2.5; 2.5 -
    // 992.7 truncates to -990, so the offset is 10. GetServerGMTTime then returns 10 + 992 = 1002,
    // the stamp plus the two seconds of waiting.
    m_iTimeError = WrappingAdd(iSeverTime, TruncateSaturating<std::int32_t>(a - GetSecondsFromEpoch()));
}

void KTTimeManager::OnCmd_ServerTimeStamp(double dRecvTime, int time, int /*shutdown_timestamp*/)
{
    SetServerTime(time, dRecvTime);
}

std::int32_t KTTimeManager::GetServerGMTTime() const
{
    // Follows the local UTC clock, so changing the device's time shifts the result until the next
    // stamp arrives.
    return WrappingAdd(m_iTimeError, TruncateSaturating<std::int32_t>(GetSecondsFromEpoch()));
}

std::int32_t KTTimeManager::GetSeverTimeStampDelta() const
{
    // Zero marks that no stamp has arrived; SetServerTime replaces a zero argument with the
    // current time, which keeps the marker distinct.
    if (m_dRecvTime == 0.0)
        return 0;
    const double elapsed = (GetMillisecondsFromEpoch() - m_dRecvTime) / 1000.0;
    return WrappingAdd(m_iServerTime, TruncateSaturating<std::int32_t>(elapsed));
}

void KTTimeManager::SetCoolDownData(int cdidx, float curtime, float maxtime)
{
    const float left = Clamp(curtime, 0.0f, maxtime);
    // The lookup inserts a null pointer for a new id; it is filled at once because Tick uses the
    // items without a null test.
    auto& item = CoolDownMap[cdidx];
    if (!item)
        item = std::make_shared<CoolDownItem>();
    item->CurTime = left;
    item->MaxTime = maxtime;
}

std::shared_ptr<CoolDownItem> KTTimeManager::GetCoolDownData(int idx) const
{
    const auto it = CoolDownMap.find(idx);
    return it == CoolDownMap.end() ? nullptr : it->second;
}

bool KTTimeManager::Tick(float fDeltaTime)
{
    for (auto& [idx, item] : CoolDownMap)
    {
        // The upper bound is the item's own value, so a negative delta cannot lengthen a
        // cool-down. With 0.3 left and a delta of 0.5 the result is 0.
        if (item->CurTime > 0.0f)
            item->CurTime = Clamp(item->CurTime - fDeltaTime, 0.0f, item->CurTime);
    }
    return true;
}
