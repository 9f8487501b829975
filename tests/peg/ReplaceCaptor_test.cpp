// The replace captors and sinks: global replacement, removal, the two
// default captors, custom captors, ids handed to the sink, errors of the
// environment, and the array slot captor.
#include "peg/HlPeg.h"
#include "peg/PatternException.h"
#include "peg/ReplaceCaptor.h"
#include "peg/SimpleSink.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace peg;
using H = HlPeg;
using RC = ReplaceCaptor;

// Runs both phases: Match finds the captures, then ProcessCapture evaluates them with the sink as
// its parameter. No output is written before the second phase.
std::u16string Rewrite(const Patt& p, std::u16string_view subject)
{
    auto result = p.Match(subject);
    // A marker text instead of an empty string, because an empty output is a valid result, as in
    // the empty_subject row.
    if (!result)
        return u"<no match>";
    std::u16string out;
    // The sink writes straight into out, so out must stay alive until the evaluation is over.
    result->ProcessCapture(RC::Sink(out));
    return out;
}

struct RewriteCase
{
    const char* name;
    std::function<Patt()> pattern;
    std::u16string subject;
    std::u16string output;
};

class ReplaceTable : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(ReplaceTable, Rewrites)
{
    const RewriteCase& c = GetParam();
    EXPECT_EQ(Rewrite(c.pattern(), c.subject), c.output) << c.name;
}

// Repeats the body as often as it matches and copies what no inner captor handled. Root passes the
// parameter of ProcessCapture down to the captors. Bodies usually end in "| 1" to step over other
// characters: in "cat" the c and t go through that branch and are copied, the a becomes b, giving
// "cbt".
Patt Global(const Patt& body)
{
    return ((body * 0) / RC::RemainByDefault()) / RC::Root();
}

