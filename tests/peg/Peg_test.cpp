// The builders: the node kinds through Peg and HlPeg on small subjects, the
// argument checks with their texts, and Substring.
#include "peg/HlPeg.h"
#include "peg/ParameterChecker.h"
#include "peg/PatternException.h"
#include "peg/SimpleCaptors.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace
{

using namespace peg;
using H = HlPeg;

// Reduces a match to one number that a table can hold: the end offset, or -1 when the pattern
// fails. An end offset is never negative, so -1 cannot be confused with an empty match, which
// gives 0.
int EndOf(const Patt& p, std::u16string_view subject)
{
    auto result = p.Match(subject);
    return result ? result->EndPosition() : -1;
}

struct MatchCase
{
    // Doubles as the test name suffix, so it must be unique within the table and use only letters,
    // digits and underscores.
    const char* name;
    // A function instead of a finished Patt, so the pattern is built while its test runs. If a
    // builder throws, that one test fails and static initialization is not disturbed.
    std::function<Patt()> pattern;
    std::u16string subject;
    // The offset just behind the consumed text, not the subject length: "ab" on "abcd" gives 2,
    // because a match need not reach the end.
    int end; // -1: no match
};

class PegMatchTable : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(PegMatchTable, EndsWhereExpected)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(EndOf(c.pattern(), c.subject), c.end) << c.name;
}

// With the operator *, n >= 0 means at least n and a negative n means at most -n. At most is
// strict: * -2 on "aaa" fails instead of stopping at 2, and RepeatInRange(2, 3) fails on "aaaa" in
// the same way, while Repeat(2) on "aaa" stops at 2 and leaves the rest. Choice is ordered, so "a"
// | "ab" on "ab" ends at 1 and never tries the longer text. In the If rows the condition consumes:
// "ab" then "c" ends at 3. On "ac" the condition fails, "x" is tried from offset 0, and that fails
// too.
const MatchCase kMatchCases[] = {
    {"any2_then_x", [] { return H::P(2) & u"x"; }, u"abx", 3},
    {"any2_then_x_short", [] { return H::P(2) & u"x"; }, u"ab", -1},
    {"set_star0", [] { return H::S(u"abc") * 0; }, u"cabd", 3},
    {"set_star4", [] { return H::S(u"abc") * 4; }, u"cabd", -1},
    {"at_most2_empty", [] { return H::P(u"a") * -2; }, u"", 0},
    {"at_most2_two", [] { return H::P(u"a") * -2; }, u"aa", 2},
    {"at_most2_three_fails", [] { return H::P(u"a") * -2; }, u"aaa", -1},
    {"repeat2", [] { return H::P(u"a").Repeat(2); }, u"aaa", 2},
    {"repeat2_short", [] { return H::P(u"a").Repeat(2); }, u"a", -1},
    {"range_reversed", [] { return H::R(u'b', u'a'); }, u"a", -1},
    {"range_reversed_b", [] { return H::R(u'b', u'a'); }, u"b", -1},
    {"range_hit", [] { return H::R(u'a', u'c'); }, u"c", 1},
    {"range_empty_subject", [] { return H::R(u'a', u'c'); }, u"", -1},
    {"branch_then", [] { return H::If(u"ab").Then(u"c").Else(u"x"); }, u"abc", 3},
    {"branch_else", [] { return H::If(u"ab").Then(u"c").Else(u"x"); }, u"x", 1},
    {"branch_neither", [] { return H::If(u"ab").Then(u"c").Else(u"x"); }, u"ac", -1},
    {"branch_defaults", [] { return H::If(u"a").Then().Else(); }, u"b", 0},
    {"prefix_match", [] { return H::P(u"ab"); }, u"abcd", 2},
    {"plain_empty", [] { return H::P(u""); }, u"", 0},
    {"plain_longer_than_subject", [] { return H::P(u"abc"); }, u"ab", -1},
    {"empty", [] { return H::P(); }, u"zz", 0},
    {"any0", [] { return H::P(0); }, u"", 0},
    {"any_too_many", [] { return H::P(3); }, u"ab", -1},
    {"any_huge", [] { return H::P(INT_MAX); }, u"ab", -1},
    {"choice_first", [] { return H::P(u"a") | u"ab"; }, u"ab", 1},
    {"choice_second", [] { return H::P(u"b") | u"ab"; }, u"ab", 2},
    {"text_left_operand", [] { return u"a" & H::P(1); }, u"ab", 2},
    {"int_left_operand", [] { return 1 | H::P(u"a"); }, u"", -1},
    {"predict_keeps_position", [] { return ~H::P(u"ab") & u"a"; }, u"ab", 1},
    {"not_keeps_position", [] { return (!H::P(u"x")) & u"a"; }, u"ab", 1},
    {"not_fails", [] { return !H::P(u"a"); }, u"ab", -1},
    {"in_range_min", [] { return H::P(u"a").RepeatInRange(2, 3); }, u"a", -1},
    {"in_range_mid", [] { return H::P(u"a").RepeatInRange(2, 3) & u"b"; }, u"aab", 3},
    {"in_range_over_max_fails", [] { return H::P(u"a").RepeatInRange(2, 3); }, u"aaaa", -1},
    {"in_range_max_int", [] { return H::P(u"a").RepeatInRange(0, INT_MAX); }, u"aaa", 3},
    {"set_member", [] { return H::S(u"\u4e2dz"); }, u"\u4e2d", 1},
    {"multi_sequence",
     [] {
         // The wrapping in Patt gives the lambda the return type the table expects. The three
         // items take one character each, so the end is 1 + 1 + 1 = 3.
         return Patt(Peg::MultiSequence({Peg::Plain(u"a"), Peg::Any(1), Peg::Plain(u"c")}));
     },
     u"abc", 3},
    {"multi_sequence_single", [] { return Patt(Peg::MultiSequence({Peg::Plain(u"a")})); }, u"a", 1},
    {"multi_choice_last",
     [] {
         // The matching item stands last, so the row passes only if a failed alternative leaves
         // the position at 0 for the next one.
         return Patt(Peg::MultiOrderedChoice({Peg::Plain(u"x"), Peg::Plain(u"y"), Peg::Plain(u"a")}));
     },
     u"a", 1},
    {"multi_choice_none",
     [] {
         // When no alternative is left the whole choice fails; it does not fall back to an empty
         // match, which would give 0.
         return Patt(Peg::MultiOrderedChoice({Peg::Plain(u"x"), Peg::Plain(u"y")}));
     },
     u"a", -1},
    {"repeat_zero_is_empty", [] { return H::P(u"a").Repeat(0); }, u"a", 0},
    {"at_most_builder", [] { return Patt(Peg::RepeatAtMost(Peg::Plain(u"a"), 1)); }, u"aa", -1},
    // An inner pattern that matches without consuming ends the repetition.
    {"at_least_of_empty", [] { return H::P() * 3; }, u"", 0},
    {"at_least_of_nullable", [] { return (H::P(u"a") * 0) * 2 & u"b"; }, u"aab", 3},
    {"at_least_of_predicate", [] { return ~H::P(u"a") * 1; }, u"a", 0},
    {"terminal_negative_is_mismatch", [] { return H::Terminal([](std::u16string_view, int) { return -5; }); },
     u"a", -1},
    {"terminal_end",
     [] { return H::Terminal([](std::u16string_view s, int) { return static_cast<int>(s.size()); }); },
     u"abc", 3},
};

