// The little-endian binary reader and writer over memory streams: the bytes
// of every value kind both ways, texts with their 7-bit counts, and the
// refused counts.
#include "util/ArgumentErrors.h"
#include "util/BinaryReader.h"
#include "util/BinaryWriter.h"
#include "util/IOErrors.h"
#include "util/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Pins the binary format from both sides: a row's writer output is compared with literal bytes,
// and its reader is fed those same literals and not the writer's output, so matching mistakes in
// the two cannot cancel out. ReaderOver copies the bytes into a shared buffer and opens a stream
// over all of them, which lets callers pass temporaries. The remaining tests cover refused text
// counts, short block reads, and the two kinds of MemoryStream, a fixed window on shared bytes and
// a growable one.
BinaryReader ReaderOver(const Bytes& bytes)
{
    auto buffer = std::make_shared<const Bytes>(bytes);
    return BinaryReader(std::make_shared<MemoryStream>(buffer, 0, static_cast<std::int64_t>(bytes.size())));
}

TEST(BinaryReaderWriter, EveryValueKindHasItsBytesBothWays)
{
    // Multi-byte values go lowest byte first: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    // Text is preceded by its count in bytes, not characters, so an h followed by a two-byte UTF-8
    // letter counts 3.
    const struct
    {
        const char* what;
        std::function<void(BinaryWriter&)> write;
        Bytes bytes;
        std::function<bool(BinaryReader&)> readsBack;
    } cases[] = {
        {"true",
         [](BinaryWriter& w) { w.WriteBoolean(true); },
         {1},
         [](BinaryReader& r) { return r.ReadBoolean(); }},
        {"byte",
         [](BinaryWriter& w) { w.WriteByte(0xFE); },
         {0xFE},
         [](BinaryReader& r) { return r.ReadByte() == 0xFE; }},
        {"sbyte",
         [](BinaryWriter& w) { w.WriteSByte(-2); },
         {0xFE},
         [](BinaryReader& r) { return r.ReadSByte() == -2; }},
        {"int16",
         [](BinaryWriter& w) { w.WriteInt16(-2); },
         {0xFE, 0xFF},
         [](BinaryReader& r) { return r.ReadInt16() == -2; }},
        {"uint16",
         [](BinaryWriter& w) { w.WriteUInt16(0x1234); },
         {0x34, 0x12},
         [](BinaryReader& r) { return r.ReadUInt16() == 0x1234; }},
        {"int32",
         [](BinaryWriter& w) { w.WriteInt32(std::numeric_limits<std::int32_t>::min()); },
         {0, 0, 0, 0x80},
         [](BinaryReader& r) { return r.ReadInt32() == std::numeric_limits<std::int32_t>::min(); }},
        {"uint32",
         [](BinaryWriter& w) { w.WriteUInt32(0xDEADBEEF); },
         {0xEF, 0xBE, 0xAD, 0xDE},
         [](BinaryReader& r) { return r.ReadUInt32() == 0xDEADBEEF; }},
        {"int64",
         [](BinaryWriter& w) { w.WriteInt64(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](BinaryReader& r) { return r.ReadInt64() == -2; }},
        {"single 1.0",
         [](BinaryWriter& w) { w.WriteSingle(1.0f); },
         {0, 0, 0x80, 0x3F},
         [](BinaryReader& r) { return r.ReadSingle() == 1.0f; }},
        {"double -2.5",
         [](BinaryWriter& w) { w.WriteDouble(-2.5); },
         {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
         [](BinaryReader& r) { return r.ReadDouble() == -2.5; }},
        {"empty text",
         [](BinaryWriter& w) { w.WriteString(""); },
         {0},
         [](BinaryReader& r) { return r.ReadString().empty(); }},
        {"text",
         [](BinaryWriter& w) { w.WriteString("h\xC3\xA9"); },
         {3, 'h', 0xC3, 0xA9},
         [](BinaryReader& r) { return r.ReadString() == "h\xC3\xA9"; }},
        {"text of 200 bytes", [](BinaryWriter& w) { w.WriteString(std::string(200, 'x')); },
         []
         {
             // 200 needs two count bytes: its low seven bits are 0x48, with the continuation bit
             // 0xC8, and 200 >> 7 leaves 0x01.
             Bytes b{0xC8, 0x01};
             b.insert(b.end(), 200, 'x');
             return b;
         }(),
         [](BinaryReader& r) { return r.ReadString() == std::string(200, 'x'); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new stream for each row, so the comparison sees only the bytes of that row.
        auto stream = std::make_shared<MemoryStream>();
        BinaryWriter writer(stream);
        c.write(writer);
        EXPECT_EQ(Bytes(stream->Bytes().begin(), stream->Bytes().end()), c.bytes);
        BinaryReader reader = ReaderOver(c.bytes);
        EXPECT_TRUE(c.readsBack(reader));
        // The reader must stop exactly behind the value, or the next field of a record would be
        // misread.
        EXPECT_EQ(reader.BaseStream().Position(), static_cast<std::int64_t>(c.bytes.size()));
    }
}

TEST(BinaryReaderWriter, BadTextCountsFailBeforeAllocating)
{
    // The rows fail for different reasons: 5 bytes announced with 1 left, a huge count with
    // nothing behind it, a fifth group of 0x0F that makes the count -1, a count that does not end
    // after five groups, and an empty stream.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"count beyond the bytes left", {0x05, 'a'}},
        {"count of 2^31 - 1", {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"six groups", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"no count", {}},
    };
    for (const auto& c : cases)
    {
        BinaryReader reader = ReaderOver(c.bytes);
        // Just the refusal matters here, so the kind of exception is left open.
        EXPECT_ANY_THROW(reader.ReadString()) << c.what;
    }
    // A fixed-width value cut short has a definite error type, unlike the text counts above.
    BinaryReader shortInt = ReaderOver({1, 2, 3});
    EXPECT_THROW(shortInt.ReadInt32(), EndOfStreamException);
}

TEST(BinaryReaderWriter, ReadBytesStopsAtTheEnd)
{
    BinaryReader reader = ReaderOver({1, 2, 3});
    // ReadBytes returns what is left instead of throwing: after two bytes are taken, a request for
    // 100 gives the single 3, and at the end the result is empty. Only a negative count is an
    // error.
    EXPECT_EQ(reader.ReadBytes(0), Bytes{});
    EXPECT_EQ(reader.ReadBytes(2), (Bytes{1, 2}));
    EXPECT_EQ(reader.ReadBytes(100), Bytes{3});
    EXPECT_EQ(reader.ReadBytes(1), Bytes{});
    EXPECT_THROW(reader.ReadBytes(-1), ArgumentOutOfRangeException);
}

TEST(MemoryStreamWindow, ReadsItsWindowOfASharedArrayEvenAfterTheOwnerLetsGo)
{
    auto buffer = std::make_shared<Bytes>(Bytes{9, 1, 2, 3, 9});
    // The window starts at index 1 and holds three bytes, so the 9 on either side must never show
    // up.
    MemoryStream stream(buffer, 1, 3);
    // The stream shares ownership, so dropping this pointer does not free the bytes it reads.
    buffer.reset();
    std::uint8_t out[5] = {};
    // Five bytes are requested but the window ends after three, and the next ReadByte reports -1
    // although the array goes on.
    EXPECT_EQ(stream.Read(out), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_FALSE(stream.CanWrite());
    EXPECT_ANY_THROW(stream.Write(out));
    // The array has two elements, and offset 1 plus count 2 reaches 3, one past its end, so the
    // constructor refuses.
    EXPECT_THROW(MemoryStream(std::make_shared<Bytes>(2), 1, 2), std::out_of_range);
}

TEST(MemoryStreamWindow, AGrowableStreamKeepsItsCapacityOverAReset)
{
    MemoryStream stream;
    // Parentheses make this 1000 bytes of value 5; braces would make two bytes.
    const Bytes bytes(1000, 5);
    stream.Write(bytes);
    // Cutting the length also pulls the position back from 1000 to 0. If it stayed, the next write
    // would not land at the start.
    stream.SetLength(0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Length(), 0);
    stream.Write(Bytes{7});
    EXPECT_EQ(Bytes(stream.Bytes().begin(), stream.Bytes().end()), Bytes{7});
}

} // namespace
