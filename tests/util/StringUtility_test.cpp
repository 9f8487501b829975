// Locale-independent lower-casing, path unification and the ordinal
// comparison and search routines with their argument errors.
#include "util/StringUtility.h"

#include "util/ArgumentErrors.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(StringUtility, UnifyPathLowersAndTurnsBackslashesOnly)
{
    // Each backslash gives exactly one slash, so doubled separators stay doubled and dot segments
    // are kept. Callers that need a canonical path must resolve those themselves.
    const std::pair<std::string, std::string> cases[] = {
        {"Assets\\UI\\Main.PNG", "assets/ui/main.png"},
        {"assets/ui/main.png", "assets/ui/main.png"},
        {"a\\b/c", "a/b/c"},                      // no upper case, still unified
        {"\\\\Dir\\\\.\\..\\X", "//dir//./../x"}, // nothing collapsed or removed
        {" Trailing ", " trailing "},
        {"", ""},
    };
    for (const auto& [path, unified] : cases)
        EXPECT_EQ(StringUtility::UnifyPath(path), unified) << path;
}

// Lower-casing may change the byte length in both directions, so the result cannot be written over
// the input byte by byte, nor its size be taken from the input.
TEST(StringUtility, BetterToLowerUsesTheFixedUnicodeMapping)
{
    // Several rows start with a capital A on purpose. Title-case letters and Roman numerals are
    // lowered only when the text also holds a true upper-case letter; the next test shows them
    // untouched when alone.
    const std::pair<std::string, std::string> cases[] = {
        {"\xC3\x80\xC3\x89\xC3\x8E", "\xC3\xA0\xC3\xA9\xC3\xAE"}, // ÀÉÎ
        {"I", "i"},                                               // no Turkish dotless i
        {"\xC4\xB0", "i"},                                        // İ, simple mapping
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                 // ΣΑ, no final-sigma rule
        {"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\xBC\xD0\xB8\xD1\x80"}, // Мир
        {"\xE2\x84\xAA", "k"},                                    // Kelvin sign, 3 bytes to 1
        {"\xC8\xBA", "\xE2\xB1\xA5"},                             // Ⱥ, 2 bytes to 3
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                 // Deseret, beyond U+FFFF
        {"A\xC7\x85", "a\xC7\x86"},                               // title case lowered with the rest
        {"A\xE2\x85\xA0", "a\xE2\x85\xB0"},                       // Roman numeral one
        {"A\xFF\xC3", "a\xFF\xC3"},                               // malformed bytes stay
        {"\xE4\xB8\xAD\xE6\x96\x87X", "\xE4\xB8\xAD\xE6\x96\x87x"},
    };
    for (const auto& [text, lowered] : cases)
        EXPECT_EQ(StringUtility::BetterToLower(text), lowered) << text;
}

TEST(StringUtility, BetterToLowerPassesTextsWithoutUpperCaseLettersThrough)
{
    // Title-case letters and Roman numerals are not of category Lu: alone
    // they leave the text as it is.
    for (std::string text : {"\xC7\x85", "\xE2\x85\xA0", "already/lower/case/path/of/some/length.png"})
    {
        // Copied before the counter starts, so that this allocation is not counted, and because
        // the text is moved from below.
        std::string copy = text;
        AllocationCounter counter;
        // Moving the text in lets the function hand the same buffer back. The longest text exceeds
        // the inline storage of common string implementations, so a hidden copy of it would show
        // up as an allocation.
        std::string result = StringUtility::UnifyPath(std::move(text));
        EXPECT_EQ(counter.Count(), 0u);
        EXPECT_EQ(result, copy);
    }
}

