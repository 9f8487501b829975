// UTF-8 replacement of malformed bytes, UTF-16 counting, the reuse rules of
// caller buffers and the zero-terminated encoding.
#include "util/UTF8StringUtility.h"

#include "util/StringCacheByChars.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

struct DecodeCase
{
    const char* name;
    // Doubles as the test's name through the generator of the instantiation below, so it has to be
    // unique and made of letters, digits and underscores.
    std::string bytes;
    std::string text;
    // UTF-16 units of the decoded text: one per character or replacement in the cases up to three
    // bytes, two for a four-byte character, which needs a surrogate pair.
    std::size_t utf16Length;
};

class Utf8Decoding : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(Utf8Decoding, ReplacesMalformedSequencesAndCountsUtf16Units)
{
    const DecodeCase& c = GetParam();
    // ReplacedLength has to come first, because ReplaceInvalid writes through a bare pointer and
    // can't grow the string. Its return value then trims the string to the bytes really written.
    std::string out(UTF8StringUtility::ReplacedLength(c.bytes), '?');
    out.resize(UTF8StringUtility::ReplaceInvalid(c.bytes, out.data()));
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(UTF8StringUtility::Utf16Length(c.bytes), c.utf16Length);
    // Replacing must not change the count. The replaced text is well formed, so counting it gives
    // the same units as counting the raw bytes.
    EXPECT_EQ(UTF8StringUtility::Utf16Length(out), c.utf16Length);
}

// A cut-off but so far valid sequence becomes one replacement, while a byte that can't continue
// its lead starts a new one: E2 82 gives one, ED A0 80 gives three. The standard example has 4
// letters and 6 replacements, so 10 units. Its literal is split because b, c and d are hex digits
// and would otherwise be read as part of the escape before them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    testing::Values(DecodeCase{"empty", "", "", 0}, DecodeCase{"ascii", "Assets/ui", "Assets/ui", 9},
                    DecodeCase{"two_byte", "\xC3\xA9", "\xC3\xA9", 1},
                    DecodeCase{"three_byte", "\xE4\xB8\xAD", "\xE4\xB8\xAD", 1},
                    DecodeCase{"four_byte_is_two_units", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 2},
                    DecodeCase{"lone_continuation", "a\x80z", "a" + R + "z", 3},
                    DecodeCase{"invalid_lead", "\xFF\xC0", R + R, 2},
                    DecodeCase{"overlong_slash", "\xC0\xAF", R + R, 2},
                    DecodeCase{"surrogate", "\xED\xA0\x80", R + R + R, 3},
                    DecodeCase{"above_max", "\xF4\x90\x80\x80", R + R + R + R, 4},
                    DecodeCase{"truncated_is_one_replacement", "\xE2\x82", R, 1},
                    DecodeCase{"truncated_before_ascii", "\xF0\x9F\x98x", R + "x", 2},
                    // The example of maximal subparts in the Unicode standard.
                    DecodeCase{"standard_example",
                               "a\xF1\x80\x80\xE1\x80\xC2"
                               "b\x80"
                               "c\x80\xBF"
                               "d",
                               "a" + R + R + R + "b" + R + "c" + R + R + "d", 10}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(UTF8StringUtility, GetStringGrowsTheCallerBufferOnlyUpToMaxBufSize)
{
    std::vector<char> buffer;
    KTString small = UTF8StringUtility::UTF8GetString("hello", buffer, nullptr);
    EXPECT_EQ(*small, "hello");
    // The buffer grows to exactly the decoded length, with no terminator and no spare room.
    EXPECT_EQ(buffer.size(), 5u);

    // A shorter text keeps the larger buffer.
    const char* kept = buffer.data();
    EXPECT_EQ(*UTF8StringUtility::UTF8GetString("hi", buffer, nullptr), "hi");
    EXPECT_EQ(buffer.data(), kept);

    // The limit is inclusive: a text of exactly MaxBufSize bytes still grows the buffer, and one
    // byte more does not.
    std::string atLimit(UTF8StringUtility::MaxBufSize, 'x');
    EXPECT_EQ(*UTF8StringUtility::UTF8GetString(atLimit, buffer, nullptr), atLimit);
    EXPECT_EQ(buffer.size(), UTF8StringUtility::MaxBufSize);

    // A fresh buffer is needed here. The first one already has MaxBufSize bytes, so it could not
    // show that the longer text was decoded elsewhere.
    std::vector<char> untouched;
    std::string beyond(UTF8StringUtility::MaxBufSize + 1, 'y');
    EXPECT_EQ(*UTF8StringUtility::UTF8GetString(beyond, untouched, nullptr), beyond);
    EXPECT_TRUE(untouched.empty());
}

TEST(UTF8StringUtility, GetStringSizesTheBufferForReplacements)
{
    // 2000 malformed bytes decode to 6000 bytes: beyond what a buffer keeps.
    std::vector<char> buffer;
    std::string malformed(2000, '\xFF');
    KTString text = UTF8StringUtility::UTF8GetString(malformed, buffer, nullptr);
    EXPECT_EQ(text->size(), 6000u);
    EXPECT_TRUE(buffer.empty());
    // Two input bytes become four, one for the letter and three for the replacement, so sizing the
    // buffer by the input would be too small.
    EXPECT_EQ(*UTF8StringUtility::UTF8GetString("a\xFF", buffer, nullptr), "a" + R);
}

