// KTUtility: static helpers of the client: the process clock that the
// start-up and the resume detection read, and the UTF-16 conversions of the
// scripts' texts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // The UTF-16 little-endian bytes of the text, without a byte order mark
    // (the name notwithstanding, the result is no UTF-8).
    static std::vector<std::uint8_t> Utf8ToUnicode(std::string_view str);
    // The bytes decoded as UTF-16 little-endian into host text; a leading
    // byte order mark stays as U+FEFF, unpaired surrogates and an odd last
    // byte become U+FFFD.
    static std::string UnicodeToUtf8(std::span<const std::uint8_t> bytes);
};
