// The binary reader's integers and block reads, and the re-targetable
// forwarding stream it reads through.
#include "util/BinaryReaderEx.h"

#include "util/IOErrors.h"
#include "util/StreamEx.h"

#include "support/VectorStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

// Feeds literal byte sequences to the reader and checks the decoded value together with the stream
// position, since a reader taking one byte too many would spoil whatever follows. The 7-bit tests
// run tables over fresh streams, with SevenBitCase pairing an encoding with its value. The
// StreamEx tests then put the forwarding stream between reader and source: a reader built once
// follows whichever target is set, and use without a target throws.
struct SevenBitCase
{
    std::vector<std::uint8_t> bytes;
    std::int32_t value;
};

TEST(BinaryReaderEx, Read7BitEncodedIntDecodesOneToFiveBytes)
{
    // Seven bits per byte, lowest group first, with the top bit announcing another byte: 0x80 0x01
    // is 0 + (1 << 7) = 128. A fifth byte supplies bits 28 to 31, so 0x07 there completes
    // 0x7FFFFFFF and 0x08 sets only the sign bit.
    const SevenBitCase cases[] = {
        {{0x00}, 0},
        {{0x7F}, 127},
        {{0x80, 0x01}, 128},
        {{0xFF, 0x7F}, 16383},
        {{0x80, 0x80, 0x01}, 16384},
        {{0x80, 0x00}, 0}, // a longer form than needed is still a value
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, 0x7FFFFFFF},
        {{0x80, 0x80, 0x80, 0x80, 0x08}, INT32_MIN}, // large values arrive negative
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1},
    };
    for (const SevenBitCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        VectorStream stream(c.bytes);
        BinaryReaderEx reader(stream);
        EXPECT_EQ(reader.Read7BitEncodedInt(), c.value);
        EXPECT_EQ(stream.RawPosition(), static_cast<std::int64_t>(c.bytes.size()));
    }
}

TEST(BinaryReaderEx, Read7BitEncodedIntRefusesMoreThan32BitsOrFiveBytes)
{
    // In the fifth byte just the low four bits fit: 0x10 would be bit 32, and 0x80 asks for a
    // sixth byte.
    const std::vector<std::uint8_t> cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x01}, // a sixth byte announced
        {0x80, 0x80, 0x80, 0x80, 0x10},       // bits above the 32 of the value
        {0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
    };
    for (const auto& bytes : cases)
    {
        VectorStream stream(bytes);
        BinaryReaderEx reader(stream);
        EXPECT_THROW(reader.Read7BitEncodedInt(), FormatException);
        EXPECT_EQ(stream.RawPosition(), 5); // never reads past the fifth byte
    }
}

TEST(BinaryReaderEx, TruncatedValuesAreEndOfStream)
{
    // No byte at all, or a last byte whose top bit promises one more that never comes.
    const std::vector<std::uint8_t> sevenBit[] = {{}, {0x80}, {0xFF, 0xFF, 0xFF, 0xFF}};
    for (const auto& bytes : sevenBit)
    {
        VectorStream stream(bytes);
        EXPECT_THROW(BinaryReaderEx(stream).Read7BitEncodedInt(), EndOfStreamException);
    }
    VectorStream three({1, 2, 3});
    EXPECT_THROW(BinaryReaderEx(three).ReadInt32(), EndOfStreamException);
}

TEST(BinaryReaderEx, ReadInt32IsLittleEndian)
{
    VectorStream stream({0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12});
    BinaryReaderEx reader(stream);
    EXPECT_EQ(reader.ReadInt32(), 1);
    EXPECT_EQ(reader.ReadInt32(), -2);
    EXPECT_EQ(reader.ReadInt32(), 0x12345678);
}

TEST(BinaryReaderEx, ReadFillsTheBlockAcrossShortReads)
{
    VectorStream stream({1, 2, 3, 4, 5, 6, 7}, true, 2);
    BinaryReaderEx reader(stream);
    std::uint8_t block[5] = {};
    // The reader keeps asking until the block is full. At the end of the stream it returns the
    // smaller count, where ReadInt32 throws.
    EXPECT_EQ(reader.Read(block), 5);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(reader.Read(block), 2); // the stream ends
}

TEST(StreamEx, ForwardsToTheCurrentTargetAndNotItsDisposal)
{
    VectorStream first({10, 20, 30});
    VectorStream second({40, 50, 60, 70}, false);
    StreamEx forward;
    // The reader is made before any target exists; it holds on to the forwarding stream, not to
    // what lies behind it.
    BinaryReaderEx reader(forward);

    forward.SetStream(first);
    EXPECT_TRUE(forward.CanSeek());
    EXPECT_EQ(forward.Length(), 3);
    EXPECT_EQ(reader.ReadByte(), 10);
    EXPECT_EQ(forward.Position(), 1);
    // One back from the end of three bytes is index 2, so the next byte is 30 and the one after
    // reports the end as -1.
    EXPECT_EQ(forward.Seek(-1, SeekOrigin::End), 2);
    EXPECT_EQ(forward.ReadByte(), 30);
    EXPECT_EQ(forward.ReadByte(), -1);
    // Disposing the forwarder does not reach the target, and the forwarder can still be given a
    // new one.
    forward.Dispose();
    EXPECT_EQ(first.DisposeCount(), 0);

    forward.SetStream(second);
    EXPECT_FALSE(forward.CanSeek());
    std::uint8_t block[2];
    EXPECT_EQ(forward.Read(block), 2);
    EXPECT_EQ(block[1], 50);
    EXPECT_THROW(forward.SetLength(1), std::logic_error); // the target's own error passes on
}

TEST(StreamEx, UseWithoutTargetIsRefused)
{
    VectorStream stream({1});
    StreamEx forward;
    EXPECT_THROW(forward.ReadByte(), std::logic_error);
    forward.SetStream(stream);
    // Clearing brings back the refusing state, and the position of 0 below shows that the old
    // target was not touched.
    forward.ClearStream();
    EXPECT_THROW(forward.Length(), std::logic_error);
    EXPECT_EQ(stream.RawPosition(), 0);
}

} // namespace
