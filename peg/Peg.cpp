// Peg: the builders with their argument checks.
#include "peg/Peg.h"

#include "peg/MatchState.h"
#include "peg/ParameterChecker.h"

namespace peg
{

std::unique_ptr<IMatchResult> Peg::Match(const PatternPtr& rootPattern, std::u16string_view subject,
                                         const std::any& matchTimeProcessParam, int maxStackDepth)
{
    // Adds no checks of its own; arguments and results pass through unchanged.
    return Implement::Match(rootPattern, subject, matchTimeProcessParam, maxStackDepth);
}

PatternPtr Peg::Empty()
{
    // The instance is shared and not owned by any handle. Adopt takes a unique_ptr and with it
    // ownership, so it cannot be used for this object.
    return PatternPtr::Immortal(&Pattern_Empty::Instance());
}

PatternPtr Peg::Plain(std::u16string text)
{
    // A leaf refers to no other node, so Adopt gets no child list and there are no groups to join.
    return PatternPtr::Adopt(std::make_unique<Pattern_Plain>(std::move(text)));
}

PatternPtr Peg::Any(int characterCount)
{
    // The second argument of a check is the position of the checked parameter, used to report it.
    // A count of 0 is accepted.
    ParameterChecker::CheckNotNegative(characterCount, 1);
    return PatternPtr::Adopt(std::make_unique<Pattern_Any>(characterCount));
}

PatternPtr Peg::CharRange(char16_t min, char16_t max)
{
    return PatternPtr::Adopt(std::make_unique<Pattern_CharRange>(min, max));
}

PatternPtr Peg::CharSet(std::u16string charSet)
{
    return PatternPtr::Adopt(std::make_unique<Pattern_CharSet>(std::move(charSet)));
}

PatternPtr Peg::CustomTerminal(TerminalPatternMatchFunc func)
{
    // Has to precede the std::move below, after which func no longer has a dependable value.
    ParameterChecker::CheckNotNull(func, 1);
    return PatternPtr::Adopt(std::make_unique<Pattern_CustomTerminal>(std::move(func)));
}

PatternPtr Peg::Identity(const PatternPtr& inner, std::shared_ptr<ICaptor> captor)
{
    ParameterChecker::CheckNotNull(inner, 1);
    // The node keeps just a plain pointer to inner. Listing inner here as well puts both in one
    // group, which keeps inner alive after the caller drops its own handle. The other builders
    // with children rely on the same rule, so every child given to a constructor must also be
    // listed.
    return PatternPtr::Adopt(std::make_unique<Pattern_Identity>(inner.get(), std::move(captor)),
                             {inner.get()});
}

PatternPtr Peg::Repeat(const PatternPtr& inner, int count)
{
    ParameterChecker::CheckNotNull(inner, 1);
    // Tested before CheckGreaterThanZero, which would reject 0, so only negative counts fail
    // there. The null check comes first, so a null inner pattern is refused even for a count of 0.
    if (count == 0)
        return Empty();
    ParameterChecker::CheckGreaterThanZero(count, 2);
    return PatternPtr::Adopt(std::make_unique<Pattern_Repeat>(inner.get(), count), {inner.get()});
}

PatternPtr Peg::RepeatAtLeast(const PatternPtr& inner, int leastCount)
{
    ParameterChecker::CheckNotNull(inner, 1);
    ParameterChecker::CheckNotNegative(leastCount, 2);
    return PatternPtr::Adopt(std::make_unique<Pattern_RepeatAtLeast>(inner.get(), leastCount), {inner.get()});
}

PatternPtr Peg::RepeatInRange(const PatternPtr& inner, int minCount, int maxCount)
{
    ParameterChecker::CheckNotNull(inner, 1);
    ParameterChecker::CheckNotNegative(minCount, 2);
    // Together with the check above this gives 0 <= minCount <= maxCount: 2 and 2 pass, while 3
    // and 2 fail. The four arguments are the two values, each followed by its parameter position.
    ParameterChecker::CheckNotLessThan(maxCount, 3, minCount, 2);
    return PatternPtr::Adopt(std::make_unique<Pattern_RepeatInRange>(inner.get(), minCount, maxCount),
                             {inner.get()});
}

PatternPtr Peg::RepeatAtMost(const PatternPtr& inner, int mostCount)
{
    // The null check is left to RepeatInRange, and a negative mostCount fails there because it is
    // less than the minimum of 0.
    return RepeatInRange(inner, 0, mostCount);
}

PatternPtr Peg::Sequence(const PatternPtr& first, const PatternPtr& second)
{
    ParameterChecker::CheckNotNull(first, 1);
    ParameterChecker::CheckNotNull(second, 2);
    return PatternPtr::Adopt(std::make_unique<Pattern_Sequence>(first.get(), second.get()),
                             {first.get(), second.get()});
}

namespace
{

// Strips the handles down to the pointers that the nodes store, in the same order. The result
// keeps nothing alive, so it is usable only while the handles or a joined group hold the patterns.
std::vector<const Pattern*> Raw(const std::vector<PatternPtr>& patterns)
{
    std::vector<const Pattern*> raw;
    raw.reserve(patterns.size());
    for (const PatternPtr& p : patterns)
        raw.push_back(p.get());
    return raw;
}

// Shared by the two builders that take a list; Node must be constructible from a vector of plain
// pointers.
template <class Node> PatternPtr AdoptMulti(const std::vector<PatternPtr>* subPatterns)
{
    // Takes the pointer itself, so it has to run before subPatterns is dereferenced below.
    ParameterChecker::CheckArray(subPatterns, 1);
    PatternPtr node = PatternPtr::Adopt(std::make_unique<Node>(Raw(*subPatterns)));
    // The number of children is known only at run time, so their groups are joined one by one
    // instead of through a child list. Until the loop ends, the handles in the caller's vector
    // keep the children alive.
    for (const PatternPtr& p : *subPatterns)
        MergePatternGroups(node.get(), p.get());
    return node;
}

} // namespace

PatternPtr Peg::MultiSequence(const std::vector<PatternPtr>* subPatterns)
{
    return AdoptMulti<Pattern_MultiSequence>(subPatterns);
}

PatternPtr Peg::OrderedChoice(const PatternPtr& first, const PatternPtr& second)
{
    ParameterChecker::CheckNotNull(first, 1);
    ParameterChecker::CheckNotNull(second, 2);
    return PatternPtr::Adopt(std::make_unique<Pattern_OrderedChoice>(first.get(), second.get()),
                             {first.get(), second.get()});
}

PatternPtr Peg::MultiOrderedChoice(const std::vector<PatternPtr>* subPatterns)
{
    return AdoptMulti<Pattern_MultiOrderedChoice>(subPatterns);
}

PatternPtr Peg::Predict(const PatternPtr& inner)
{
    ParameterChecker::CheckNotNull(inner, 1);
    return PatternPtr::Adopt(std::make_unique<Pattern_Predict>(inner.get()), {inner.get()});
}

PatternPtr Peg::Not(const PatternPtr& inner)
{
    ParameterChecker::CheckNotNull(inner, 1);
    return PatternPtr::Adopt(std::make_unique<Pattern_Not>(inner.get()), {inner.get()});
}

PatternPtr Peg::Branch(const PatternPtr& control, const PatternPtr& then, const PatternPtr& otherwise)
{
    ParameterChecker::CheckNotNull(control, 1);
    ParameterChecker::CheckNotNull(then, 2);
    ParameterChecker::CheckNotNull(otherwise, 3);
    return PatternPtr::Adopt(std::make_unique<Pattern_Branch>(control.get(), then.get(), otherwise.get()),
                             {control.get(), then.get(), otherwise.get()});
}

ProxyPtr Peg::Proxy()
{
    // The target is still unset. A recursive rule is built by using From() inside the other
    // patterns and then passing the finished pattern to To().
    return ProxyPtr(PatternPtr::Adopt(std::make_unique<Pattern_Proxy>()));
}

PatternPtr Peg::MatchTimeMaster(const PatternPtr& inner, std::shared_ptr<IMatchTimeJudger> judger)
{
    // The null selects the overload with three parameters, which does the checking and building.
    return MatchTimeMaster(inner, nullptr, std::move(judger));
}

PatternPtr Peg::MatchTimeMaster(const PatternPtr& inner, std::shared_ptr<ICaptor> captor,
                                std::shared_ptr<IMatchTimeJudger> judger)
{
    // Only the inner pattern is required; a null captor or judger goes through to the node.
    ParameterChecker::CheckNotNull(inner, 1);
    return PatternPtr::Adopt(
        std::make_unique<Pattern_MatchTimeMaster>(inner.get(), std::move(captor), std::move(judger)),
        {inner.get()});
}

PatternPtr Peg::MatchTime(const PatternPtr& inner, std::shared_ptr<ICaptor> captor)
{
    ParameterChecker::CheckNotNull(inner, 1);
    return PatternPtr::Adopt(std::make_unique<Pattern_MatchTime>(inner.get(), std::move(captor)),
                             {inner.get()});
}

PatternPtr Peg::Dynamic()
{
    // Takes no arguments, so there is nothing to check and no child to list.
    return PatternPtr::Adopt(std::make_unique<Pattern_Dynamic>());
}

} // namespace peg