// The generator turns each row's name into the last part of the test name, so a single row can be
// picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Cases, PegMatchTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase
{
    const char* name;
    // Holds whatever has to run to get the exception. For argument checks that is the builder call
    // alone; rows about cursors, depth or an unset proxy also need a Match.
    std::function<void()> build;
    // Compared character for character, so a changed wording in the library needs the same change
    // here.
    const char* message;
};

class PegErrorTable : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(PegErrorTable, FailsWithText)
{
    const ErrorCase& c = GetParam();
    // Only PatternException and types derived from it are caught. Any other exception leaves the
    // test body and gtest reports it as a failure.
    try
    {
        c.build();
        // Reached only if build returned normally. FAIL records the failure and returns from the
        // test.
        FAIL() << c.name << ": no exception";
    }
    catch (const PatternException& e)
    {
        EXPECT_STREQ(e.what(), c.message) << c.name;
    }
}

// A null with the type PatternPtr, so the rows pass the same argument type as a real caller.
const PatternPtr kNull;
// The null sits between two valid items, which makes the expected "index 1" prove that the index
// counts from zero and names the bad item, not the first or last. Peg::Empty() is called here
// during static initialization, so it must work before main starts.
const std::vector<PatternPtr> kWithNull = {Peg::Empty(), nullptr, Peg::Empty()};
const std::vector<PatternPtr> kNone;

