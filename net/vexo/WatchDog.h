// WatchDog: a seconds clock; remembers a time in whole seconds since
// 1970-01-01 00:00:00 UTC and tells the seconds gone by since.
#pragma once

#include <chrono>
#include <cstdint>

namespace VEXO::Common
{

class WatchDog
{
public:
    WatchDog() : m_t(GetTime()) {}

    // Whole seconds from the epoch to now, the fraction dropped.
    static std::int64_t GetTime() { return SecondsSinceEpoch(std::chrono::system_clock::now()); }
    static std::int64_t SecondsSinceEpoch(std::chrono::system_clock::time_point time)
    {
        return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    }

    void Reset() { m_t = GetTime(); }
    std::int64_t Elapse() const { return GetTime() - m_t; }

private:
    std::int64_t m_t;
};

} // namespace VEXO::Common
