// KTUtility's process clock: seconds of the boot-time clock, which counts
// through system sleep and does not wrap, and its replacement in tests; the
// UTF-16 little-endian conversions of texts.
#include "util/KTUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace
{

double BootTime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(KTUtilityGetTime, FollowsTheBootTimeClockInSeconds)
{
    const double before = BootTime();
    const double time = KTUtility::GetTime();
    const double after = BootTime();
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
}

TEST(KTUtilityGetTime, TimeSourceReplacesTheClockUntilCleared)
{
    double now = 5e9; // far beyond what a 32-bit millisecond count could hold
    KTUtility::SetTimeSource([&now] { return now; });
    EXPECT_EQ(KTUtility::GetTime(), 5e9);
    now += 4.5;
    EXPECT_EQ(KTUtility::GetTime() - 5e9, 4.5);

    KTUtility::SetTimeSource(nullptr);
    EXPECT_LT(KTUtility::GetTime(), BootTime() + 1.0);
}

TEST(KTUtilityUtf16, TextsBecomeLittleEndianUnitsWithoutAByteOrderMark)
{
    using Bytes = std::vector<std::uint8_t>;
    const struct
    {
        std::string text;
        Bytes units;
    } cases[] = {
        {"", {}},
        {"AB", {0x41, 0x00, 0x42, 0x00}},
        {"\xC3\xA9\xE4\xB8\xAD", {0xE9, 0x00, 0x2D, 0x4E}},             // two-byte and three-byte forms
        {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},                 // U+1F600 as a surrogate pair
        {"\xEF\xBB\xBFx", {0xFF, 0xFE, 0x78, 0x00}},                    // U+FEFF stays a character
        {std::string("a\0b", 3), {0x61, 0x00, 0x00, 0x00, 0x62, 0x00}}, // NUL is a character
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(KTUtility::Utf8ToUnicode(c.text), c.units) << c.text;
        EXPECT_EQ(KTUtility::UnicodeToUtf8(c.units), c.text) << c.text;
    }
    EXPECT_EQ(KTUtility::Utf8ToUnicode("\xFF"), (Bytes{0xFD, 0xFF})) << "malformed UTF-8 is U+FFFD";
}

TEST(KTUtilityUtf16, MalformedUnitsDecodeAsReplacementCharacters)
{
    using Bytes = std::vector<std::uint8_t>;
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(KTUtility::UnicodeToUtf8(Bytes{0x41, 0x00, 0x42}), "A" + replacement) << "odd last byte";
    EXPECT_EQ(KTUtility::UnicodeToUtf8(Bytes{0x3D, 0xD8, 0x41, 0x00}), replacement + "A")
        << "lone high surrogate";
    EXPECT_EQ(KTUtility::UnicodeToUtf8(Bytes{0x00, 0xDE}), replacement) << "lone low surrogate";
}

} // namespace
