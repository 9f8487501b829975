// Ordinal prefix, suffix and search tests, forwards and backwards, with
// their range errors.
#include "util/StringOridnalExtensions.h"

#include "util/ArgumentErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using Ext = StringOridnalExtensions;

// Matching is byte for byte, so letter case counts. A value longer than the text is a plain false,
// not an error.
TEST(StringOridnalExtensions, PrefixAndSuffixTests)
{
    EXPECT_TRUE(Ext::StartsWithOrdinal("assets/ui", ""));
    EXPECT_TRUE(Ext::StartsWithOrdinal("", ""));
    EXPECT_TRUE(Ext::StartsWithOrdinal("assets/ui", "assets/"));
    EXPECT_FALSE(Ext::StartsWithOrdinal("assets/ui", "Assets/"));
    EXPECT_FALSE(Ext::StartsWithOrdinal("as", "assets"));
    // The value is longer than the text yet ends in the same byte. Without a length check the
    // compare would begin at 1 - 2 = -1, before the text.
    EXPECT_FALSE(Ext::EndsWithOrdinal("a", "ba"));
    EXPECT_TRUE(Ext::EndsWithOrdinal("main.prefab.rzbext", ".rzbext"));
    EXPECT_FALSE(Ext::EndsWithOrdinal("main.prefab.rzbext", ".RZBEXT"));
}

TEST(StringOridnalExtensions, EndsWithOrdinalIgnoreCase)
{
    struct Case
    {
        const char* self;
        const char* value;
        bool expected;
    };
    // The Kelvin row pairs three bytes with one, so a suffix cannot be located by subtracting byte
    // lengths; both sides have to be walked character by character. In the last row A9 is only the
    // second byte of é, so equal trailing bytes are not enough for a match.
    const Case cases[] = {
        {"Main.PNG", ".png", true},
        {"main.png", ".PNG", true},
        {"main.png", ".jpg", false},
        {"a", "BA", false},
        {"x", "", true},
        {"CAF\xC3\x89", "caf\xC3\xA9", true},                   // É and é
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xB8\xD1\x80", true}, // МИР ends with ир
        {"\xE2\x84\xAA", "k", true},                            // the Kelvin sign lower-cases to k
        {"x\xFF", "\xFF", true},                                // malformed bytes compare as themselves
        {"x\xC3\xA9", "\xA9", false},                           // never half a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ext::EndsWithOrdinalIgnoreCase(c.self, c.value), c.expected) << c.self << " / " << c.value;
}

TEST(StringOridnalExtensions, IndexOfOrdinalForms)
{
    const std::string text = "ab.ab.ab";
    EXPECT_EQ(Ext::IndexOfOrdinal(text, "ab"), 0);
    EXPECT_EQ(Ext::IndexOfOrdinal(text, ".ab", 2), 2);
    // The result counts from the start of the text, not from startIndex. The separator at 2 lies
    // before the start, so the one at 5 is found.
    EXPECT_EQ(Ext::IndexOfOrdinal(text, ".ab", 3), 5);
    // Start 3 with count 4 covers bytes 3 to 6, while the match at 5 needs byte 7 as well.
    EXPECT_EQ(Ext::IndexOfOrdinal(text, ".ab", 3, 4), -1); // the match would leave the range
    EXPECT_EQ(Ext::IndexOfOrdinal(text, "", 4), 4);
    EXPECT_EQ(Ext::IndexOfOrdinal(text, "", 8), 8);
    EXPECT_EQ(Ext::IndexOfOrdinal(text, "x"), -1);
}

// Backward searches take startIndex as the last byte of the range, and count extends from there
// towards the front. The result is still the index where the match begins.
TEST(StringOridnalExtensions, LastIndexOfOrdinalForms)
{
    const std::string text = "ab.ab.ab";
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "ab"), 6);
    // The match at 6 needs byte 7, which lies outside the range 0 to 6, so the one at 3 wins.
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "ab", 6), 3); // the match must end by startIndex
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "ab", 7), 6);
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "ab", 8), 6); // the size stands for the last byte
    // Start 4 with count 2 covers bytes 3 and 4, just enough for the match at 3; with count 1 only
    // byte 4 is left.
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "ab", 4, 2), 3);
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "ab", 4, 1), -1);
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, "", 4), 4);
    EXPECT_EQ(Ext::LastIndexOfOrdinal(text, ""), 7);
    EXPECT_EQ(Ext::LastIndexOfOrdinal("", ""), 0);
    EXPECT_EQ(Ext::LastIndexOfOrdinal("", "a"), -1);
}

TEST(StringOridnalExtensions, OutOfRangeArgumentsNameTheParameter)
{
    const std::string text = "abc";
    struct Case
    {
        std::function<void()> call;
        const char* param;
    };
    // The text has 3 bytes. Forwards, start 1 with count 3 would end at 4, past the text;
    // backwards, the same pair would begin at 1 - 3 + 1 = -1. Both are blamed on count, because
    // the start itself is valid.
    const Case cases[] = {
        {[&] { Ext::IndexOfOrdinal(text, "a", -1); }, "startIndex"},
        {[&] { Ext::IndexOfOrdinal(text, "a", 4); }, "startIndex"},
        {[&] { Ext::IndexOfOrdinal(text, "a", 1, 3); }, "count"},
        {[&] { Ext::IndexOfOrdinal(text, "a", 0, -1); }, "count"},
        {[&] { Ext::LastIndexOfOrdinal(text, "a", 4); }, "startIndex"},
        {[&] { Ext::LastIndexOfOrdinal(text, "a", -1); }, "startIndex"},
        {[&] { Ext::LastIndexOfOrdinal(text, "a", 1, 3); }, "count"},
        {[&] { Ext::LastIndexOfOrdinal(text, "a", 2, -1); }, "count"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            // Reached only when the call returns normally. An exception of another type is not
            // caught below and fails the test by itself.
            ADD_FAILURE() << c.param;
        }
        catch (const ArgumentOutOfRangeException& e)
        {
            EXPECT_EQ(e.ParamName(), c.param);
        }
    }
}

} // namespace
