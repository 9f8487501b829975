// The process clock and the UTF-16 conversions of KTUtility.
#include "util/KTUtility.h"

#include "platform/base/Utf16Codec.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace
{

KTUtility::TimeSource& CustomTimeSource()
{
    // Empty until SetTimeSource fills it; GetTime takes an empty source to mean the system clock.
    static KTUtility::TimeSource s_source;
    return s_source;
}

double BootTimeSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Whole seconds plus the nanosecond part: 5 s and 250000000 ns give 5.25.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

double KTUtility::GetTime()
{
    const TimeSource& source = CustomTimeSource();
    return source ? source() : BootTimeSeconds();
}

void KTUtility::SetTimeSource(TimeSource source)
{
    CustomTimeSource() = std::move(source);
}

std::vector<std::uint8_t> KTUtility::Utf8ToUnicode(std::string_view str)
{
    return Utf16Codec::EncodeLittleEndian(str);
}

std::string KTUtility::UnicodeToUtf8(std::span<const std::uint8_t> bytes)
{
    return Utf16Codec::Decode(bytes, false);
}

std::string KTUtility::ToHexString(std::span<const std::uint8_t> bytes)
{
    std::string text;
    // The final length is known, so the appends below need no further allocation.
    text.reserve(bytes.size() * 2);
    // Two digits and the terminating zero; the padding keeps small bytes at two digits, so 10
    // gives "0A".
    char pair[3];
    for (const std::uint8_t b : bytes)
    {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}
