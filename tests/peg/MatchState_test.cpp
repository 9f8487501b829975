// The matcher: positions and captures of predicates and choices, the tail
// rule's bounded stack, match-time masters and judgers, dynamic patterns,
// the depth limit, grammar lifetime and matching from several threads.
#include "peg/HlPeg.h"
#include "peg/PatternException.h"
#include "peg/SimpleCaptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace peg;
using H = HlPeg;

// Records the ranges of the captures evaluated, as "name:begin-end" for the
// open items and "/name" for the close items, in order.
struct Recorder
{
    // Shared by all captors made from this recorder. They hold its address, so it must stay in
    // place and outlive the patterns that use them.
    std::vector<std::string> events;
    // The first callback runs before the captures nested inside and the second after them, so the
    // log brackets them. Each call makes a new captor, even for a name used before.
    std::shared_ptr<ICaptor> Named(const std::string& name)
    {
        return std::make_shared<SimpleCaptor>(
            [this, name](ICaptorState& s)
            {
                const Substring c = s.Capture();
                events.push_back(name + ":" + std::to_string(c.Begin()) + "-" + std::to_string(c.End()));
                return std::any(name);
            },
            [this, name](ICaptorState&, const std::any&) { events.push_back("/" + name); });
    }
};

// Matches, then evaluates the captures into a freshly cleared log. Without a match the list is
// empty and end is -1. The log is returned by value, so a later call with the same recorder leaves
// earlier results intact.
std::vector<std::string> Evaluate(const Patt& p, std::u16string_view subject, Recorder& recorder,
                                  int* end = nullptr)
{
    recorder.events.clear();
    auto result = p.Match(subject);
    if (end != nullptr)
        *end = result ? result->EndPosition() : -1;
    if (result)
        result->ProcessCapture({});
    return recorder.events;
}

using Events = std::vector<std::string>;

// The same pattern behind a node the matcher never settles in one go (a
// sequence of one element), so it and its parents are matched frame by frame.
Patt Framed(const Patt& p)
{
    return Peg::MultiSequence(std::vector<PatternPtr>{p.Value()});
}

TEST(MatchState, PredicatesRestoreThePositionAndDropCaptures)
{
    Recorder r;
    int end = 0;
    // And-predicate that matches, then the same text again.
    EXPECT_EQ(Evaluate(~(H::P(u"ab") / r.Named("in")) & (H::P(u"a") / r.Named("after")), u"ab", r, &end),
              (Events{"after:0-1", "/after"}));
    // The predicate looked at two units, but just the 'a' after it consumed, so the end is 1 and
    // not 3 or 2.
    EXPECT_EQ(end, 1);
    // Not-predicate whose inner pattern fails after a capture.
    EXPECT_EQ(
        Evaluate((!((H::P(u"a") / r.Named("in")) & u"x")) & (H::P(u"ab") / r.Named("after")), u"ab", r, &end),
        (Events{"after:0-2", "/after"}));
    // Inside the predicate 'a' matches and 'x' fails at 1, so the predicate succeeds and "ab" must
    // start again from 0.
    EXPECT_EQ(end, 2);
    // A failing and-predicate leaves the position for the other alternative.
    EXPECT_EQ(Evaluate((~H::P(u"x") & u"a") | (H::P(1) / r.Named("alt")), u"ab", r, &end),
              (Events{"alt:0-1", "/alt"}));
    EXPECT_EQ(end, 1);
}

TEST(MatchState, AFailedAlternativeLeavesNoCaptures)
{
    Recorder r;
    const Patt p =
        (((H::P(u"a") / r.Named("a")) & (H::P(u"b") / r.Named("b")) & u"x") | (H::P(u"ab") / r.Named("ab")));
    int end = 0;
    // Both 'a' and 'b' are captured before 'x' fails on the 'c', so two finished captures have to
    // be undone.
    EXPECT_EQ(Evaluate(p, u"abc", r, &end), (Events{"ab:0-2", "/ab"}));
    EXPECT_EQ(end, 2);
    // Repetition: the failing last attempt leaves nothing either.
    const Patt rep = ((H::P(u"a") / r.Named("a")) & u"b") * 0;
    // Two rounds end at 4. The third takes the 'a' at 4 but finds no 'b', so its capture 4-5 is
    // dropped and the end goes back to 4.
    EXPECT_EQ(Evaluate(rep, u"ababa", r, &end), (Events{"a:0-1", "/a", "a:2-3", "/a"}));
    EXPECT_EQ(end, 4);
    // Nested captures bracket each other.
    EXPECT_EQ(Evaluate((H::P(u"a") / r.Named("in")) / r.Named("out"), u"a", r),
              (Events{"out:0-1", "in:0-1", "/in", "/out"}));
}

