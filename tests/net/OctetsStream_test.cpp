// The marshalling stream: the byte forms of every value kind, short reads,
// length prefixes, transactions and the buffer's capacity rule.
#include "net/vexo/common/OctetsStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using VEXO::Common::MarshalException;
using VEXO::Common::Octets;
using VEXO::Common::OctetsStream;
using Bytes = std::vector<std::uint8_t>;

// Runs one writer against a new, empty stream and hands back what it left there, so a case's
// expected bytes hold nothing from an earlier write.
Bytes Written(const std::function<void(OctetsStream&)>& write)
{
    OctetsStream os;
    write(os);
    return os.getBytes();
}

// The reading half of a round trip: the returned stream holds the given bytes and stands at
// position 0, so the first read starts at the first byte.
OctetsStream Over(const Bytes& bytes)
{
    return OctetsStream(Octets(std::span<const std::uint8_t>(bytes)));
}

struct CompactCase
{
    // Picks the writer and reader pair: compact_sint32 and uncompact_sint32 when true, the uint32
    // pair when false.
    bool isSigned;
    // Held in 64 bits so that one column fits both 0xFFFFFFFF and the most negative 32-bit value;
    // the test narrows it just before writing.
    std::int64_t value;
    Bytes bytes;
};

// The rows sit on both sides of each change of length. Unsigned values take one byte below 0x40,
// two below 0x4000 (top bits 0x80), four below 0x20000000 (top bits 0xC0), then 0xE0 and four
// plain bytes. Signed values store the magnitude with a sign bit under those top bits, which
// halves the two- and four-byte ranges. For -64 the magnitude is 0x0040, and adding 0x8000 and the
// sign 0x2000 gives A0 40. From a magnitude of 0x10000000 the sign moves into the lead byte, 0xF0
// in place of 0xE0.
const CompactCase kCompactCases[] = {
    {false, 0, {0x00}},
    {false, 0x3F, {0x3F}},
    {false, 0x40, {0x80, 0x40}},
    {false, 0x3FFF, {0xBF, 0xFF}},
    {false, 0x4000, {0xC0, 0x00, 0x40, 0x00}},
    {false, 0x1FFFFFFF, {0xDF, 0xFF, 0xFF, 0xFF}},
    {false, 0x20000000, {0xE0, 0x20, 0x00, 0x00, 0x00}},
    {false, 0xFFFFFFFF, {0xE0, 0xFF, 0xFF, 0xFF, 0xFF}},
    {true, 0, {0x00}},
    {true, 63, {0x3F}},
    {true, 64, {0x80, 0x40}},
    {true, 8191, {0x9F, 0xFF}},
    {true, 8192, {0xC0, 0x00, 0x20, 0x00}},
    {true, 0x0FFFFFFF, {0xCF, 0xFF, 0xFF, 0xFF}},
    {true, 0x10000000, {0xE0, 0x10, 0x00, 0x00, 0x00}},
    {true, std::numeric_limits<std::int32_t>::max(), {0xE0, 0x7F, 0xFF, 0xFF, 0xFF}},
    {true, -1, {0x41}},
    {true, -63, {0x7F}},
    {true, -64, {0xA0, 0x40}},
    {true, -8191, {0xBF, 0xFF}},
    {true, -8192, {0xD0, 0x00, 0x20, 0x00}},
    {true, -0x0FFFFFFF, {0xDF, 0xFF, 0xFF, 0xFF}},
    {true, -0x10000000, {0xF0, 0x10, 0x00, 0x00, 0x00}},
    {true, std::numeric_limits<std::int32_t>::min(), {0xF0, 0x80, 0x00, 0x00, 0x00}},
};