// Only the matched range is rewritten. In the last row the body has no "| 1", so on "aac" the
// repetition stops before c; the output is "bb" and the c is not copied.
const RewriteCase kRewriteCases[] = {
    {"cat_to_cbt", [] { return Global((H::P(u"a") / RC::Replace(u"b")) | 1); }, u"cat", u"cbt"},
    {"remove_x", [] { return Global((H::P(u"x") / RC::Remove()) | 1); }, u"axbxc", u"abc"},
    {"nothing_to_replace", [] { return Global((H::P(u"a") / RC::Replace(u"b")) | 1); }, u"xyz", u"xyz"},
    {"empty_subject", [] { return Global((H::P(u"a") / RC::Replace(u"b")) | 1); }, u"", u""},
    {"longer_replacement", [] { return Global((H::P(u"a") / RC::Replace(u"[A]")) | 1); }, u"bab", u"b[A]b"},
    {"delegate",
     []
     {
         // The operators * and / have equal precedence and group from the left, so the captor
         // wraps the whole digit run. "12" is one capture and gives <12>, not <1><2>.
         return Global((H::R(u'0', u'9') * 1 /
                        RC::Replace(
                            [](const Substring& c, const std::any&)
                            {
                                std::u16string text(1, u'<');
                                text += c.Value();
                                text += u'>';
                                return text;
                            })) |
                       1);
     },
     u"a12b3", u"a<12>b<3>"},
    {"clean_by_default_two_remains",
     []
     {
         // The opposite default: text without a captor is dropped. Of "abcde" only the b and d
         // marked with Remain reach the output.
         return (((H::P(1) & (H::P(u"b") / RC::Remain()) & 1 & (H::P(u"d") / RC::Remain()) & 1) /
                  RC::CleanByDefault()) /
                 RC::Root());
     },
     u"abcde", u"bd"},
    {"nested_remain_by_default",
     []
     {
         // The inner group has its own default captor, which copies the brackets and the letters b
         // to z while a becomes A: "(ab)" turns into "(Ab)".
         const Patt inner = ((H::P(u"(") & ((H::P(u"a") / RC::Replace(u"A")) | H::R(u'b', u'z')) * 0 & u")") /
                             RC::RemainByDefault());
         // The bracket pattern has to come before the 1. Otherwise the 1 would take "(" as a plain
         // character and the outer rule would turn the a inside into 1.
         return Global((H::P(u"a") / RC::Replace(u"1")) | inner | 1);
     },
     u"xa(ab)a(za)q", u"x1(Ab)1(zA)q"},
    {"remain_under_clean",
     [] { return ((((H::P(u"ab") / RC::Remain()) & 1) / RC::CleanByDefault()) / RC::Root()); }, u"abc",
     u"ab"},
    {"prefix_only_copies_the_range", [] { return Global(H::P(u"a") / RC::Replace(u"b")); }, u"aac", u"bb"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTable, ::testing::ValuesIn(kRewriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceCaptor, TwoBuffersGetTheSameText)
{
    // One match result is evaluated twice with separate sinks. The second text must equal the
    // first, so an evaluation must not use up or change the result.
    auto result = Global((H::P(u"a") / RC::Replace(u"b")) | 1).Match(u"banana");
    ASSERT_TRUE(result);
    std::u16string first, second;
    result->ProcessCapture(RC::Sink(first));
    result->ProcessCapture(RC::Sink(second));
    EXPECT_EQ(first, u"bbnbnb");
    EXPECT_EQ(second, first);
}

TEST(ReplaceCaptor, PiecesReachTheSinkInOrder)
{
    struct Pieces final : RC::IStringSink
    {
        std::vector<std::u16string> pieces;
        std::vector<std::string> ids;
        void BeginAppend(const Substring&, const std::any& id) override
        {
            // The any_cast needs exactly std::string, which is why the ids below are built as
            // std::string and not passed as literals. A missing id is recorded as "-".
            ids.push_back(id.has_value() ? std::any_cast<std::string>(id) : "-");
        }
        void Append(std::u16string_view str, int start, int length) override
        {
            // Copies the slice into an own string, so the recorded piece does not depend on the
            // viewed text after the call.
            pieces.emplace_back(
                str.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
        }
        void EndAppend(const Substring&) override {}
    };
    auto sink = std::make_shared<Pieces>();
    auto result = ((((H::P(u"a") / RC::Replace(u"b", std::string("a->b"))) | 1) * 0 /
                    RC::RemainByDefault(std::string("all"))) /
                   RC::Root())
                      .Match(u"cat");
    ASSERT_TRUE(result);
    // A std::any keeps the exact type put into it, so the pointer is converted to SinkPtr first
    // and not passed as a pointer to Pieces.
    result->ProcessCapture(RC::SinkPtr(sink));
    EXPECT_EQ(sink->pieces, (std::vector<std::u16string>{u"c", u"b", u"t"}));
    // The inner sink of RemainByDefault keeps the inner ids to itself.
    EXPECT_EQ(sink->ids, (std::vector<std::string>{"all"}));
    // Without a default captor in between, Replace writes directly to the outer sink and its id
    // arrives there. The sink is reused, so the new id follows "all".
    auto direct = ((H::P(u"a") / RC::Replace(u"b", std::string("a->b"))) / RC::Root()).Match(u"a");
    ASSERT_TRUE(direct);
    direct->ProcessCapture(RC::SinkPtr(sink));
    EXPECT_EQ(sink->ids, (std::vector<std::string>{"all", "a->b"}));
}

TEST(ReplaceCaptor, CustomCaptorWrapsItsOutput)
{
    struct Brackets final : RC::CustomCaptor
    {
        std::any OnPreProcess(RC::IStringSink& sink, ICaptorState& state) override
        {
            RC::Append(sink, u"[");
            // The captor writes the matched text itself, between the opening bracket and the
            // closing one added in OnPostProcess.
            RC::Append(sink, state.Capture());
            return {};
        }
        void OnPostProcess(RC::IStringSink& sink, ICaptorState&, const std::any&) override
        {
            RC::Append(sink, u"]");
        }
    };
    EXPECT_EQ(Rewrite(Global((H::R(u'0', u'9') / std::make_shared<Brackets>()) | 1), u"a1b2"), u"a[1]b[2]");
}

TEST(ReplaceCaptor, EnvironmentErrorsAppearWhenEvaluating)
{
    struct Case
    {
        std::shared_ptr<ICaptor> captor;
        // Handed to ProcessCapture as the environment; an empty std::any stands for no environment
        // at all.
        std::any param;
        const char* message;
    };
    // A SinkPtr that holds null gets the same text as no sink, while a value of another type gets
    // its own text. Slot 3 of an array of three is the first index outside, since valid slots are
    // 0 to 2.
    const Case cases[] = {
        {RC::Replace(u"b"), {}, "replace captor: no string sink in the environment"},
        {RC::Replace(u"b"), std::string("text"), "replace captor: the environment is not a string sink"},
        {RC::Remain(), RC::SinkPtr(), "replace captor: no string sink in the environment"},
        {RC::RemainByDefault(), 7, "replace captor: the environment is not a string sink"},
        {RC::CleanByDefault(), {}, "replace captor: no string sink in the environment"},
        {SimpleSink::SetArray(0), {}, "array sink: the environment is not an array of substrings"},
        {SimpleSink::SetArray(3), SimpleSink::Array(std::make_shared<std::vector<Substring>>(3)),
         "array sink: slot 3 is outside the array"},
    };
    for (const Case& c : cases)
    {
        // Without Root the environment of the captor is none; with it, the
        // parameter.
        for (bool root : {false, true})
        {
            Patt p = H::P(u"a") / c.captor;
            if (root)
                p = p / RC::Root();
            auto result = p.Match(u"a");
            ASSERT_TRUE(result) << c.message;
            // Without Root the captor does not see the parameter, so a row that expects an error
            // about its parameter makes sense only with Root. Rows with an empty parameter run
            // both ways and must give the same text.
            if (!root && c.param.has_value())
                continue;
            try
            {
                result->ProcessCapture(c.param);
                // ADD_FAILURE does not return, so the remaining rows are still checked.
                ADD_FAILURE() << c.message << ": no exception";
            }
            catch (const PatternException& e)
            {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST(ReplaceCaptor, StringBuilderSinkChecksTheRange)
{
    std::u16string out;
    auto sink = RC::Sink(out);
    sink->Append(u"abc", 1, 2);
    EXPECT_EQ(out, u"bc");
    // 2 + 2 = 4 exceeds the three characters, so the range is refused instead of being cut to "c".
    EXPECT_THROW(sink->Append(u"abc", 2, 2), PatternException);
    EXPECT_THROW(sink->Append(u"abc", -1, 1), PatternException);
}

TEST(SimpleSink, SetArrayFillsTheSlot)
{
    auto array = std::make_shared<std::vector<Substring>>(3);
    // A named string, because the stored Substring refers to this text and is read after the
    // evaluation.
    const std::u16string subject = u"xxabyy";
    auto result = ((H::P(2) & (H::P(u"ab") / SimpleSink::SetArray(2))) / RC::Root()).Match(subject);
    ASSERT_TRUE(result);
    result->ProcessCapture(SimpleSink::Array(array));
    // The captor writes only its own slot; slot 0 keeps the default Substring without a value.
    EXPECT_FALSE((*array)[0].HasValue());
    EXPECT_EQ((*array)[2].Begin(), 2);
    EXPECT_EQ((*array)[2].Value(), u"ab");
    // A negative slot is refused when the captor is created. A slot that is too large shows only
    // during evaluation, when the array is known.
    EXPECT_THROW(SimpleSink::SetArray(-1), PatternException);
}

} // namespace