TEST(UTF8StringUtility, GetStringWithoutCacheMakesNewTextsAndWithCacheInterns)
{
    std::vector<char> buffer;
    KTString a = UTF8StringUtility::UTF8GetString("name", buffer, nullptr);
    KTString b = UTF8StringUtility::UTF8GetString("name", buffer, nullptr);
    // Handles compare by identity, not by text: both read "name", yet without a cache they are two
    // objects.
    EXPECT_NE(a, b);

    StringCacheByChars cache(256, 16);
    KTString c = UTF8StringUtility::UTF8GetString("name", buffer, &cache);
    KTString d = UTF8StringUtility::UTF8GetString("name", buffer, &cache);
    EXPECT_EQ(c, d);

    // An empty reading is a new empty text, never cached.
    KTString e1 = UTF8StringUtility::UTF8GetString("", buffer, &cache);
    KTString e2 = UTF8StringUtility::UTF8GetString("", buffer, &cache);
    EXPECT_EQ(*e1, "");
    EXPECT_NE(e1, e2);
}

TEST(UTF8StringUtility, CachedReadingWithAWarmBufferAllocatesNothing)
{
    // The 16 bytes of the name fit in 64, so the buffer never has to grow. The first reading puts
    // the text into the cache before the counter starts, which leaves only the lookup to be
    // measured.
    std::vector<char> buffer(64);
    StringCacheByChars cache(256, 16);
    KTString first = UTF8StringUtility::UTF8GetString("Ostrel.Transform", buffer, &cache);
    AllocationCounter counter;
    KTString again = UTF8StringUtility::UTF8GetString("Ostrel.Transform", buffer, &cache);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(again, first);
}

TEST(UTF8StringUtility, GetUniqueStringInternsInTheProcessWideCache)
{
    std::vector<char> buffer;
    KTString a = UTF8StringUtility::UTF8GetUniqueString("utf8-unique-\xC3\xA9", buffer);
    KTString b = UTF8StringUtility::UTF8GetUniqueString("utf8-unique-\xC3\xA9", buffer);
    EXPECT_EQ(a, b);
    // A text built separately leads to the same handle, so reading from bytes and interning an
    // existing string share one cache.
    EXPECT_EQ(StringCacheByChars::GetUniqueStringFromString(MakeKTString("utf8-unique-\xC3\xA9")), a);
}

TEST(UTF8StringUtility, NullEndBytesInANewArray)
{
    std::vector<char> bytes = UTF8StringUtility::stringToUtf8NullEndBytes("\xC3\xA9");
    EXPECT_EQ(bytes, (std::vector<char>{'\xC3', '\xA9', '\0'}));
    // The terminator is written even for an empty text, so the array is never empty.
    EXPECT_EQ(UTF8StringUtility::stringToUtf8NullEndBytes(""), std::vector<char>{'\0'});
}

TEST(UTF8StringUtility, NullEndBytesReuseALongEnoughBufferAndLeaveItsTail)
{
    std::vector<char> buffer(10, 'z');
    Utf8NullEndBytes bytes = UTF8StringUtility::stringToUtf8NullEndBytes("\xC3\xA9", buffer);
    EXPECT_EQ(bytes.Data(), buffer.data());
    // ByteCount leaves out the terminator: two bytes of text, though three were written to the
    // buffer.
    EXPECT_EQ(bytes.ByteCount(), 2u);
    EXPECT_EQ(buffer, (std::vector<char>{'\xC3', '\xA9', '\0', 'z', 'z', 'z', 'z', 'z', 'z', 'z'}));
}

TEST(UTF8StringUtility, NullEndBytesKeepABufferOnlyUpToMaxBufSize)
{
    std::vector<char> buffer(4);
    // The terminator counts towards the limit. MaxBufSize - 1 bytes of text plus the zero fill the
    // buffer exactly, while the longer text below needs MaxBufSize + 1 and gets storage of its
    // own.
    std::string fits(UTF8StringUtility::MaxBufSize - 1, 'n');
    Utf8NullEndBytes kept = UTF8StringUtility::stringToUtf8NullEndBytes(fits, buffer);
    EXPECT_EQ(buffer.size(), UTF8StringUtility::MaxBufSize);
    EXPECT_EQ(kept.Data(), buffer.data());
    EXPECT_EQ(buffer.back(), '\0');

    std::vector<char> small(4, 'q');
    std::string tooLong(UTF8StringUtility::MaxBufSize, 'n');
    Utf8NullEndBytes own = UTF8StringUtility::stringToUtf8NullEndBytes(tooLong, small);
    EXPECT_EQ(small, std::vector<char>(4, 'q'));
    EXPECT_NE(own.Data(), small.data());
    // Building a string from the bare pointer stops at the first zero, so this also proves that
    // the result's own storage is terminated.
    EXPECT_EQ(std::string(own.Data()), tooLong);
    // Moving the result keeps its bytes where they are.
    const char* data = own.Data();
    Utf8NullEndBytes moved = std::move(own);
    EXPECT_EQ(moved.Data(), data);
    EXPECT_EQ(moved.ByteCount(), tooLong.size());
}

} // namespace
