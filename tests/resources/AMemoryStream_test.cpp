// The re-targetable memory window: its bounds, reads, seeks with 32-bit
// positions and the refused negative position.
#include "resources/AMemoryStream.h"

#include "tests/resources/StreamErrors.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Points an AMemoryStream at parts of byte arrays and checks that reads, seeks and length changes
// keep to the window and the array behind it. A value in Bytes is its index plus 10, so a byte
// read shows where it came from: the window at 2 with 4 bytes covers 12 to 15. Setting a buffer
// replaces the window and puts the position back to 0, while a refused seek throws and leaves the
// position alone.
const std::vector<std::uint8_t> Bytes = {10, 11, 12, 13, 14, 15, 16, 17};

TEST(AMemoryStream, SetBufferChecksTheWindow)
{
    AMemoryStream stream;
    EXPECT_FALSE(stream.HasBuffer());
    EXPECT_EQ(stream.ReadByte(), -1);
    const std::vector<std::uint8_t> four = {1, 2, 3, 4};
    // Order matters: the last row, 1 and 2, is the window examined after the loop. An empty window
    // may start right at the end (4, 0) but not beyond it (5, 0). INT32_MAX twice would overflow a
    // 32-bit sum, and must still be refused.
    struct Case
    {
        std::int32_t index;
        std::int32_t count;
        bool valid;
    } const cases[] = {
        {2, 3, false}, {-1, 2, false}, {0, -1, false}, {5, 0, false}, {INT32_MAX, INT32_MAX, false},
        {0, 4, true},  {4, 0, true},   {1, 2, true}};
    for (const Case& c : cases)
    {
        const std::string error =
            ErrorOf<ArgumentException>([&] { stream.SetBuffer(four, c.index, c.count); });
        EXPECT_EQ(error, c.valid ? "<none>" : "SetBuffer, wrong param") << c.index << "+" << c.count;
    }
    EXPECT_TRUE(stream.HasBuffer());
    EXPECT_EQ(stream.Length(), 2);
    EXPECT_EQ(stream.ReadByte(), 2);
    stream.ClearBuffer();
    EXPECT_FALSE(stream.HasBuffer());
    EXPECT_EQ(stream.Length(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(AMemoryStream, ReadsTheWindowOnly)
{
    AMemoryStream stream;
    stream.SetBuffer(Bytes, 2, 4);
    std::vector<std::uint8_t> buffer(3);
    EXPECT_EQ(stream.Read(buffer), 3);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{12, 13, 14}));
    EXPECT_EQ(stream.Read(buffer), 1);
    // Just one byte was left, so only the first element of buffer is new.
    EXPECT_EQ(buffer[0], 15);
    EXPECT_EQ(stream.Read(buffer), 0);
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_EQ(stream.Read(std::span<std::uint8_t>()), 0);

    stream.SetBuffer(Bytes, 6, 2);
    EXPECT_EQ(stream.Position(), 0) << "re-targeting starts at 0";
    EXPECT_EQ(stream.ReadByte(), 16);
}

TEST(AMemoryStream, SeeksAndRefusesANegativePosition)
{
    AMemoryStream stream;
    stream.SetBuffer(Bytes, 2, 4);
    // 4 - 1 = 3, and the next seek goes from there to 3 - 2 = 1.
    EXPECT_EQ(stream.Seek(-1, SeekOrigin::End), 3);
    EXPECT_EQ(stream.Seek(-2, SeekOrigin::Current), 1);
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { stream.Seek(-1, SeekOrigin::Begin); }), "negative stream pos");
    // Position 1 in a window that starts at 2 is index 3, which holds 13.
    EXPECT_EQ(stream.ReadByte(), 13) << "the next byte comes from the old position";
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { stream.SetPosition(-5); }), "negative stream pos");
    EXPECT_EQ(ErrorOf<IOException>([&] { stream.Seek(0, static_cast<SeekOrigin>(5)); }), "SeekOrigin wrong");
    // The low 32 bits of 0x100000002 are 2.
    EXPECT_EQ(stream.Seek(0x100000002LL, SeekOrigin::Begin), 2) << "the offset is taken as 32 bits";
    // 4 + 2147483647 wraps to -2147483645 in 32 bits, so it meets the same check as a plain
    // negative position.
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { stream.Seek(INT32_MAX, SeekOrigin::End); }),
              "negative stream pos")
        << "a position past 32 bits wraps and is refused";
    EXPECT_EQ(stream.Seek(10, SeekOrigin::Begin), 10) << "past the window is allowed";
    EXPECT_EQ(stream.ReadByte(), -1);
    std::vector<std::uint8_t> buffer(2);
    EXPECT_EQ(stream.Read(buffer), 0);
}

TEST(AMemoryStream, SetLengthKeepsTheWindowInTheArray)
{
    AMemoryStream stream;
    stream.SetBuffer(Bytes, 2, 4);
    // The window starts at 2, so 6 bytes reach exactly the end of the 8-byte array and 7 would
    // pass it.
    stream.SetLength(6);
    EXPECT_EQ(stream.Length(), 6);
    EXPECT_THROW(stream.SetLength(7), ArgumentOutOfRangeException) << "would read past the array";
    EXPECT_THROW(stream.SetLength(-1), ArgumentOutOfRangeException);
    std::vector<std::uint8_t> buffer(10);
    // The longer window is really readable: its sixth byte is the array's last, 17.
    EXPECT_EQ(stream.Read(buffer), 6);
    EXPECT_EQ(buffer[5], 17);
}

} // namespace
