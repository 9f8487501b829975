// Random patterns over a small alphabet, each built with the pattern library
// and translated to LPeg, must give the same end (or both no match) on
// random subjects; the replacement grammar must give lpeg.Cs's text.
#include "peg/HlPeg.h"
#include "peg/ReplaceCaptor.h"
#include "support/LpegState.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

using namespace peg;
using H = HlPeg;

// Builds each random pattern twice in step, as a Patt and as Lua source, and compares the ends
// that the two engines report on the same subject. Generator recurses on a depth budget and draws
// everything from one seeded engine, so adding or removing a draw changes all later patterns and
// subjects. The nullable flag travels up with the pair, because loop bodies must consume text. The
// Lua side holds compiled patterns and subjects by reference number, released after use. A second
// test compares substituted text for fixed grammars.
struct Generated
{
    Patt pattern;
    std::string lua;
    // Whether the pattern may match without consuming. A needless true merely adds a P(1) in Body,
    // but a wrong false would give LPeg a loop it refuses.
    bool nullable;
};

class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    Generated Make(int depth)
    {
        // At depth 0 just the five leaf kinds remain, which ends the recursion. Kind 14 has no
        // label and reaches the default case.
        const int kind = depth <= 0 ? Pick(0, 4) : Pick(0, 14);
        switch (kind)
        {
        case 0:
        {
            const std::string s = Text(Pick(1, 3));
            return {H::P(Wide(s)), "P'" + s + "'", false};
        }
        case 1:
        {
            const int n = Pick(0, 2);
            return {H::P(n), "P(" + std::to_string(n) + ")", n == 0};
        }
        case 2:
        {
            const char lo = static_cast<char>('a' + Pick(0, 2));
            const char hi = static_cast<char>('a' + Pick(0, 2));
            // The bounds are drawn independently, so lo may exceed hi, as in R'ca', and both sides
            // must agree on that empty range too.
            return {H::R(static_cast<char16_t>(lo), static_cast<char16_t>(hi)),
                    std::string("R'") + lo + hi + "'", false};
        }
        case 3:
        {
            const std::string s = Text(Pick(1, 2));
            return {H::S(Wide(s)), "S'" + s + "'", false};
        }
        case 4:
            return {H::P(), "P(true)", true};
        case 5:
        case 6:
        {
            // Separate declarators are evaluated left to right, which fixes the order of the
            // draws; two arguments of one call would not.
            Generated a = Make(depth - 1), b = Make(depth - 1);
            return {a.pattern & b.pattern, "(" + a.lua + " * " + b.lua + ")", a.nullable && b.nullable};
        }
        case 7:
        case 8:
        {
            Generated a = Make(depth - 1), b = Make(depth - 1);
            return {a.pattern | b.pattern, "(" + a.lua + " + " + b.lua + ")", a.nullable || b.nullable};
        }
        case 9:
        {
            Generated a = Body(depth - 1);
            const int n = Pick(0, 2);
            return {a.pattern * n, "(" + a.lua + ")^" + std::to_string(n), n == 0};
        }
        case 10:
        {
            Generated a = Body(depth - 1);
            const int min = Pick(0, 2), max = min + Pick(0, 2);
            // The range is spelled out as min copies, up to max - min more, and a not-predicate
            // that forbids a further one. For min 1 and max 3 this gives (P(true) * a * (a)^-2 *
            // -(a)).
            std::string lua = "(P(true)";
            for (int i = 0; i < min; ++i)
                lua += " * " + a.lua;
            // With equal bounds the factor must be left out: ^-0 equals ^0, which LPeg reads as
            // zero or more.
            if (max > min)
                lua += " * (" + a.lua + ")^-" + std::to_string(max - min);
            lua += " * -(" + a.lua + "))";
            return {a.pattern.RepeatInRange(min, max), lua, min == 0};
        }
        case 11:
        {
            Generated a = Make(depth - 1);
            const int n = Pick(1, 3);
            std::string lua = "(" + a.lua;
            for (int i = 1; i < n; ++i)
                lua += " * " + a.lua;
            return {a.pattern.Repeat(n), lua + ")", a.nullable};
        }
        case 12:
        {
            // Predicates consume nothing, so the result is nullable whatever the operand is.
            Generated a = Make(depth - 1);
            return Pick(0, 1) == 0 ? Generated{~a.pattern, "#(" + a.lua + ")", true}
                                   : Generated{!a.pattern, "-(" + a.lua + ")", true};
        }
        case 13:
        {
            // The Lua text guards e with -(c), so when c matches and t then fails, e is not tried.
            Generated c = Make(depth - 1), t = Make(depth - 1), e = Make(depth - 1);
            return {H::If(c.pattern).Then(t.pattern).Else(e.pattern),
                    "(" + c.lua + " * " + t.lua + " + -(" + c.lua + ") * " + e.lua + ")",
                    (c.nullable && t.nullable) || e.nullable};
        }
        default:
        {
            // A right-recursive rule: S = a S | b.
            Generated a = Body(depth - 1), b = Make(depth - 1);
            // The proxy must exist before its target, which refers to it. Body makes each round
            // consume, since LPeg rejects left recursion. V(1) binds to the innermost P{...}, so
            // nested grammars do not clash.
            PattProxy s = H::Proxy();
            s.To((a.pattern & s) | b.pattern);
            return {s, "P{" + a.lua + " * V(1) + " + b.lua + "}", b.nullable};
        }
        }
    }

    std::string Text(int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += static_cast<char>('a' + Pick(0, 2));
        return s;
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // One char becomes one char16_t, which suits the ASCII letters used and keeps positions equal
    // on both sides.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

private:
    // A loop body that cannot match the empty text (LPeg refuses others).
    Generated Body(int depth)
    {
        Generated a = Make(depth);
        if (!a.nullable)
            return a;
        // P(true), for example, becomes (P(true) * P(1)), which takes exactly one character. Both
        // forms must get the same addition.
        return {a.pattern & H::P(1), "(" + a.lua + " * P(1))", false};
    }

    std::mt19937 m_rng;
};

