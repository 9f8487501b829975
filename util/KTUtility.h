// KTUtility: static helpers of the client. For now the process clock that
// the start-up and the resume detection read.
#pragma once

#include <functional>

class KTUtility
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~KTUtility() = default;

    using TimeSource = std::function<double()>;

    // Seconds since the system started, from a 64-bit monotonic clock that
    // also counts while the system sleeps (CLOCK_BOOTTIME), so it never
    // wraps and keeps running while the application is paused.
    static double GetTime();

    // Replaces the clock of GetTime (tests); an empty source restores the
    // system clock. Set it only while no other thread reads the time.
    static void SetTimeSource(TimeSource source);
};
