// The fingerprint file's exact layout, its escaping, the reader's tolerance
// of other layouts and its refusal of anything else; the progress percentage.
#include "update/downloader/DownloadEventArgs.h"
#include "update/downloader/FingerPrint.h"

#include <gtest/gtest.h>

using namespace Downloader;

TEST(FingerPrint, IsWrittenInItsLayoutAndReadBackWithItsEscapes)
{
    // Compared byte for byte, including the line break between the two attributes and the one at
    // the end.
    EXPECT_EQ((FingerPrint{"Tue, 14 Nov 2023 22:13:20 GMT", 5000}.Format()),
              "<finger_print time_stamp=\"Tue, 14 Nov 2023 22:13:20 GMT\"\nfile_size=\"5000\"/>\n");
    // The stamps hold quotes, markup characters, a tab and line ends, which would break the
    // attribute or be altered if written raw. The size 1 << 40 does not fit in 32 bits, and -1
    // must survive too.
    for (const FingerPrint& print :
         {FingerPrint{"a\"<b>&'\tc\r\n", -1}, FingerPrint{"", 0}, FingerPrint{"x", 1LL << 40}})
    {
        EXPECT_EQ(FingerPrint::Parse(print.Format()), print) << print.timeStamp;
    }
}

TEST(FingerPrint, ReaderIgnoresTheLayoutAndRefusesWhatIsNotAFingerPrint)
{
    struct Case
    {
        std::string bytes;
        FingerPrint expected;
    };
    // A refusal is a default FingerPrint, not an exception. Attribute order, quote style, a byte
    // order mark and an XML declaration do not matter; both attributes and a closed element do.
    // The twenty-digit size overflows 64 bits, and the last entry is well formed but padded beyond
    // kMaxFileSize.
    const Case cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n  <finger_print file_size=\"7\"   time_stamp='t' />",
         {"t", 7}},
        {"<finger_print time_stamp=\"t\" file_size=\"-1\"></finger_print>", {"t", -1}},
        {"", {}},
        {"<finger_print time_stamp=\"t\"/>", {}},
        {"<finger_print file_size=\"7\"/>", {}},
        {"<finger_print time_stamp=\"t\" file_size=\"7x\"/>", {}},
        {"<finger_print time_stamp=\"t\" file_size=\"\"/>", {}},
        {"<finger_print time_stamp=\"t\" file_size=\"99999999999999999999\"/>", {}},
        {"<other time_stamp=\"t\" file_size=\"7\"/>", {}},
        {"<finger_print time_stamp=\"t\" file_size=\"7\"", {}},
        {"<finger_print time_stamp=\"t\" file_size=\"7\"/>" + std::string(FingerPrint::kMaxFileSize, ' '),
         {}},
    };
    for (const Case& c : cases)
    {
        // Only the first 80 bytes are printed, as the padded entry is long.
        EXPECT_EQ(FingerPrint::Parse(c.bytes), c.expected) << c.bytes.substr(0, 80);
    }
}

TEST(DownloadEventArgs, PercentIsTruncatedAndZeroWithoutANumber)
{
    // Two of three is 66.67 and gives 66, not 67. An empty total gives 0 without dividing by zero,
    // while -1 of -1 gives 100.
    const struct
    {
        std::int64_t total;
        std::int64_t current;
        int percent;
    } cases[] = {{5000, 1000, 20}, {3, 1, 33}, {3, 2, 66}, {0, 0, 0}, {-1, -1, 100}, {5000, 5000, 100}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(DownloadEventArgs(c.total, c.current).percentDone, c.percent)
            << c.total << " " << c.current;
    }
}