// Records the deepest stack seen by a match-time judger.
struct DepthProbe
{
    // A maximum over all judger calls that is not reset between matches, so each test uses a probe
    // of its own.
    int depth = 0;
    // The judger approves each time, so the wrapper does not change whether p matches. It captures
    // this, so the probe must outlive the pattern.
    Patt Around(const Patt& p)
    {
        return H::MatchTimeMaster(p,
                                  [this](ICaptorState& s)
                                  {
                                      depth = std::max(depth, s.StackDepth());
                                      return true;
                                  });
    }
};

TEST(MatchState, TailRuleKeepsARightRecursiveSearchFlat)
{
    DepthProbe probe;
    PattProxy s = H::Proxy();
    s.To(probe.Around(H::P(u"x")) | (H::P(1) & s));
    const std::u16string subject = std::u16string(100000, u'y') + u"x";
    // The last argument is the frame limit. Were one frame kept for each of the 100000 steps, 64
    // would be exceeded and the match would throw.
    auto result = Patt(s).Match(subject, {}, 64);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->EndPosition(), 100001);
    // Shows that the judger ran; otherwise the depth would still be 0 and the upper bound below
    // would prove nothing.
    EXPECT_GT(probe.depth, 0);
    EXPECT_LE(probe.depth, 8);
}

// S = t | any S tries t at each position from the start on: the end of the
// first match of t, with the position put back for what follows on failure.
TEST(MatchState, SearchRuleFindsTheFirstMatchOfItsTerminal)
{
    const std::vector<std::pair<const char*, Patt>> terminals = {
        {"plain", H::P(u"xy")}, {"set", H::S(u"xz")}, {"range", H::R(u'x', u'z')}, {"empty", H::P(u"")}};
    const std::vector<std::u16string> subjects = {u"",       u"x",   u"xy",   u"aaxy",
                                                  u"abxaxy", u"zzz", u"aaaa", u"ay"};
    for (const auto& [name, t] : terminals)
        for (const std::u16string& subject : subjects)
        {
            PattProxy s = H::Proxy();
            s.To(t | (H::P(1) & s));
            int expected = -1;
            // The reference tries t on each suffix and adds the offset back: "xy" in "aaxy" fails
            // at 0 and 1, then ends at 2 + 2 = 4. The loop includes at == size() because the empty
            // terminal can match there.
            for (std::size_t at = 0; at <= subject.size() && expected < 0; ++at)
            {
                auto here = t.Match(std::u16string_view(subject).substr(at));
                if (here)
                    expected = static_cast<int>(at) + here->EndPosition();
            }
            auto result = Patt(s).Match(subject);
            EXPECT_EQ(result ? result->EndPosition() : -1, expected) << name << " in " << subject.size();
            // On failure the alternative after the search starts where it did.
            auto fallback = (Patt(s) | H::P(u"a")).Match(subject);
            // The search has priority; just when it fails may the 'a' at the start give 1. For
            // "xy" in "aaaa" the search walks to the end, and the fallback must still see the 'a'
            // at 0.
            const int fallbackEnd = expected >= 0 ? expected : subject.starts_with(u"a") ? 1 : -1;
            EXPECT_EQ(fallback ? fallback->EndPosition() : -1, fallbackEnd) << name;
        }
}

TEST(MatchState, SearchRuleCallsACustomTerminalAtEachPositionInTurn)
{
    std::vector<int> offsets;
    // The callback gets the whole subject and an offset. It returns the new absolute position, not
    // a length, or -1 for no match.
    const Patt t = H::Terminal(
        [&offsets](std::u16string_view subject, int offset)
        {
            offsets.push_back(offset);
            return subject.substr(static_cast<std::size_t>(offset)).starts_with(u"!") ? offset + 1 : -1;
        });
    PattProxy s = H::Proxy();
    s.To(t | (H::P(1) & s));
    ASSERT_TRUE(Patt(s).Match(u"ab!c"));
    // The terminal matches at 2, so it must not be called at 3, nor twice at one offset.
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2}));
    offsets.clear();
    EXPECT_FALSE(Patt(s).Match(u"ab"));
    // Offset 2 is the end of "ab". The terminal is still asked there, because it comes before the
    // step by one unit, which then fails.
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2}));
}