TEST(OctetsStreamCompact, EveryValueHasItsBytesAndReadsBack)
{
    for (const CompactCase& c : kCompactCases)
    {
        SCOPED_TRACE(testing::Message() << (c.isSigned ? "signed " : "unsigned ") << c.value);
        const Bytes bytes = Written(
            [&](OctetsStream& os)
            {
                if (c.isSigned)
                    os.compact_sint32(static_cast<std::int32_t>(c.value));
                else
                    os.compact_uint32(static_cast<std::uint32_t>(c.value));
            });
        EXPECT_EQ(bytes, c.bytes);
        OctetsStream in = Over(bytes);
        if (c.isSigned)
        {
            EXPECT_EQ(in.uncompact_sint32(), c.value);
            // Non-negative signed values also read back in the unsigned form.
            if (c.value >= 0)
            {
                // The signed read has used up the bytes, so the position must go back to the start
                // before the second reader can see them.
                in.Reset();
                EXPECT_EQ(in.uncompact_uint32(), c.value);
            }
        }
        else
            EXPECT_EQ(in.uncompact_uint32(), c.value);
        // Catches a reader that gets the value right but takes too few bytes, which would shift
        // whatever field follows it in a real message.
        EXPECT_TRUE(in.eos());
    }
}

// 0x41 is 65 as a plain number, but to the signed reader 0x40 is the sign bit over a magnitude of
// 1. The bytes don't say which form wrote them, so writer and reader must agree on the signedness.
TEST(OctetsStreamCompact, OneByteFormsDifferBetweenTheReaders)
{
    OctetsStream a = Over({0x41});
    EXPECT_EQ(a.uncompact_uint32(), 65u);
    OctetsStream b = Over({0x41});
    EXPECT_EQ(b.uncompact_sint32(), -1);
}

struct FixedCase
{
    const char* what;
    std::function<void(OctetsStream&)> write;
    Bytes bytes;
    // Compares inside the lambda and returns only the verdict, which lets values of different
    // types share one table.
    std::function<bool(OctetsStream&)> readsBack;
};

