// A manual clock source for the time manager, installed for the object's
// lifetime: the UTC time, the device's boot milliseconds and its local zone
// are set by the test. The standard zone starts as the local zone; the
// system's clock and zone are back afterwards.
#pragma once

#include "host/KTTimeManager.h"

#include <date/tz.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

class ManualTimeSource
{
public:
    explicit ManualTimeSource(double utcSeconds = 1700000000.0, std::string_view localZone = "Etc/UTC")
    {
        SetUtcSeconds(utcSeconds);
        SetLocalZone(localZone);
        KTTimeManager::SetClockSource({
            [state = m_state] { return state->utc; },
            [state = m_state] { return state->bootMs; },
            [state = m_state] { return state->zone; },
        });
        KTTimeManager::SetStandardZone(*m_state->zone);
    }
    ~ManualTimeSource()
    {
        KTTimeManager::SetClockSource({});
        KTTimeManager::SetStandardZone(*date::current_zone());
    }
    ManualTimeSource(const ManualTimeSource&) = delete;
    ManualTimeSource& operator=(const ManualTimeSource&) = delete;

    // Seconds since 1970 UTC, kept to the nanosecond.
    void SetUtcSeconds(double seconds)
    {
        m_state->utc = std::chrono::system_clock::time_point{
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(seconds))};
    }
    void SetUtcMilliseconds(std::int64_t ms)
    {
        m_state->utc = std::chrono::system_clock::time_point{std::chrono::milliseconds{ms}};
    }
    void AdvanceMilliseconds(std::int64_t ms) { m_state->utc += std::chrono::milliseconds{ms}; }
    void SetBootMilliseconds(std::uint64_t ms) { m_state->bootMs = ms; }
    void SetLocalZone(std::string_view name) { m_state->zone = date::locate_zone(name); }

private:
    struct State
    {
        std::chrono::system_clock::time_point utc;
        std::uint64_t bootMs = 0;
        const date::time_zone* zone = nullptr;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