class LpegDifferential : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without LPeg.
    void SetUp() override { ASSERT_TRUE(m_lpeg.Loaded()) << m_lpeg.Error(); }
    LpegState m_lpeg;
};

TEST_F(LpegDifferential, RandomPatternsEndWhereLpegEnds)
{
    Generator gen(20261228);
    int compared = 0, matched = 0;
    for (int i = 0; i < 1500; ++i)
    {
        const Generated g = gen.Make(gen.Pick(1, 5));
        const int ref = m_lpeg.Compile(g.lua);
        for (int j = 0; j < 12; ++j)
        {
            const std::string subject = gen.Text(gen.Pick(0, 10));
            const int subjectRef = m_lpeg.String(subject);
            const int expected = m_lpeg.MatchEnd(ref, subjectRef);
            m_lpeg.Release(subjectRef);
            const std::u16string wide = Generator::Wide(subject);
            auto result = g.pattern.Match(wide);
            // No match is mapped to -1 to compare with MatchEnd, for which a result below 0 counts
            // as no match.
            const int actual = result ? result->EndPosition() : -1;
            ASSERT_EQ(actual, expected) << g.lua << " on '" << subject << "'";
            ++compared;
            matched += expected >= 0;
        }
        m_lpeg.Release(ref);
    }
    // Both outcomes are well represented.
    EXPECT_GT(matched, compared / 5);
    // With all 1500 * 12 = 18000 comparisons made, the matches must number more than 3600 and
    // fewer than 14400.
    EXPECT_LT(matched, compared * 4 / 5);
}

TEST_F(LpegDifferential, ReplacementGivesTheTextOfCs)
{
    using RC = ReplaceCaptor;
    struct Case
    {
        Patt pattern;
        const char* lua;
    };
    // The last alternative, 1, takes a unit that no replacement matched, so the loop reaches the
    // end of any subject.
    const Case cases[] = {
        {(((H::P(u"a") / RC::Replace(u"b")) | 1) * 0 / RC::RemainByDefault()) / RC::Root(),
         "Cs((P'a' / 'b' + 1)^0)"},
        {(((H::P(u"x") / RC::Remove()) | 1) * 0 / RC::RemainByDefault()) / RC::Root(),
         "Cs((P'x' / '' + 1)^0)"},
        {(((H::P(u"ab") / RC::Replace(u"<>")) | (H::S(u"c") / RC::Replace(u"")) | 1) * 0 /
          RC::RemainByDefault()) /
             RC::Root(),
         "Cs((P'ab' / '<>' + S'c' / '' + 1)^0)"},
    };
    Generator gen(7);
    for (const Case& c : cases)
    {
        const int ref = m_lpeg.Compile(c.lua);
        for (int j = 0; j < 200; ++j)
        {
            std::string subject = gen.Text(gen.Pick(0, 16));
            // Text draws just a to c, so about a quarter of the b's become x to give the second
            // grammar something to remove.
            for (char& ch : subject)
                if (ch == 'b' && gen.Pick(0, 3) == 0)
                    ch = 'x';
            const int subjectRef = m_lpeg.String(subject);
            const std::string expected = m_lpeg.MatchText(ref, subjectRef);
            m_lpeg.Release(subjectRef);
            const std::u16string wide = Generator::Wide(subject);
            auto result = c.pattern.Match(wide);
            ASSERT_TRUE(result) << c.lua;
            std::u16string out;
            result->ProcessCapture(RC::Sink(out));
            ASSERT_EQ(std::string(out.begin(), out.end()), expected) << c.lua << " on '" << subject << "'";
        }
        m_lpeg.Release(ref);
    }
}

} // namespace