TEST(OctetsStreamFixed, EveryWidthIsBigEndianAndReadsBack)
{
    // Signed numbers are in two's complement and floating-point ones in their IEEE 754 bits. For
    // -2.5, which is -1.25 times 2, the sign and exponent give C00 and the fraction .25 gives 4,
    // hence C0 04. Octets and text carry a compact length first, and for text it counts UTF-8
    // bytes, not characters: the two-character sample has prefix 3.
    const FixedCase cases[] = {
        {"byte",
         [](OctetsStream& os) { os.marshal_byte(0xFE); },
         {0xFE},
         [](OctetsStream& os) { return os.unmarshal_byte() == 0xFE; }},
        {"sbyte",
         [](OctetsStream& os) { os.marshal_sbyte(-2); },
         {0xFE},
         [](OctetsStream& os) { return os.unmarshal_sbyte() == -2; }},
        {"true",
         [](OctetsStream& os) { os.marshal_boolean(true); },
         {0x01},
         [](OctetsStream& os) { return os.unmarshal_boolean(); }},
        {"false",
         [](OctetsStream& os) { os.marshal_boolean(false); },
         {0x00},
         [](OctetsStream& os) { return !os.unmarshal_boolean(); }},
        {"short",
         [](OctetsStream& os) { os.marshal_short(-2); },
         {0xFF, 0xFE},
         [](OctetsStream& os) { return os.unmarshal_short() == -2; }},
        {"ushort",
         [](OctetsStream& os) { os.marshal_ushort(0x1234); },
         {0x12, 0x34},
         [](OctetsStream& os) { return os.unmarshal_ushort() == 0x1234; }},
        {"int",
         [](OctetsStream& os) { os.marshal_int(std::numeric_limits<std::int32_t>::min()); },
         {0x80, 0x00, 0x00, 0x00},
         [](OctetsStream& os) { return os.unmarshal_int() == std::numeric_limits<std::int32_t>::min(); }},
        {"uint",
         [](OctetsStream& os) { os.marshal_uint(0x01020304); },
         {0x01, 0x02, 0x03, 0x04},
         [](OctetsStream& os) { return os.unmarshal_uint() == 0x01020304u; }},
        {"long",
         [](OctetsStream& os) { os.marshal_long(-2); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         [](OctetsStream& os) { return os.unmarshal_long() == -2; }},
        {"ulong",
         [](OctetsStream& os) { os.marshal_ulong(0x0102030405060708ull); },
         {1, 2, 3, 4, 5, 6, 7, 8},
         [](OctetsStream& os) { return os.unmarshal_ulong() == 0x0102030405060708ull; }},
        {"float 1.0",
         [](OctetsStream& os) { os.marshal_float(1.0f); },
         {0x3F, 0x80, 0x00, 0x00},
         [](OctetsStream& os) { return os.unmarshal_float() == 1.0f; }},
        {"double -2.5",
         [](OctetsStream& os) { os.marshal_double(-2.5); },
         {0xC0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         [](OctetsStream& os) { return os.unmarshal_double() == -2.5; }},
        {"octets",
         [](OctetsStream& os) { os.marshal_Octets(Octets(std::string_view("ab"))); },
         {0x02, 'a', 'b'},
         [](OctetsStream& os) { return os.unmarshal_Octets()->getString() == "ab"; }},
        {"text",
         [](OctetsStream& os) { os.marshal(std::string_view("h\xC3\xA9")); },
         {0x03, 'h', 0xC3, 0xA9},
         [](OctetsStream& os) { return os.unmarshal_String() == "h\xC3\xA9"; }},
    };
    for (const FixedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Written(c.write);
        EXPECT_EQ(bytes, c.bytes);
        // Reads the bytes just written, not the expected column, so the round trip is still
        // checked when the layout differs.
        OctetsStream in = Over(bytes);
        EXPECT_TRUE(c.readsBack(in));
        EXPECT_TRUE(in.eos());
    }
}

TEST(OctetsStreamFixed, OnlyTheByteOneReadsAsTrue)
{
    // Being non-zero is not enough: 0x02 reads as false, and without an exception.
    OctetsStream in = Over({0x02});
    EXPECT_FALSE(in.unmarshal_boolean());
}

// Short reads raise MarshalException and leave the position; the five-byte
// compact forms have consumed their lead byte.
TEST(OctetsStreamReads, ShortReadsLeaveThePosition)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        std::function<void(OctetsStream&)> read;
        // Where the failed read leaves the stream. It is 1 for the octets row because the length 5
        // was read before the two remaining bytes proved too few, and 5 where a whole five-byte
        // prefix was read. As a signed 32-bit number 0xFFFFFFFF would be -1, which is below the
        // one byte left and would slip past a plain length comparison.
        std::int32_t posAfter;
    } cases[] = {
        {"int of 3 bytes", {1, 2, 3}, [](OctetsStream& os) { os.unmarshal_int(); }, 0},
        {"long of 7 bytes", {1, 2, 3, 4, 5, 6, 7}, [](OctetsStream& os) { os.unmarshal_long(); }, 0},
        {"empty byte", {}, [](OctetsStream& os) { os.unmarshal_byte(); }, 0},
        {"empty compact", {}, [](OctetsStream& os) { os.uncompact_uint32(); }, 0},
        {"two-byte compact", {0x80}, [](OctetsStream& os) { os.uncompact_sint32(); }, 0},
        {"unsigned E0 and two bytes", {0xE0, 1, 2}, [](OctetsStream& os) { os.uncompact_uint32(); }, 1},
        {"signed F0 and two bytes", {0xF0, 1, 2}, [](OctetsStream& os) { os.uncompact_sint32(); }, 1},
        {"octets longer than the data", {0x05, 1, 2}, [](OctetsStream& os) { os.unmarshal_Octets(); }, 1},
        // A prefix of 2^31 or more is no negative count passing the check.
        {"prefix 0x80000000", {0xE0, 0x80, 0, 0, 0, 1}, [](OctetsStream& os) { os.unmarshal_bytes(); }, 5},
        {"prefix 0xFFFFFFFF",
         {0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 1},
         [](OctetsStream& os)
         {
             Octets o;
             os.unmarshal(o);
         },
         5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OctetsStream in = Over(c.bytes);
        EXPECT_THROW(c.read(in), MarshalException);
        EXPECT_EQ(in.position(), c.posAfter);
    }
}

TEST(OctetsStreamReads, ATextReadThatRunsShortIsASystemError)
{
    // The prefix promises five bytes and one follows. EXPECT_THROW also accepts types derived from
    // the one named, so this pins only the base type a caller can catch.
    OctetsStream in = Over({0x05, 'a'});
    EXPECT_THROW(in.unmarshal_String(), std::runtime_error);
}

TEST(OctetsStreamTransactions, CommitCompactsOnlyFromMaxSpare)
{
    // The two counts lie just below and exactly at the threshold, so the test fails if the
    // comparison is off by one.
    for (const std::int32_t read : {OctetsStream::MAXSPARE - 1, OctetsStream::MAXSPARE})
    {
        SCOPED_TRACE(read);
        Bytes bytes(OctetsStream::MAXSPARE + 10);
        // Marks the first unread byte among zeros. Whether or not Commit moves the data, the next
        // read has to find this byte.
        bytes[static_cast<std::size_t>(read)] = 0xAB;
        OctetsStream os = Over(bytes);
        os.Begin();
        os.position(read);
        os.Commit();
        const bool compacted = read >= OctetsStream::MAXSPARE;
        // At the threshold the bytes already read are dropped: 10 remain and the position becomes
        // 0. One byte earlier, size and position both stay as they were.
        EXPECT_EQ(os.size(), compacted ? 10 : OctetsStream::MAXSPARE + 10);
        EXPECT_EQ(os.position(), compacted ? 0 : read);
        EXPECT_EQ(os.unmarshal_byte(), 0xAB);
    }
}

TEST(OctetsStreamTransactions, RollbackReturnsToTheMark)
{
    OctetsStream os = Over({1, 2, 3, 4, 5});
    os.unmarshal_byte();
    // The mark is taken after one byte has been read, so Rollback must return to 1 and not to the
    // start. The short moves the position to 3, and going back to 1 leaves 4 of the 5 bytes.
    os.Begin();
    os.unmarshal_short();
    os.Rollback();
    EXPECT_EQ(os.position(), 1);
    EXPECT_EQ(os.remain(), 4);
    // The clone takes over the read position along with the content, so its first read gives the
    // second byte.
    const auto clone = os.Clone();
    EXPECT_EQ(clone->position(), 1);
    EXPECT_EQ(clone->unmarshal_byte(), 2);
}

TEST(OctetsStreamWrap, TakesOverTheStorageWithoutCopying)
{
    Octets o(std::string_view("abc"));
    // Must be fetched before wrap, because afterwards the source no longer holds this storage.
    const auto storage = o.buffer();
    const auto stream = OctetsStream::wrap(o);
    EXPECT_EQ(stream->buffer(), storage);
    EXPECT_EQ(stream->getString(), "abc");
    EXPECT_EQ(o.size(), 0);
    // The source stays usable, with the same capacity as a default-constructed Octets.
    EXPECT_EQ(o.capacity(), 128);
}

TEST(OctetsCapacity, RoundsUpToTheSeriesAndOnlyGrows)
{
    const struct
    {
        std::int32_t request;
        // Capacities here are powers of two from 16 up: 17 goes to 32 and 1000 to 1024, while an
        // exact power is kept. Zero and negative requests get the minimum of 16.
        std::int32_t capacity;
    } cases[] = {{-1, 16}, {0, 16}, {16, 16}, {17, 32}, {128, 128}, {129, 256}, {1000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(Octets(c.request).capacity(), c.capacity) << c.request;
    Octets o;
    EXPECT_EQ(o.capacity(), 128);
    o.reserve(129);
    EXPECT_EQ(o.capacity(), 256);
    o.reserve(10);
    EXPECT_EQ(o.capacity(), 256);
}

TEST(OctetsEditing, InsertEraseReplaceAndRawAccess)
{
    Octets o(std::string_view("ad"));
    o.insert(1, Octets(std::string_view("bc")));
    EXPECT_EQ(o.getString(), "abcd");
    o.insert(0, o); // a source that is its own storage
    EXPECT_EQ(o.getString(), "abcdabcd");
    // The arguments are a begin and an end, with the end excluded: dropping indices 2 to 5 of
    // "abcdabcd" joins "ab" to the last "cd".
    o.erase(2, 6);
    EXPECT_EQ(o.getString(), "abcd");
    // Here the last two arguments are an offset and a count, unlike those of erase. The source is
    // again the object itself, so its bytes must survive being overwritten.
    o.replace(o, 1, 2);
    EXPECT_EQ(o.getString(), "bc");
    // The count is now 2, so an end of 3 is out of range even though the storage is larger. The
    // checks below also show that neither failed call changed the content.
    EXPECT_THROW(o.erase(1, 3), std::out_of_range);
    EXPECT_THROW(o.replace(o, 1, 5), std::out_of_range);
    // Single-byte access is bounded by the capacity, not the count. Index 2 still holds the 'c' of
    // the earlier "abcd", since shortening leaves old bytes in place.
    EXPECT_EQ(o.getByte(2), 'c'); // the storage past the count
    EXPECT_THROW(o.getByte(o.capacity()), std::out_of_range);
    EXPECT_THROW(o.setByte(-1, 0), std::out_of_range);
    // A count of -1 means the rest of the content, and it stops at the count, not at the capacity.
    EXPECT_EQ(o.array(1, -1), Bytes{'c'});
}

TEST(OctetsOrdering, CountFirstThenUnsignedBytes)
{
    const Octets shortHigh(Bytes{0xFF});
    const Octets longLow(Bytes{0x00, 0x00});
    // The shorter one sorts first although its byte is larger, so this is not dictionary order.
    EXPECT_LT(shortHigh.CompareTo(longLow), 0);
    // Compared as signed bytes, 0x80 would be -128 and sort below 0x7F.
    EXPECT_GT(Octets(Bytes{0x80}).CompareTo(Octets(Bytes{0x7F})), 0);
    EXPECT_EQ(Octets(Bytes{1, 2}).CompareTo(Octets(Bytes{1, 2})), 0);
    EXPECT_TRUE(Octets(Bytes{1, 2}).Equals(Octets(Bytes{1, 2})));
    EXPECT_EQ(Octets().GetHashCode(), 1);
    // The hash starts at 1 and takes 31 times itself plus the next byte, unsigned: 1 gives 32,
    // then 0xFF gives 992 + 255 = 1247. A signed byte would give 991.
    EXPECT_EQ(Octets(Bytes{1, 0xFF}).GetHashCode(), (31 + 1) * 31 + 0xFF);
}

TEST(OctetsText, Utf16LittleEndianAndUtf8)
{
    Octets o;
    o.setStringUnicode("A\xF0\x9F\x98\x80");
    // The second character is U+1F600, beyond 16 bits, so it becomes the surrogates D83D and DE00,
    // each stored low byte first.
    EXPECT_EQ(o.getBytes(), (Bytes{0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
    // Setting text this way leaves a capacity equal to the six bytes, outside the rounded sizes
    // that construction and reserve give.
    EXPECT_EQ(o.capacity(), 6);
    EXPECT_EQ(o.getStringUnicode(), "A\xF0\x9F\x98\x80");
    o.setString("x\xFFy");
    // The lone 0xFF is not valid UTF-8 and comes back as U+FFFD, three bytes long, so such text
    // does not round-trip and grows.
    EXPECT_EQ(o.getString(), "x\xEF\xBF\xBDy");
    EXPECT_EQ(Octets::wrap("hi", "unicode").getBytes(), (Bytes{'h', 0, 'i', 0}));
    EXPECT_THROW(Octets::wrap("hi", "no-such-charset"), std::invalid_argument);
}

} // namespace