// Parameter numbers in the texts count from one, item indexes from zero. Each row breaks a single
// rule, so the text does not depend on the order of the checks: RepeatInRange(-1, 2) has a valid
// maximum and can only fail for #2. The star_int_min row covers the one negative count that cannot
// be negated in an int, so it must be rejected instead of becoming an at most count. In the last
// row the substring holds just "b"; At(1) is outside it although the text goes on with "c".
const ErrorCase kErrorCases[] = {
    {"repeat_negative", [] { Peg::Repeat(Peg::Plain(u"a"), -1); },
     "bad param #2 (must be greater then zero)"},
    {"in_range_max_below_min", [] { Peg::RepeatInRange(Peg::Plain(u"a"), 3, 2); },
     "bad param #3 (must not be less then param #2)"},
    {"in_range_min_negative", [] { Peg::RepeatInRange(Peg::Plain(u"a"), -1, 2); },
     "bad param #2 (must not be less then zero)"},
    {"at_least_negative", [] { Peg::RepeatAtLeast(Peg::Plain(u"a"), -1); },
     "bad param #2 (must not be less then zero)"},
    {"any_negative", [] { Peg::Any(-1); }, "bad param #1 (must not be less then zero)"},
    {"star_int_min", [] { H::P(u"a") * INT_MIN; }, "bad param #2 (must not be less then zero)"},
    {"multi_item_null", [] { Peg::MultiSequence(kWithNull); },
     "bad param #1 at index 1 (any item must not be null)"},
    {"multi_choice_item_null", [] { Peg::MultiOrderedChoice(kWithNull); },
     "bad param #1 at index 1 (any item must not be null)"},
    {"multi_array_null", [] { Peg::MultiSequence(nullptr); }, "bad param #1 (must not be null)"},
    {"multi_empty", [] { Peg::MultiOrderedChoice(kNone); }, "bad param #1 (must not be empty)"},
    {"sequence_first_null", [] { Peg::Sequence(kNull, Peg::Empty()); }, "bad param #1 (must not be null)"},
    {"sequence_second_null", [] { Peg::Sequence(Peg::Empty(), kNull); }, "bad param #2 (must not be null)"},
    {"choice_second_null", [] { Peg::OrderedChoice(Peg::Empty(), kNull); },
     "bad param #2 (must not be null)"},
    {"branch_third_null", [] { Peg::Branch(Peg::Empty(), Peg::Empty(), kNull); },
     "bad param #3 (must not be null)"},
    {"branch_first_null", [] { Peg::Branch(kNull, Peg::Empty(), Peg::Empty()); },
     "bad param #1 (must not be null)"},
    {"predict_null", [] { Peg::Predict(kNull); }, "bad param #1 (must not be null)"},
    {"not_null", [] { Peg::Not(kNull); }, "bad param #1 (must not be null)"},
    {"identity_null", [] { Peg::Identity(kNull); }, "bad param #1 (must not be null)"},
    {"match_time_null", [] { Peg::MatchTime(kNull); }, "bad param #1 (must not be null)"},
    {"master_null", [] { Peg::MatchTimeMaster(kNull); }, "bad param #1 (must not be null)"},
    {"repeat_inner_null", [] { Peg::Repeat(kNull, 1); }, "bad param #1 (must not be null)"},
    {"terminal_func_null", [] { Peg::CustomTerminal(nullptr); }, "bad param #1 (must not be null)"},
    {"judger_func_null", [] { SimpleMatchTimeJudger judger(nullptr); }, "bad param #1 (must not be null)"},
    {"proxy_set_null", [] { Peg::Proxy()->To(kNull); }, "bad param #1 (must not be null)"},
    {"match_root_null", [] { Peg::Match(kNull, u"a"); }, "bad param #1 (must not be null)"},
    {"match_depth_zero", [] { Peg::Match(Peg::Empty(), u"a", {}, 0); },
     "bad param #4 (must be greater then zero)"},
    {"proxy_unset", [] { Peg::Match(Peg::Proxy()->From(), u"a"); }, "can not use before set value"},
    // At offset 0, offset - 1 is a plain mismatch; one step in, it goes backward.
    {"terminal_backward",
     [] { (u"a" & H::Terminal([](std::u16string_view, int o) { return o - 1; })).Match(u"ab"); },
     "reading cursor must not move backward"},
    {"terminal_beyond_end", [] { H::Terminal([](std::u16string_view, int) { return 3; }).Match(u"ab"); },
     "reading cursor must not move beyond the end of the subject"},
    {"substring_at_outside", [] { Substring(u"abc", 1, 1).At(1); }, "index out of range of the substring"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PegErrorTable, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointers are compared, not the structure, so Empty must return the same object on each call
// and both Repeat with count 0 and a default Patt must reuse it.
TEST(PegBuilder, RepeatZeroIsTheSharedEmptyPattern)
{
    EXPECT_EQ(Peg::Repeat(Peg::Plain(u"a"), 0), Peg::Empty());
    EXPECT_EQ(Patt().Value(), Peg::Empty());
}

TEST(PegBuilder, ConcatJoinsArrays)
{
    // Three separate nodes, so the comparisons below check both the order and that the very same
    // pointers are carried over.
    const PatternPtr a = Peg::Plain(u"a"), b = Peg::Plain(u"b"), c = Peg::Plain(u"c");
    EXPECT_EQ(ConcatHelper::Concat(std::vector<PatternPtr>{a}, std::vector<PatternPtr>{b, c}),
              (std::vector<PatternPtr>{a, b, c}));
    // The overloads with a single pattern put it on the side where it was passed: behind the array
    // here, in front of it in the next check.
    EXPECT_EQ(ConcatHelper::Concat(std::vector<PatternPtr>{a, b}, c), (std::vector<PatternPtr>{a, b, c}));
    EXPECT_EQ(ConcatHelper::Concat(a, std::vector<PatternPtr>{b, c}), (std::vector<PatternPtr>{a, b, c}));
}

TEST(PegBuilder, StylesOfTheKinds)
{
    // Predict and Not share one style, rewind: both look ahead and give the position back, as the
    // keeps_position rows of the match table show.
    EXPECT_TRUE(Peg::Predict(Peg::Empty())->IsRewind());
    EXPECT_TRUE(Peg::Not(Peg::Empty())->IsRewind());
    EXPECT_TRUE(Peg::MatchTimeMaster(Peg::Empty())->IsMatchTimeMaster());
    EXPECT_TRUE(Peg::MatchTime(Peg::Empty())->IsMatchTime());
    EXPECT_TRUE(Peg::Dynamic()->IsDynamic());
    EXPECT_TRUE(Peg::Identity(Peg::Empty())->IsNormal());
    EXPECT_TRUE(Peg::Plain(u"a")->IsTerminal());
    EXPECT_FALSE(Peg::Sequence(Peg::Empty(), Peg::Empty())->IsTerminal());
}

TEST(PegBuilder, InternalOperationsOfTheWrongKindFail)
{
    // Needed only to fill the argument; nothing reads it after the call throws.
    bool tail = false;
    EXPECT_THROW(Peg::Plain(u"a")->StartMatchChildren(tail), PatternImplementException);
    // The reverse of the case above: a sequence works through its children and has no terminal
    // step of its own.
    EXPECT_THROW(Peg::Sequence(Peg::Empty(), Peg::Empty())->MatchTerminal(u"a", 0),
                 PatternImplementException);
    EXPECT_THROW(Peg::Dynamic()->GetChild(0), PatternImplementException);
}

TEST(Substring, RangeAndValues)
{
    const std::u16string text = u"hello";
    // The arguments are start and length, not start and end. Start 1 and length 3 give the
    // half-open range 1 to 4, so End is 4 and the value is "ell".
    const Substring s(text, 1, 3);
    EXPECT_EQ(s.Begin(), 1);
    EXPECT_EQ(s.End(), 4);
    EXPECT_EQ(s.Value(), u"ell");
    // Indexes count from the start of the range: At(0) reads text[1].
    EXPECT_EQ(s.At(0), u'e');
    // Equal data pointers show that a Substring refers to the caller's text and does not copy it,
    // so the text has to outlive it.
    EXPECT_EQ(s.WholeString().data(), text.data());
    EXPECT_TRUE(s.HasValue());
    EXPECT_FALSE(Substring().HasValue());
    EXPECT_FALSE(Substring().NullableValue().has_value());
    // An empty range at the very end, start 5 of 5, is valid and counts as a value. It differs
    // from a default Substring, which has none.
    EXPECT_EQ(Substring(text, 5, 0).NullableValue(), std::optional<std::u16string>(u""));
    // Equals looks at the characters only. Different texts and offsets do not matter, so two empty
    // ranges are equal, as are the two "ab" parts of "abab".
    EXPECT_TRUE(Substring(text, 0, 0).Equals(Substring(u"x", 1, 0)));
    EXPECT_TRUE(Substring(u"abab", 0, 2).Equals(Substring(u"abab", 2, 2)));
    EXPECT_FALSE(Substring(u"abab", 0, 2).Equals(Substring(u"abab", 1, 2)));
    // 4 + 2 = 6 goes past the 5 characters of the text.
    EXPECT_THROW(Substring(text, 4, 2), PatternImplementException);
    EXPECT_THROW(Substring(text, -1, 1), PatternImplementException);
    EXPECT_THROW(Substring(text, 0, -1), PatternImplementException);
    // The sum of start and length does not fit in an int here, so the range check must not rely on
    // adding them as ints.
    EXPECT_THROW(Substring(text, INT_MAX, INT_MAX), PatternImplementException);
    EXPECT_THROW(s.At(-1), PatternException);
}

} // namespace