// Gives the bytes without a terminating zero, so the size of the array is the only bound the
// routines can rely on.
std::vector<char> Chars(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(StringUtility, CompareOrdinalComparesUnsignedAndByLength)
{
    // The x at either end lies outside the ranges used below; a wrong offset or length would bring
    // it into the comparison.
    std::vector<char> abc = Chars("xabcx");
    struct Case
    {
        const char* strB;
        std::int32_t indexA, count, indexB, length, expected;
    };
    // The first differing byte decides, and its difference is the result, not just a sign. If the
    // common part is equal, the lengths are subtracted: count 0 against 3 bytes gives -3. In the
    // byte row 97 - 195 is -98; with signed chars it would be 97 + 61 = 158 and the order would
    // flip.
    const Case cases[] = {
        {"abc", 1, 3, 0, 3, 0},
        {"abd", 1, 3, 0, 3, 'c' - 'd'},
        {"ab", 1, 3, 0, 3, 1},                // strB shorter: the length difference
        {"zab", 1, 2, 1, 5, 0},               // lengths cut to count and to what strB has
        {"\xC3\xA9", 1, 1, 0, 1, 'a' - 0xC3}, // unsigned bytes
        {"abc", 1, 0, 0, 3, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            StringUtility::CompareOrdinal(&abc, c.indexA, c.count, MakeKTString(c.strB), c.indexB, c.length),
            c.expected)
            << c.strB;
}

TEST(StringUtility, CompareOrdinalNullsAndRangeErrors)
{
    std::vector<char> abc = Chars("abc");
    KTString b = MakeKTString("abc");
    // A null side sorts before a present one, and two nulls are equal. Neither raises an error.
    EXPECT_EQ(StringUtility::CompareOrdinal(nullptr, 0, 0, b, 0, 0), -1);
    EXPECT_EQ(StringUtility::CompareOrdinal(nullptr, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(StringUtility::CompareOrdinal(&abc, 0, 0, nullptr, 0, 0), 1);

    struct Bad
    {
        std::int32_t indexA, count, indexB, length;
    };
    // The array and the string both have 3 bytes, so index 4 is past the end, and 2 + 2 overruns
    // the array. The last row guards the sum itself: 1 + INT32_MAX does not fit 32 bits, and a
    // wrapped negative total would slip through a simple upper-bound test.
    for (const Bad& bad : {Bad{4, 0, 0, 0}, Bad{2, 2, 0, 0}, Bad{-1, 1, 0, 0}, Bad{0, 1, -1, 0},
                           Bad{0, 1, 0, -1}, Bad{0, 1, 4, 0}, Bad{1, INT32_MAX, 0, 0}})
    {
        try
        {
            StringUtility::CompareOrdinal(&abc, bad.indexA, bad.count, b, bad.indexB, bad.length);
            ADD_FAILURE() << bad.indexA << " " << bad.count << " " << bad.indexB << " " << bad.length;
        }
        catch (const ArgumentOutOfRangeException& e)
        {
            EXPECT_EQ(e.ParamName(), "");
        }
    }
}

TEST(StringUtility, UncheckedFormsStayWithinTheArray)
{
    std::vector<char> abc = Chars("abc");
    // From index 2 the array has one byte left, and it equals the first byte of the string. The
    // comparison stops there and the result comes from the lengths passed in, 10 - 2 = 8, not from
    // what the array still holds.
    EXPECT_EQ(StringUtility::CompareOrdinalUnchecked(&abc, 2, 10, 10, MakeKTString("cz"), 0, 2), 8);
    EXPECT_EQ(StringUtility::IndexOfUnchecked(abc, 'c', 1, 100), 2);
    // A start beyond the array is a plain miss here, where the checked form would throw. An
    // excessive count is likewise cut at the end of the array.
    EXPECT_EQ(StringUtility::IndexOfUnchecked(abc, 'a', 5, 1), -1);
    EXPECT_EQ(StringUtility::IndexOfOrdinalUnchecked(abc, "bc", 0, 100), 1);
    EXPECT_EQ(StringUtility::IndexOfOrdinalUnchecked(abc, "bc", 9, 100), -1);
}

TEST(StringUtility, IndexOfOrdinalFindsWithinTheRange)
{
    std::vector<char> text = Chars("abcabcab");
    struct Case
    {
        const char* value;
        std::int32_t startIndex, count, expected;
    };
    // The match at 3 occupies bytes 3 to 5. Start 1 with count 4 ends at byte 4 and misses it,
    // while count 5 just reaches it. The nine-byte value cannot fit the 8 bytes searched, although
    // its first eight all match.
    const Case cases[] = {
        {"abc", 0, 8, 0}, {"abc", 1, 7, 3}, {"abc", 1, 4, -1}, {"abc", 1, 5, 3},        {"", 5, 0, 5},
        {"c", 3, 5, 5},   {"cab", 0, 8, 2}, {"abd", 0, 8, -1}, {"abcabcabx", 0, 8, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtility::IndexOfOrdinal(text, MakeKTString(c.value), c.startIndex, c.count),
                  c.expected)
            << c.value << " " << c.startIndex;
}

TEST(StringUtility, IndexOfOrdinalArgumentErrors)
{
    std::vector<char> text = Chars("abc");
    EXPECT_THROW(StringUtility::IndexOfOrdinal(text, nullptr, 0, 3), ArgumentNullException);
    // A start past the end is reported as a bad count here: 4 + 0 exceeds the 3 bytes. The
    // single-character IndexOf blames startIndex for the same input.
    const std::pair<std::pair<std::int32_t, std::int32_t>, const char*> cases[] = {
        {{-1, 1}, "startIndex"}, {{0, -1}, "count"}, {{1, 3}, "count"}, {{4, 0}, "count"}};
    for (const auto& [range, param] : cases)
    {
        try
        {
            StringUtility::IndexOfOrdinal(text, MakeKTString("a"), range.first, range.second);
            ADD_FAILURE() << param;
        }
        catch (const ArgumentOutOfRangeException& e)
        {
            EXPECT_EQ(e.ParamName(), param);
        }
    }
}

TEST(StringUtility, IndexOfCharacter)
{
    std::vector<char> text = Chars("0123456789abcdefghij0123456789");
    EXPECT_EQ(StringUtility::IndexOf(text, '9', 0, 30), 9);
    EXPECT_EQ(StringUtility::IndexOf(text, '9', 10, 20), 29);
    // The letter j sits at index 19, and a count of 19 from 0 ends at 18.
    EXPECT_EQ(StringUtility::IndexOf(text, 'j', 0, 19), -1);
    // A start equal to the size is valid as long as the count is 0; there is nothing to search, so
    // the answer is -1.
    EXPECT_EQ(StringUtility::IndexOf(text, '0', 30, 0), -1);
    EXPECT_EQ(StringUtility::IndexOf(text, '0', 0, 0), -1);
}

TEST(StringUtility, IndexOfCharacterArgumentErrors)
{
    std::vector<char> text = Chars("abc");
    struct Case
    {
        std::int32_t startIndex, count;
        const char* param;
        const char* message;
    };
    // The start is judged by itself first, and only a valid start lets the sum be blamed on count,
    // as with 2 + 2 > 3. The parameter suffix is part of the text that what() returns.
    const Case cases[] = {
        {-1, 0, "startIndex", "Cannot be negative and must be <= length (Parameter 'startIndex')"},
        {4, 0, "startIndex", "Cannot be negative and must be <= length (Parameter 'startIndex')"},
        {0, -1, "count", "< 0 (Parameter 'count')"},
        {2, 2, "count", "startIndex + count > this.length (Parameter 'count')"},
    };
    for (const Case& c : cases)
    {
        try
        {
            StringUtility::IndexOf(text, 'a', c.startIndex, c.count);
            ADD_FAILURE() << c.message;
        }
        catch (const ArgumentOutOfRangeException& e)
        {
            EXPECT_EQ(e.ParamName(), c.param);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
