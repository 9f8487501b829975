// The string-cache key, the interning cache with its length limit and LRU
// replacement, the locked unique-string cache and the reading of interned
// strings from binary data, including lengths the data cannot back.
#include "util/StringCacheByChars.h"

#include "util/ArgumentErrors.h"
#include "util/BinaryReaderEx.h"
#include "util/IOErrors.h"
#include "util/StreamEx.h"

#include "support/AllocationCounter.h"
#include "support/VectorStream.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

using Comparer = StringCachedRef::StringCachedRefComparer;

// The binary string layout: 7-bit-encoded byte length, then the bytes.
std::vector<std::uint8_t> EncodeString(const std::string& text)
{
    std::vector<std::uint8_t> out;
    auto n = static_cast<std::uint32_t>(text.size());
    // A do-while, so that length 0 still writes its one byte.
    do
    {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        // The high bit says that another length byte follows. A length of 600 leaves 88 in the low
        // seven bits and 4 above them, giving 0xD8, 0x04.
        out.push_back(n != 0 ? b | 0x80 : b);
    } while (n != 0);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Adds no separators, so a reader finds the next string only if it consumed exactly the bytes of
// the one before.
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Reads strings through a reader over a re-targetable stream, as the bundle
// header reader does.
struct Reader
{
    explicit Reader(std::vector<std::uint8_t> bytes, bool seekable = true)
        : stream(std::move(bytes), seekable)
    {
        // The binary reader is already built when this body runs; it is bound to the forwarding
        // stream, which only now gets its target.
        forward.SetStream(stream);
    }
    KTString Read() { return StringCacheByChars::ReadUniqueUTF8String(reader); }

    VectorStream stream;
    StreamEx forward;
    // Has to stay below forward, because members are built in declaration order and this one takes
    // a reference to it.
    BinaryReaderEx reader{forward};
};

std::string Repeat(const std::string& unit, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

TEST(StringCachedRef, TextAndSliceWithTheSameCharactersAreEqualAndHashAlike)
{
    const char chars[] = {'a', 'b', 'x'};
    StringCachedRef text(MakeKTString("ab"));
    StringCachedRef slice(chars, 2);
    // The hash starts at the length and takes h * 31 + byte for each byte: 2 * 31 + 97 = 159, then
    // 159 * 31 + 98 = 5027.
    EXPECT_EQ(Comparer::Instance().GetHashCode(text), 5027);
    EXPECT_EQ(Comparer::Instance().GetHashCode(slice), 5027);
    EXPECT_TRUE(Comparer::Instance().Equals(text, slice));
    EXPECT_TRUE(Comparer::Instance().Equals(slice, text));
    EXPECT_TRUE(Comparer::Instance().Equals(slice, StringCachedRef(chars, 2)));
    EXPECT_FALSE(Comparer::Instance().Equals(slice, StringCachedRef(chars, 3)));
    EXPECT_FALSE(Comparer::Instance().Equals(text, StringCachedRef(MakeKTString("abx"))));
}

TEST(StringCachedRef, HashIsTheWrappingChainOverEveryByte)
{
    std::string text;
    // Runs down from 0xFF and wraps, so many bytes have their high bit set and would expose a hash
    // that sign-extends char.
    for (int i = 0; i < 67; ++i)
        text.push_back(static_cast<char>(0xFF - i * 7));
    // The chain is seeded with the length, here 67. Unsigned arithmetic keeps the overflow well
    // defined, and the result is turned into a signed value only for the comparison.
    std::uint32_t h = 67;
    for (char c : text)
        h = h * 31 + static_cast<std::uint8_t>(c);
    EXPECT_EQ(Comparer::Instance().GetHashCode(StringCachedRef(MakeKTString(text))),
              static_cast<std::int32_t>(h));
}

TEST(StringCachedRef, CopiesKeepOnlyTheTextSoProbesAreNeverStored)
{
    const char chars[] = {'a', 'b'};
    StringCachedRef slice(chars, 2);
    // Cloning a slice yields neither a text nor characters, so a stored key cannot point into a
    // caller's buffer.
    EXPECT_FALSE(slice.Clone().IsTextForm());
    EXPECT_TRUE(slice.Clone().Chars().empty());

    KTString text = MakeKTString("ab");
    StringCachedRef target(chars, 2);
    target.AssignValue(StringCachedRef(text));
    // KTString is a shared pointer, so this compares instances, not characters.
    EXPECT_EQ(target.Str(), text);
    EXPECT_EQ(StringCachedRef(text).Clone().Str(), text);

    // Switching to characters drops the text the object held before.
    target.SetChars(chars, 1);
    EXPECT_EQ(target.Str(), nullptr);
    EXPECT_EQ(target.Chars(), "a");
}

TEST(StringCachedRef, NullArgumentsNameTheParameter)
{
    try
    {
        StringCachedRef(nullptr, 1);
        FAIL();
    }
    catch (const ArgumentNullException& e)
    {
        EXPECT_EQ(e.ParamName(), "chars");
    }
    try
    {
        // KTString{} is a null pointer, which is refused here; it is not the empty text.
        StringCachedRef(KTString{});
        FAIL();
    }
    catch (const ArgumentNullException& e)
    {
        EXPECT_EQ(e.ParamName(), "str");
    }
}

// The Lua bridge's configuration: 256 code units, 4096 texts.
class LuaTextCache : public testing::Test
{
protected:
    StringCacheByChars cache{256, 4096};
};

TEST_F(LuaTextCache, InternsTextsUpToTheLimitInUtf16Units)
{
    struct Case
    {
        std::string text;
        bool cached;
    };
    // Four-byte sequences count as two units each, a surrogate pair, so 128 of them reach 256 and
    // the added a makes 257. Counting bytes or characters would give the wrong answer for some of
    // these rows.
    const Case cases[] = {
        {std::string(256, 'a'), true},
        {std::string(257, 'a'), false},
        {Repeat("\xC3\xA9", 256), true},         // 512 bytes, 256 units
        {Repeat("\xE4\xB8\xAD", 256), true},     // 768 bytes, 256 units
        {Repeat("\xE4\xB8\xAD", 257), false},    // 771 bytes
        {Repeat("\xF0\x9F\x98\x80", 128), true}, // 128 characters, 256 units
        {Repeat("\xF0\x9F\x98\x80", 128) + "a", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.size());
        KTString text = MakeKTString(c.text);
        // Add hands back the caller's own instance here whether or not the text was short enough
        // to be kept.
        EXPECT_EQ(cache.Add(text), text);
        KTString found = cache.GetFromChars(c.text);
        EXPECT_EQ(found, c.cached ? text : nullptr);
        // Looks up through a fresh instance with the same characters, so the match must be by
        // content and not by pointer.
        EXPECT_EQ(cache.GetFromString(MakeKTString(c.text)), found);
    }
}

TEST_F(LuaTextCache, AddReturnsTheCachedInstanceOfAnEqualText)
{
    KTString first = MakeKTString("Transform");
    KTString second = MakeKTString("Transform");
    EXPECT_EQ(cache.Add(first), first);
    // The second instance is not stored; the caller is expected to go on with the first.
    EXPECT_EQ(cache.Add(second), first);
    const char buffer[] = "Transform.position";
    // The view covers only the first nine characters of a longer buffer, so the lookup must
    // respect its length and not search for a terminator.
    EXPECT_EQ(cache.GetFromChars(std::string_view(buffer, 9)), first);
}

TEST_F(LuaTextCache, EmptyAndNullTextsAreNeverCached)
{
    KTString empty = MakeKTString("");
    // Add passes empty and null texts straight through, while both lookups answer null for them.
    EXPECT_EQ(cache.Add(empty), empty);
    EXPECT_EQ(cache.GetFromChars(""), nullptr);
    EXPECT_EQ(cache.GetFromString(empty), nullptr);
    EXPECT_EQ(cache.Add(nullptr), nullptr);
    EXPECT_EQ(cache.GetFromString(nullptr), nullptr);
}

TEST_F(LuaTextCache, ClearForgetsEverything)
{
    KTString text = MakeKTString("gone");
    cache.Add(text);
    cache.Clear();
    EXPECT_EQ(cache.GetFromChars("gone"), nullptr);
}

TEST(StringCacheByChars, LeastRecentlyUsedTextMakesRoom)
{
    StringCacheByChars cache(16, 2);
    KTString a = cache.Add(MakeKTString("a"));
    KTString b = cache.Add(MakeKTString("b"));
    EXPECT_EQ(cache.GetFromChars("a"), a); // a is now the most recently used
    // The cache holds two texts. The lookup above made a the newer one, so c pushes out b.
    KTString c = cache.Add(MakeKTString("c"));
    EXPECT_EQ(cache.GetFromChars("b"), nullptr);
    EXPECT_EQ(cache.GetFromChars("a"), a);
    EXPECT_EQ(cache.GetFromChars("c"), c);
    // Adding an equal text also counts as a use.
    EXPECT_EQ(cache.Add(MakeKTString("c")), c);
    // The last uses were of c, which leaves a as the oldest, so d takes its place.
    cache.Add(MakeKTString("d"));
    EXPECT_EQ(cache.GetFromChars("a"), nullptr);
    EXPECT_EQ(cache.GetFromChars("c"), c);
}

TEST(StringCacheByChars, CacheDoesNotKeepAProbedTextAlive)
{
    StringCacheByChars cache(16, 2);
    KTString probe = MakeKTString("probe");
    EXPECT_EQ(cache.GetFromString(probe), nullptr);
    // A count of 1 shows that the lookup gave up any reference it took to the probe.
    EXPECT_EQ(probe.use_count(), 1);
}

TEST(ReadUniqueUTF8String, SameStringFromTwoReadsIsOneInstance)
{
    Reader first(EncodeString("assets/ui/common.prefab.rzbext"));
    Reader second(EncodeString("assets/ui/common.prefab.rzbext"));
    KTString a = first.Read();
    KTString b = second.Read();
    EXPECT_EQ(*a, "assets/ui/common.prefab.rzbext");
    // Compares pointers: two unrelated readers must end up with the same instance through the
    // shared cache.
    EXPECT_EQ(a, b);
}

TEST(ReadUniqueUTF8String, HitsAllocateNothing)
{
    std::vector<std::uint8_t> encoded = EncodeString("assets/effects/hit_spark.prefab.rzbext");
    Reader warm(encoded);
    KTString first = warm.Read(); // makes the text and this thread's buffers
    // Built before the counter starts, because its byte buffers allocate.
    Reader reader(Concat({encoded, encoded}));
    KTString viaChars;
    AllocationCounter counter;
    KTString again = reader.Read();
    viaChars = StringCacheByChars::GetUniqueStringFromChars("assets/effects/hit_spark.prefab.rzbext");
    // Checked before the other expectations, so that only the two lookups fall into the counted
    // span.
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(again, first);
    EXPECT_EQ(viaChars, first);
}

TEST(ReadUniqueUTF8String, LengthZeroIsTheEmptyTextAndConsumesOneByte)
{
    // The byte after the zero length must stay unread, which the position check below confirms.
    Reader reader({0x00, 0x41});
    EXPECT_EQ(reader.Read(), EmptyKTString());
    EXPECT_EQ(reader.stream.RawPosition(), 1);
}

TEST(ReadUniqueUTF8String, StringsAroundTheShortBufferSizeAreInterned)
{
    // 512 bytes go through the thread buffers, longer bodies through fresh
    // arrays; each is interned as it decodes to at most 512 code units.
    for (const std::string& text :
         {std::string(511, 'p') + "1", Repeat("\xC3\xA9", 256) + "2", "3" + Repeat("\xE4\xB8\xAD", 256)})
    {
        SCOPED_TRACE(text.size());
        // The three bodies are 512, 513 and 769 bytes long but hold at most 512 units, so the
        // second read of each must return the first instance.
        Reader reader(Concat({EncodeString(text), EncodeString(text)}));
        KTString a = reader.Read();
        KTString b = reader.Read();
        EXPECT_EQ(*a, text);
        EXPECT_EQ(a, b);
        // Both reads together must consume every byte, prefixes included, whichever buffer was
        // used.
        EXPECT_EQ(reader.stream.RawPosition(), static_cast<std::int64_t>(2 * EncodeString(text).size()));
    }
}

TEST(ReadUniqueUTF8String, TextsAbove512CodeUnitsAreNotCached)
{
    // 513 is the first length over the limit. The last text has 1026 bytes, but it is refused for
    // its 513 units.
    for (const std::string& text : {std::string(600, 'q'), std::string(513, 'q'), Repeat("\xC3\xA9", 513)})
    {
        SCOPED_TRACE(text.size());
        Reader reader(Concat({EncodeString(text), EncodeString(text)}));
        KTString a = reader.Read();
        KTString b = reader.Read();
        EXPECT_EQ(*a, text);
        EXPECT_EQ(*b, text);
        // The contents are equal, so this difference of pointers is what shows that nothing was
        // cached.
        EXPECT_NE(a, b);
    }
}

TEST(ReadUniqueUTF8String, MalformedBytesBecomeReplacementCharacters)
{
    // A 0xFF byte never occurs in valid UTF-8; it decodes to U+FFFD, which is three bytes when
    // written back.
    Reader reader(EncodeString("bad\xFF"));
    EXPECT_EQ(*reader.Read(), "bad\xEF\xBF\xBD");
}

TEST(ReadUniqueUTF8String, NegativeLengthIsAnIOError)
{
    // Four bytes give 28 set bits and 0x0F the top four, so the length reads as 0xFFFFFFFF, which
    // is -1 as a signed int.
    Reader reader({0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    try
    {
        reader.Read();
        FAIL();
    }
    catch (const IOException& e)
    {
        EXPECT_STREQ(e.what(), "Invalid binary file (string len < 0)");
    }
}

TEST(ReadUniqueUTF8String, TruncatedBodyIsEndOfStreamAndBuffersStayUsable)
{
    std::vector<std::uint8_t> cut = EncodeString("truncated-string");
    // The prefix still promises 16 bytes, but only 13 are left.
    cut.resize(cut.size() - 3);
    Reader broken(cut);
    EXPECT_THROW(broken.Read(), EndOfStreamException);

    // Reads on the same thread, so leftovers of the failed read in the thread's buffers would show
    // up in this text.
    Reader next(EncodeString("after-truncation"));
    EXPECT_EQ(*next.Read(), "after-truncation");
}

// A length the stream cannot back is refused without making a buffer of
// that length: a seekable stream is checked before reading, and a stream
// that cannot seek is read in bounded pieces.
TEST(ReadUniqueUTF8String, HugeLengthBeyondTheRemainingBytesIsRefusedBeforeAllocating)
{
    for (bool seekable : {true, false})
    {
        SCOPED_TRACE(seekable);
        std::vector<std::uint8_t> bytes = {0xFE, 0xFF, 0xFF, 0xFF, 0x07}; // 2^31 - 2
        bytes.resize(bytes.size() + 1000, 'x');
        Reader reader(bytes, seekable);
        EXPECT_THROW(reader.Read(), EndOfStreamException);
        // The stream records its largest single request, so a read sized by the claimed length
        // would be caught even though it fails in the end.
        EXPECT_LE(reader.stream.MaxReadRequest(), 64u * 1024);
    }
}

TEST(ReadUniqueUTF8String, LongStringFromAStreamThatCannotSeek)
{
    // Longer than 64 KiB, so the body arrives in several pieces that have to be joined without a
    // gap.
    std::string text(200000, 'L');
    Reader reader(EncodeString(text), false);
    EXPECT_EQ(*reader.Read(), text);
}

TEST(ReadUniqueUTF8String, AnInternedTextLeavesAfter4096OtherTexts)
{
    std::vector<std::uint8_t> encoded = EncodeString("eviction-first");
    KTString first = Reader(encoded).Read();
    EXPECT_EQ(Reader(encoded).Read(), first);
    // Together with the first text these 4095 fill the 4096 places exactly, so nothing has to
    // leave yet.
    for (int i = 0; i < 4095; ++i)
        StringCacheByChars::AddUniqueString(MakeKTString("eviction-other-" + std::to_string(i)));
    EXPECT_EQ(Reader(encoded).Read(), first); // still there after 4095; now the most recent
    // The lookup above made the first text the newest, so it takes 4096 further texts to push it
    // out. The different prefix makes each of them a new entry.
    for (int i = 0; i < 4096; ++i)
        StringCacheByChars::AddUniqueString(MakeKTString("eviction-more-" + std::to_string(i)));
    KTString again = Reader(encoded).Read();
    EXPECT_EQ(*again, "eviction-first");
    // The old instance is still held by first, so the new text cannot reuse its address and the
    // pointers must differ.
    EXPECT_NE(again, first);
}

TEST(ReadUniqueUTF8String, ThreadsReadingTheSameStringsShareInstances)
{
    constexpr int Count = 64;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < Count; ++i)
    {
        std::vector<std::uint8_t> one = EncodeString("threaded/path/" + std::to_string(i));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // Each thread fills a vector of its own, so the results need no lock; only the cache is
    // shared.
    std::vector<KTString> results[4];
    std::vector<std::thread> threads;
    for (auto& out : results)
        threads.emplace_back(
            [&bytes, &out]
            {
                // Readers keep a position, so each thread has its own over a copy of the same
                // bytes.
                Reader reader(bytes);
                for (int i = 0; i < Count; ++i)
                    out.push_back(reader.Read());
            });
    for (auto& t : threads)
        t.join();
    // Compares pointers with those of the first thread: whichever thread stored a text first, all
    // four must have received that instance.
    for (int i = 0; i < Count; ++i)
        for (const auto& out : results)
            EXPECT_EQ(out[i], results[0][i]);
}

} // namespace