TEST(MatchState, ChoiceIsNoSearchOnceItsProxyPointsElsewhere)
{
    PattProxy s = H::Proxy();
    const Patt choice = H::P(u"x") | (H::P(1) & s);
    s.To(choice);
    // The choice was a search while s pointed back to it. It now means 'x', or one unit and then
    // 'z', so a matcher still treating it as a search would wrongly find the 'x' at 2 in "yyx".
    s.To(H::P(u"z"));
    // 'x' fails at 0, then one step and 'z' at 1.
    EXPECT_FALSE(choice.Match(u"yyx"));
    auto result = choice.Match(u"yz");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->EndPosition(), 2);
}

// A repetition of a terminal is run as a loop; the same repetition of a
// sequence that matches the same text goes frame by frame. Both must agree,
// in every context: alone, followed by more and as a failing alternative.
TEST(MatchState, RepetitionOfATerminalMatchesAsFrameByFrame)
{
    // Each entry applies one repetition to whatever body it is given, so the loop and its framed
    // reference differ in the body alone.
    const std::vector<std::pair<const char*, std::function<Patt(const Patt&)>>> repetitions = {
        {"*0", [](const Patt& p) { return p * 0; }},
        {"*2", [](const Patt& p) { return p * 2; }},
        {"*-2", [](const Patt& p) { return p * -2; }},
        {"x0", [](const Patt& p) { return p.Repeat(0); }},
        {"x3", [](const Patt& p) { return p.Repeat(3); }},
        {"1..2", [](const Patt& p) { return p.RepeatInRange(1, 2); }},
        {"0..0", [](const Patt& p) { return p.RepeatInRange(0, 0); }},
        {"2..4", [](const Patt& p) { return p.RepeatInRange(2, 4); }},
    };
    // The empty terminal is a body that consumes nothing, so an open-ended repetition of it must
    // stop although the position does not move.
    const std::vector<std::pair<const char*, Patt>> terminals = {
        {"plain", H::P(u"ab")}, {"set", H::S(u"ab")}, {"empty", H::P(u"")}, {"any", H::P(1)}};
    const std::vector<std::u16string> subjects = {u"",       u"a",        u"ab",    u"abab",
                                                  u"ababab", u"abababab", u"bbbbbc"};
    for (const auto& [rname, repeat] : repetitions)
        for (const auto& [tname, t] : terminals)
            for (const std::u16string& subject : subjects)
            {
                const Patt framed = Framed(t);
                // The second form checks the position handed on to what follows. No subject
                // contains '!', so the first alternative of the third form fails and 'a' must be
                // tried from the start again.
                const std::vector<std::pair<Patt, Patt>> forms = {
                    {repeat(t), repeat(framed)},
                    {repeat(t) & u"c", repeat(framed) & u"c"},
                    {(repeat(t) & u"!") | H::P(u"a"), (repeat(framed) & u"!") | H::P(u"a")},
                };
                for (const auto& [loop, reference] : forms)
                {
                    auto a = loop.Match(subject);
                    auto b = reference.Match(subject);
                    EXPECT_EQ(a ? a->EndPosition() : -1, b ? b->EndPosition() : -1)
                        << rname << " of " << tname << " on " << subject.size();
                }
            }
}

// Here the recursion sits in the first operand, so each choice must stay on the stack to try its
// second alternative if the recursion fails.
TEST(MatchState, RecursionInTheFirstOperandKeepsOneFramePerStep)
{
    DepthProbe probe;
    PattProxy s = H::Proxy();
    s.To((H::P(u"a") & s) | probe.Around(H::P(u"x")));
    const std::u16string subject = std::u16string(1000, u'a') + u"x";
    auto result = Patt(s).Match(subject);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->EndPosition(), 1001);
    // One open choice for each of the 1000 'a's is the least possible. The upper bound leaves ten
    // frames for the probe and the ends, so two frames per step would fail.
    EXPECT_GE(probe.depth, 1000);
    EXPECT_LE(probe.depth, 1010);
}

TEST(MatchState, PredicateInAFailedParentsPlaceRestoresTheParentsStart)
{
    // S = any S | &'c': at the end the recursion fails, and the and-predicate
    // that replaced the choice as its tail child must rewind to where that
    // choice began, one level up.
    struct Case
    {
        std::function<Patt(const Patt&)> alternative;
        std::u16string subject;
        int end;
    };
    // For "cc" with &'c', the recursion fails at 2, where no unit is left, and the predicate fails
    // there too. One level up it is tried at 1, sees the second 'c' and ends at 1 without
    // consuming. With !'c' the predicate already succeeds at 2.
    const Case cases[] = {
        {[](const Patt&) { return ~H::P(u"c"); }, u"cc", 1},
        {[](const Patt&) { return ~H::P(u"c"); }, u"c", 0},
        {[](const Patt&) { return !H::P(u"c"); }, u"cc", 2},
        {[](const Patt&) { return ~H::P(u"d"); }, u"cd", 1},
    };
    for (const Case& c : cases)
    {
        PattProxy s = H::Proxy();
        s.To((H::P(1) & s) | c.alternative(s));
        auto result = Patt(s).Match(c.subject);
        EXPECT_EQ(result ? result->EndPosition() : -1, c.end)
            << std::string(c.subject.begin(), c.subject.end());
    }
}

