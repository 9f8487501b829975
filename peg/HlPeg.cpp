// HlPeg: the operators and the builders that wrap functions in captors.
#include "peg/HlPeg.h"

#include "peg/ParameterChecker.h"
#include "peg/SimpleCaptors.h"

#include <climits>

namespace peg
{

// Gives the builders of Peg an operator notation and lets plain functions stand where they expect
// captor or judger objects. Nothing is matched here: each call wraps its functions if needed and
// returns the pattern that Peg builds. Capture and the / operators go through Peg::Identity, while
// MatchTime and the % operators go through Peg::MatchTime.
Patt Patt::Capture(CaptorPreProcessFunc pre, CaptorPostProcessFunc post) const
{
    return Peg::Identity(m_value, std::make_shared<SimpleCaptor>(std::move(pre), std::move(post)));
}

Patt Patt::MatchTime(CaptorPreProcessFunc pre, CaptorPostProcessFunc post) const
{
    return Peg::MatchTime(m_value, std::make_shared<SimpleCaptor>(std::move(pre), std::move(post)));
}

// C++ precedence shapes the grammar: a | b & c / f groups as a | (b & (c / f)).
Patt operator&(const Patt& a, const Patt& b)
{
    return Peg::Sequence(a, b);
}

Patt operator|(const Patt& a, const Patt& b)
{
    return Peg::OrderedChoice(a, b);
}

// The sign of n picks the meaning: a * 2 is two or more, a * -2 is zero to two, and a * 0 is any
// number of repeats.
Patt operator*(const Patt& a, int n)
{
    if (n >= 0)
        return Peg::RepeatAtLeast(a, n);
    // INT_MIN has no positive counterpart in an int, so it goes to the checker before the negation
    // below.
    if (n == INT_MIN)
        ParameterChecker::CheckNotNegative(n, 2);
    return Peg::RepeatInRange(a, 0, -n);
}

Patt operator/(const Patt& a, std::shared_ptr<ICaptor> captor)
{
    return Peg::Identity(a, std::move(captor));
}

Patt operator/(const Patt& a, CaptorPreProcessFunc pre)
{
    return Peg::Identity(a, std::make_shared<SimpleCaptor>(std::move(pre), nullptr));
}

Patt operator%(const Patt& a, std::shared_ptr<ICaptor> captor)
{
    return Peg::MatchTime(a, std::move(captor));
}

Patt operator%(const Patt& a, CaptorPreProcessFunc pre)
{
    return Peg::MatchTime(a, std::make_shared<SimpleCaptor>(std::move(pre), nullptr));
}

Patt HlPeg::MatchTimeMaster(const Patt& inner, MatchTimeJudgerFunc judger)
{
    return Peg::MatchTimeMaster(inner, std::make_shared<SimpleMatchTimeJudger>(std::move(judger)));
}

Patt HlPeg::MatchTimeMaster(const Patt& inner, CaptorPreProcessFunc pre, MatchTimeJudgerFunc judger)
{
    return MatchTimeMaster(inner, std::move(pre), nullptr, std::move(judger));
}

Patt HlPeg::MatchTimeMaster(const Patt& inner, CaptorPreProcessFunc pre, CaptorPostProcessFunc post,
                            MatchTimeJudgerFunc judger)
{
    return Peg::MatchTimeMaster(inner, std::make_shared<SimpleCaptor>(std::move(pre), std::move(post)),
                                std::make_shared<SimpleMatchTimeJudger>(std::move(judger)));
}

} // namespace peg
