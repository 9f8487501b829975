// KTTimeManager: the game core's clock service. It keeps the offset between
// the local clock and the game server's, learnt from the server's time-stamp
// command, a time-zone bias in minutes, the standard time zone in which the
// scripts read calendar times, and the cool-down table, whose remaining
// times it counts down every frame.
//
// Its static clocks (time since 1970 UTC and since the class was first used)
// are called from the network worker thread as well; they read only the
// clock source. Everything else runs on the main thread.
#pragma once

#include <date/tz.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// One cool-down; holders keep reading the same item while the table updates
// it in place.
struct CoolDownItem
{
    float CurTime = 0.0f; // seconds left; 0 once over
    float MaxTime = 0.0f; // total seconds
};

class KTTimeManager
{
public:
    // Time since 1970 UTC counted in 100-nanosecond ticks.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, Ticks>;

    // Where the time manager reads the time. An empty member reads the
    // system's: the UTC clock, the milliseconds since the device started
    // (counting while it sleeps) and the device's time zone.
    struct ClockSource
    {
        std::function<std::chrono::system_clock::time_point()> UtcNow;
        std::function<std::uint64_t()> MillisecondsSinceBoot;
        std::function<const date::time_zone*()> LocalZone;
    };
    // Replaces the clock source (tests). Set it only while no other thread
    // reads the clocks.
    static void SetClockSource(ClockSource source);

    // ---- Static clocks ----
    static constexpr TimePoint Epoch{};
    // The UTC time at which the class was first used.
    static TimePoint Start();
    static TimePoint UtcNow();
    static double GetMillisecondsFromEpoch();
    static double GetSecondsFromEpoch();
    // Whole seconds since 1970, truncated toward zero.
    static std::int64_t GetSecondsFromEpochL();
    static double GetSecondsFromStart();
    static double GetMillisecondsFromStart();
    // The device's millisecond tick count as a 32-bit value that wraps.
    static std::int32_t GetTickCount();
    static const date::time_zone& LocalZone();

    static void SetChallengeServerTime(std::int64_t nTime);
    static std::int64_t GetChallengeServerTime();

    // The zone of the calendar functions: the device's local zone until one
    // is set. Not reset when the game stops.
    static const date::time_zone& StandardZone();
    static void SetStandardZone(const date::time_zone& zone) { standardZone = &zone; }

    // Written by the script library, copied into every movement command.
    static inline std::uint8_t MoveStampSn = 0;
    // The last value the Lua function GetServerDeltaTime computed.
    static inline double ServerDeltaTime = 0.0;

    // ---- The game core's instance ----
    // An empty cool-down table, no server time, the bias from the device's
    // zone (minus its current UTC offset in whole minutes).
    KTTimeManager();

    // The engine's time scale.
    static float TimeScale();
    static void SetTimeScale(float scale);

    // Stores a server time stamp (seconds) received at dRecvTime, the local
    // milliseconds since 1970 at which it was queued; 0 means now.
    void SetServerTime(int iSeverTime, double dRecvTime);
    // The server's time-stamp command; the shutdown time stamp is not kept.
    void OnCmd_ServerTimeStamp(double dRecvTime, int time, int shutdown_timestamp);
    // Server seconds now: local whole seconds plus the learnt offset.
    std::int32_t GetServerGMTTime() const;
    // The last stamp plus the whole seconds since it was received; 0 while
    // none has arrived.
    std::int32_t GetSeverTimeStampDelta() const;

    void SetTimeZoneBias(int biasInMinutes) { m_iTimeZoneBias = biasInMinutes; }
    std::int32_t GetTimeZoneBias() const { return m_iTimeZoneBias; }

    // Sets the cool-down of cdidx: curtime limited to [0, maxtime] of
    // maxtime; an existing item is changed in place.
    void SetCoolDownData(int cdidx, float curtime, float maxtime);
    // The item of idx, or null.
    std::shared_ptr<CoolDownItem> GetCoolDownData(int idx) const;
    void ClearCoolDownData() { CoolDownMap.clear(); }

    // Counts every running cool-down down by fDeltaTime, stopping at 0;
    // finished items stay. Always true.
    bool Tick(float fDeltaTime);

    std::map<std::int32_t, std::shared_ptr<CoolDownItem>> CoolDownMap;

private:
    static inline const date::time_zone* standardZone = nullptr;
    static inline std::int64_t ChallengeTimeError = 0;

    double m_dRecvTime = 0.0;
    std::int32_t m_iServerTime = 0;
    std::int32_t m_iTimeError = 0;
    std::int32_t m_iTimeZoneBias = 0;
};