// Random trees of sequences, choices, captures, repetitions and predicates
// over terminals, matched as they are (small subtrees settled in one go) and
// with every terminal behind a framed node: the same end and the same
// captures, in order.
class TwinGenerator
{
public:
    // Keeps a reference to the recorder, which must outlive the generator and the patterns it
    // makes.
    TwinGenerator(unsigned seed, Recorder& recorder) : m_rng(seed), m_recorder(recorder) {}

    // The pattern and its framed twin.
    std::pair<Patt, Patt> Make(int depth)
    {
        // At depth 0 just the four terminal kinds can be drawn, which ends the recursion. Kind 11
        // reaches the default case.
        switch (depth <= 0 ? Pick(0, 3) : Pick(0, 11))
        {
        case 0:
            return Terminal(H::P(std::u16string(static_cast<std::size_t>(Pick(1, 2)), Letter())));
        case 1:
            return Terminal(H::P(Pick(0, 2)));
        case 2:
            return Terminal(H::S(std::u16string{Letter(), Letter()}));
        case 3:
            return Terminal(H::P());
        case 4:
        case 5:
        {
            // Each pair comes from one set of draws, so the twins have the same shape. Making the
            // framed twin by a second call would yield an unrelated tree.
            auto [a, fa] = Make(depth - 1);
            auto [b, fb] = Make(depth - 1);
            return {a & b, fa & fb};
        }
        case 6:
        case 7:
        {
            auto [a, fa] = Make(depth - 1);
            auto [b, fb] = Make(depth - 1);
            return {a | b, fa | fb};
        }
        case 8:
        {
            auto [a, fa] = Make(depth - 1);
            const std::string name = "c" + std::to_string(m_names++);
            // The twins get separate captors with the same name, so their logs can be compared as
            // they are.
            return {a / m_recorder.Named(name), fa / m_recorder.Named(name)};
        }
        case 9:
        {
            auto [a, fa] = Make(depth - 1);
            const int n = Pick(-2, 2);
            // The count covers negative, zero and positive values, and both twins must receive the
            // same one.
            return {a * n, fa * n};
        }
        case 10:
        {
            auto [a, fa] = Make(depth - 1);
            const int min = Pick(0, 2), max = min + Pick(0, 2);
            // The range form allows equal bounds, including 0 to 0. The Repeat form uses min + 1,
            // so it asks for 1 to 3 copies and leaves max unused.
            return Pick(0, 1) == 0 ? std::pair{a.RepeatInRange(min, max), fa.RepeatInRange(min, max)}
                                   : std::pair{a.Repeat(min + 1), fa.Repeat(min + 1)};
        }
        default:
        {
            auto [a, fa] = Make(depth - 1);
            return Pick(0, 1) == 0 ? std::pair{~a, ~fa} : std::pair{!a, !fa};
        }
        }
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    char16_t Letter() { return static_cast<char16_t>(u'a' + Pick(0, 2)); }

private:
    std::pair<Patt, Patt> Terminal(const Patt& t) { return {t, Framed(t)}; }

    std::mt19937 m_rng;
    Recorder& m_recorder;
    // Runs on across patterns, so no two captures share a name except twins, and a swapped or
    // misplaced capture shows in the log.
    int m_names = 0;
};

TEST(MatchState, SettledSubtreesGiveTheEndsAndCapturesOfTheirFrames)
{
    // Declared before the generator, whose captors write into it.
    Recorder r;
    TwinGenerator gen(7, r);
    for (int i = 0; i < 1500; ++i)
    {
        const auto [pattern, framed] = gen.Make(gen.Pick(1, 8));
        for (int k = 0; k < 8; ++k)
        {
            std::u16string subject;
            for (int n = gen.Pick(0, 8); n > 0; --n)
                subject += gen.Letter();
            int end = 0, framedEnd = 0;
            // One recorder can serve both runs because Evaluate clears the log first and returns a
            // copy.
            const Events events = Evaluate(pattern, subject, r, &end);
            const Events framedEvents = Evaluate(framed, subject, r, &framedEnd);
            ASSERT_EQ(end, framedEnd) << "pattern " << i << ", subject " << k;
            ASSERT_EQ(events, framedEvents) << "pattern " << i << ", subject " << k;
        }
    }
}

TEST(MatchState, DepthLimitStopsLeftRecursion)
{
    PattProxy s = H::Proxy();
    // S calls itself before consuming anything, so the position stays at 0 and nothing but the
    // frame limit ends the match.
    s.To((Patt(s) & u"a") | u"a");
    try
    {
        Patt(s).Match(u"aaa", {}, 1000);
        FAIL() << "no exception";
    }
    catch (const PatternException& e)
    {
        // The message contains the limit passed to Match, so the two numbers must change together.
        EXPECT_STREQ(e.what(), "pattern stack overflow (more than 1000 frames)");
    }
}

// An alternative that cannot begin with the next unit is passed over
// without being tried, but only when nothing it would call is skipped and
// trying it would have kept within the depth limit.
TEST(MatchState, AlternativesThatCannotMatchHereStillCallWhatTheyWould)
{
    std::vector<int> calls;
    // Matches nowhere and logs each offset at which it is tried, so calls shows whether the
    // matcher reached it.
    const Patt spy = H::Terminal(
        [&calls](std::u16string_view, int offset)
        {
            calls.push_back(offset);
            return -1;
        });
    struct Case
    {
        const char* name;
        Patt pattern;
        std::vector<int> calls;
    };
    // The expected list is {0} where what precedes spy can succeed without consuming at 'b', or
    // where spy is the next alternative. It is empty where something before it fails. In the
    // repetition case the loop succeeds with zero rounds, so the choice is settled and its second
    // alternative is not tried.
    const std::vector<Case> cases = {
        {"after empty", H::P(u"") & spy, {0}},
        {"after an optional", (H::P(u"x") * 0) & spy, {0}},
        {"after a range from 0", H::P(u"x").RepeatInRange(0, 2) & spy, {0}},
        {"after a not", (!H::P(u"x")) & spy, {0}},
        {"after an and", ~H::P(u"x") & spy, {}},
        {"after an empty choice", (H::P(u"x") | u"") & spy, {0}},
        {"repeated after an optional", (H::P(u"x") * 0) & (spy * 0), {0}},
        {"behind a failed consumer in a repetition", ((H::P(u"x") & spy) * 0) | spy, {}},
        {"in a choice", (H::P(u"x") & H::P(u"")) | spy, {0}},
        {"behind a consumer", H::P(u"x") & spy, {}},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        // The added 'z' makes the whole pattern fail on "b" even where the case itself matches the
        // empty text. A matcher that looked at the outcome alone could then skip the call to spy.
        EXPECT_FALSE((c.pattern & u"z").Match(u"b")) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(MatchState, DepthLimitHoldsForAnAlternativeThatCannotMatch)
{
    // 'b' 'c' cannot match at "a", but trying it takes a second frame.
    const Patt p = (H::P(u"b") & u"c") & u"d";
    // One frame leaves no room for the inner sequence. The limit must be reported even though the
    // first unit already rules out a match; with two frames the result is a plain no match.
    EXPECT_THROW(p.Match(u"a", {}, 1), PatternException);
    EXPECT_FALSE(p.Match(u"a", {}, 2));
    // Likewise as the first operand of a choice: the choice's frame and its
    // first operand's are both counted.
    const Patt choice = (H::P(u"b") & u"c") | H::P(u"a");
    EXPECT_THROW(choice.Match(u"a", {}, 1), PatternException);
    EXPECT_TRUE(choice.Match(u"a", {}, 2));
}

TEST(MatchState, DeepRightRecursionFitsTheDefaultLimit)
{
    PattProxy s = H::Proxy();
    // After the last 'a' the recursion finds no unit left and fails, so the last 'a' is matched by
    // the second alternative, and the end is still the full length.
    s.To((H::P(u"a") & s) | u"a");
    const std::u16string subject(1000000, u'a');
    auto result = Patt(s).Match(subject);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->EndPosition(), 1000000);
    // A limit one below the number of 'a's must throw, which shows that the match above really
    // needed a frame per step and that the default limit allows a million.
    EXPECT_THROW(Patt(s).Match(subject, {}, 999999), PatternException);
}

TEST(MatchState, JudgerVetoFailsTheMasterAndDropsItsCaptures)
{
    Recorder r;
    std::string seen;
    const Patt veto = H::MatchTimeMaster((H::P(u"ab") / r.Named("in")),
                                         [&](ICaptorState& s)
                                         {
                                             seen = std::to_string(s.Capture().Begin()) + "-" +
                                                    std::to_string(s.Capture().End());
                                             return false;
                                         });
    int end = 0;
    // "ab" matches and is captured as 0-2 before the judger refuses, so the alternative has to
    // start at 0 again with that capture gone.
    EXPECT_EQ(Evaluate(veto | (H::P(u"a") / r.Named("alt")), u"ab", r, &end), (Events{"alt:0-1", "/alt"}));
    EXPECT_EQ(end, 1);
    EXPECT_TRUE(seen.empty() || seen == "0-0"); // no match-time item was evaluated
    EXPECT_FALSE(veto.Match(u"ab"));
}

TEST(MatchState, MatchTimeCapturesAreEvaluatedWhenTheirMasterSucceeds)
{
    std::vector<std::string> order;
    // Makes captors that log their range and, after "@", the value returned by the enclosing
    // captor, which reaches them as the environment. There is no second callback, so just the
    // opening order is logged.
    auto named = [&](const std::string& name)
    {
        return std::make_shared<SimpleCaptor>(
            [&order, name](ICaptorState& s)
            {
                order.push_back(
                    name + ":" + std::to_string(s.Capture().Begin()) + "-" +
                    std::to_string(s.Capture().End()) +
                    (s.Environment().has_value() ? "@" + std::any_cast<std::string>(s.Environment()) : ""));
                return std::any(name);
            },
            nullptr);
    };
    std::string judged;
    const Patt master = H::MatchTimeMaster(
        (H::P(u"a") % named("m1")) & (H::P(u"bc") % named("m2")), named("master"),
        std::make_shared<SimpleMatchTimeJudger>(
            [&](ICaptorState& s)
            {
                judged = std::to_string(s.Capture().Begin()) + "-" + std::to_string(s.Capture().End());
                return true;
            }));
    auto result = (H::P(u"x") & master).Match(u"xabc");
    ASSERT_TRUE(result);
    // 'x' takes unit 0, so the master starts at 1. Its captor runs before those inside it, and its
    // returned name is what m1 and m2 show after "@".
    EXPECT_EQ(order, (std::vector<std::string>{"master:1-4", "m1:1-2@master", "m2:2-4@master"}));
    EXPECT_EQ(judged, "1-4");
    // Match-time items under a predicate inside the master are not recorded.
    order.clear();
    ASSERT_TRUE(H::MatchTimeMaster(~(H::P(u"a") % named("p")) & (H::P(u"a") % named("q"))).Match(u"a"));
    EXPECT_EQ(order, (std::vector<std::string>{"q:0-1"}));
    // Outside any master they are never evaluated.
    order.clear();
    // The match itself succeeds; the match-time item is simply left without a call because no
    // master encloses it.
    ASSERT_TRUE((H::P(u"a") % named("lone")).Match(u"a"));
    EXPECT_TRUE(order.empty());
}

TEST(MatchState, DynamicPatternsAreBoundByMatchTimeCaptors)
{
    // The same object serves as the key of the binding and as the place where the bound pattern is
    // matched, so both uses must share it.
    const Patt dynamic = H::Dynamic();
    // The digit chosen decides what must follow.
    const Patt bind = H::MatchTimeMaster(H::R(u'0', u'9') %
                                         [&](ICaptorState& s)
                                         {
                                             const int n = s.Capture().At(0) - u'0';
                                             // Runs when the master succeeds, which is before the
                                             // sequence reaches dynamic. The digit '3' gives n = 3
                                             // and binds a pattern for any three units.
                                             s.SetMatchTimeDynamicPattern(dynamic, Peg::Any(n));
                                             return std::any();
                                         });
    const Patt p = bind & dynamic & u"!";
    auto ok = p.Match(u"3abc!");
    ASSERT_TRUE(ok);
    // The digit takes 1 unit, the bound pattern 3 and '!' 1, which makes 5.
    EXPECT_EQ(ok->EndPosition(), 5);
    // Any three units now include the '!', so nothing is left for the literal '!' and the match
    // fails.
    EXPECT_FALSE(p.Match(u"3ab!"));
    try
    {
        (dynamic & u"x").Match(u"x");
        // Reached just when Match returns normally. No captor has bound the dynamic pattern here,
        // so it must throw instead.
        FAIL() << "no exception";
    }
    catch (const PatternException& e)
    {
        EXPECT_STREQ(e.what(), "fail to get real value of dynamic pattern");
    }
}

TEST(MatchState, DynamicPatternBindingArgumentsAreChecked)
{
    struct Case
    {
        std::function<void(ICaptorState&)> call;
        const char* message;
    };
    const Patt dynamic = H::Dynamic();
    // Two bad values for each parameter: null, and the wrong kind of pattern. The second pair
    // passes a valid first argument so that the check of the second one is reached.
    const Case cases[] = {
        {[](ICaptorState& s) { s.SetMatchTimeDynamicPattern(nullptr, Peg::Empty()); },
         "bad param #1 (must not be null)"},
        {[](ICaptorState& s) { s.SetMatchTimeDynamicPattern(Peg::Empty(), Peg::Empty()); },
         "bad param #1 (must be dynamic pattern)"},
        {[&](ICaptorState& s) { s.SetMatchTimeDynamicPattern(dynamic, nullptr); },
         "bad param #2 (must not be null)"},
        {[&](ICaptorState& s) { s.SetMatchTimeDynamicPattern(dynamic, Peg::Dynamic()); },
         "bad param #2 (must not be dynamic pattern)"},
    };
    for (const Case& c : cases)
    {
        // The call is made from a match-time captor, because an ordinary one is refused with
        // another message before its arguments matter.
        const Patt p = H::MatchTimeMaster(H::P(u"a") %
                                          [&](ICaptorState& s)
                                          {
                                              c.call(s);
                                              return std::any();
                                          });
        try
        {
            p.Match(u"a");
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.message << ": no exception";
        }
        catch (const PatternException& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(MatchState, AfterTheMatchOnlyMatchTimeCaptorsMayUseTheMatcher)
{
    std::vector<std::string> messages;
    // Catches each exception by itself, so a refused first call does not keep the second from
    // being tried.
    auto tryCall = [&](const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const PatternException& e)
        {
            messages.push_back(e.what());
        }
    };
    // An ordinary capture, whose callback first runs in ProcessCapture, when the match is already
    // over.
    const Patt p = H::P(u"a").Capture(
        [&](ICaptorState& s)
        {
            tryCall([&] { s.StackDepth(); });
            tryCall([&] { s.SetMatchTimeDynamicPattern(Peg::Dynamic(), Peg::Empty()); });
            return std::any();
        });
    auto result = p.Match(u"a");
    ASSERT_TRUE(result);
    result->ProcessCapture({});
    // Both calls give the same text; for the second this also means the usage check comes before
    // the parameter checks.
    EXPECT_EQ(messages, (std::vector<std::string>(2, "only match time captor can call this method")));
}

TEST(MatchState, ProcessCaptureRunsEveryCaptorEachTime)
{
    std::vector<std::string> calls;
    auto captor = [&](const char* name)
    {
        return std::make_shared<SimpleCaptor>(
            [&calls, name](ICaptorState& s)
            {
                // The argument of ProcessCapture arrives here as a std::any. It must hold exactly
                // std::string, or any_cast throws.
                calls.push_back(std::string(name) + "=" + std::any_cast<std::string>(s.ProcessParam()));
                return s.Environment();
            },
            nullptr);
    };
    auto result = ((H::P(u"a") / captor("a")) & (H::P(u"b") / captor("b"))).Match(u"ab");
    ASSERT_TRUE(result);
    // Evaluating does not use up the result: the second call visits the same captures in the same
    // order with its own parameter.
    result->ProcessCapture(std::string("one"));
    result->ProcessCapture(std::string("two"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a=one", "b=one", "a=two", "b=two"}));
}

TEST(MatchState, ResultTextForm)
{
    auto result = H::P(7).Match(u"1234567890");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ToString(), "MatchResult {EndPosition = 7}");
    EXPECT_EQ(result->EndPosition(), 7);
}

TEST(MatchState, CaptorExceptionsPassThrough)
{
    const Patt p = H::P(u"a") / [](ICaptorState&) -> std::any { throw std::logic_error("from captor"); };
    auto result = p.Match(u"a");
    ASSERT_TRUE(result);
    // The captor runs in ProcessCapture, so Match above succeeds and the exception appears here.
    EXPECT_THROW(result->ProcessCapture({}), std::logic_error);
    const Patt judge =
        H::MatchTimeMaster(H::P(u"a"), [](ICaptorState&) -> bool { throw std::logic_error("j"); });
    // A judger runs during the match, so its exception leaves through Match itself.
    EXPECT_THROW(judge.Match(u"a"), std::logic_error);
}

// A captor whose destruction is seen by the test.
struct WatchedCaptor final : ICaptor
{
    // Keeps a reference to the flag, which must therefore outlive the captor.
    explicit WatchedCaptor(bool& destroyed) : m_destroyed(destroyed) {}
    ~WatchedCaptor() override { m_destroyed = true; }
    std::any PreProcess(ICaptorState& s) override { return s.Environment(); }
    void PostProcess(ICaptorState&, const std::any&) override {}
    bool& m_destroyed;
};

TEST(MatchState, RecursiveGrammarIsFreedWithItsLastReference)
{
    // Declared outside the block so that the flag still exists when the last reference to the
    // grammar goes at the closing brace.
    bool destroyed = false;
    {
        Patt root;
        {
            PattProxy s = H::Proxy();
            // The target contains s and s leads back to the target. If both ends owned each other,
            // the captor would never be destroyed.
            s.To((H::P(u"x") / std::make_shared<WatchedCaptor>(destroyed)) | (H::P(1) & s));
            root = s.To();
        }
        // Only the target is held: the proxy inside it stays valid.
        auto result = root.Match(u"aax");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->EndPosition(), 3);
        // Drops the test's own hold on the grammar, so from here on the result alone keeps it
        // alive.
        root = Patt();
        EXPECT_FALSE(destroyed); // the result still refers to the grammar
        result->ProcessCapture({});
    }
    EXPECT_TRUE(destroyed);
}

// A judger that runs a match of its own, deep inside the outer one, on the
// same thread: each match has stacks of its own, and the next outer match
// starts clean.
TEST(MatchState, MatchInsideAJudgerKeepsTheOuterMatchsStacks)
{
    PattProxy inner = H::Proxy();
    inner.To((H::P(u"b") & inner) | u"c");
    int depthSeen = 0;
    const Patt judged = H::MatchTimeMaster(H::P(u"a"),
                                           [&](ICaptorState& s)
                                           {
                                               // Read before the inner match starts, so it is the
                                               // depth of the outer match.
                                               depthSeen = s.StackDepth();
                                               const std::u16string deep = std::u16string(5000, u'b') + u"c";
                                               auto result = Patt(inner).Match(deep);
                                               // The inner pattern takes 5000 'b's and one 'c'. Its
                                               // recursion is in the first operand, so its stack
                                               // grows far beyond the outer one while that one is
                                               // in use.
                                               return result && result->EndPosition() == 5001;
                                           });
    PattProxy outer = H::Proxy();
    outer.To((H::P(u"(") & outer & u")") | judged);
    // The second round follows a match that failed with a parenthesis open, so frames left over
    // from it would show here.
    for (int round = 0; round < 2; ++round)
    {
        auto result = Patt(outer).Match(u"(((a)))");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->EndPosition(), 7);
        // Three open parentheses and the judged master make at least four frames.
        EXPECT_GE(depthSeen, 4);
        EXPECT_FALSE(Patt(outer).Match(u"((a)"));
    }
}

TEST(MatchState, OneGrammarMatchedFromFourThreads)
{
    PattProxy s = H::Proxy();
    const Patt word = H::R(u'a', u'z') * 1;
    s.To(((word /
           [](ICaptorState& st)
           {
               // The captor is shared by all threads and has no state of its own; the parameter
               // points to the vector of the thread that evaluates.
               auto* out = std::any_cast<std::vector<std::u16string>*>(st.ProcessParam());
               out->push_back(st.Capture().Value());
               return st.ProcessParam();
           }) &
          ((H::P(u" ") & s) | H::P())));
    const Patt grammar = s;
    std::u16string subject;
    // Yields "w w w" and so on: 2000 words with a space between them, 3999 units in all.
    for (int i = 0; i < 2000; ++i)
        subject += i == 0 ? u"w" : u" w";
    // Sized before any thread starts and not resized later. Each thread writes just its own
    // element, so no lock is needed.
    std::vector<std::size_t> counts(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20; ++round)
                {
                    auto result = grammar.Match(subject);
                    // Leaving early makes this thread's count too small, so the comparison at the
                    // end reports the failure from the main thread.
                    if (!result || result->EndPosition() != static_cast<int>(subject.size()))
                        return;
                    std::vector<std::u16string> words;
                    result->ProcessCapture(&words);
                    counts[static_cast<std::size_t>(t)] += words.size();
                }
            });
    // All threads must end before counts is read and before the locals they refer to are
    // destroyed.
    for (auto& th : threads)
        th.join();
    // Each of the four threads must collect 20 rounds of 2000 words, 40000 in all.
    EXPECT_EQ(counts, std::vector<std::size_t>(4, 20 * 2000));
}

} // namespace
