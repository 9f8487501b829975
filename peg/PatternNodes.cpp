// The node kinds: terminal tests and the child protocol of each kind.
#include "peg/PatternNodes.h"

#include "peg/ParameterChecker.h"
#include "peg/PatternException.h"

namespace peg
{

namespace
{

// Gives each node kind its terminal test or its choice of the next child. For a non-terminal the
// matcher takes a first index from StartMatchChildren, fetches the node with GetChild and reports
// each result to MatchNextChild, until a negative index ends the node with isMatch. Progress lies
// wholly in the index handed back, so one node can serve nested and parallel matches. A child is
// flagged as tail only when its result becomes the node's own. Several constructors derive first
// sets and frame heights from their children, which must be complete by then.
[[noreturn]] void NotHere()
{
    throw PatternImplementException("should not call this function");
}

} // namespace

FirstSet SequenceFirst(const Pattern* const* children, std::size_t count)
{
    // Each next node counts while those before it may match empty.
    FirstSet set = FirstSet::Empty();
    // Stops after the first child that must consume, since nothing behind it can come first. For
    // an optional a, then b, then c, the set holds a and b and is not nullable.
    for (std::size_t i = 0; i < count && set.nullable; ++i)
    {
        set.AddUnits(children[i]->First());
        set.nullable = children[i]->First().nullable;
    }
    return set;
}

// Any alternative may start the match, so the units of all are joined, and one nullable
// alternative makes the whole choice nullable.
FirstSet ChoiceFirst(const Pattern* const* children, std::size_t count)
{
    FirstSet set = FirstSet::Nothing();
    for (std::size_t i = 0; i < count; ++i)
    {
        set.AddUnits(children[i]->First());
        set.nullable = set.nullable || children[i]->First().nullable;
    }
    return set;
}

int Pattern_TerminalBase::StartMatchChildren(bool&) const
{
    NotHere();
}

const Pattern* Pattern_TerminalBase::GetChild(int) const
{
    NotHere();
}

int Pattern_TerminalBase::MatchNextChild(int, bool, bool&, bool&) const
{
    NotHere();
}

int Pattern_SpecialNoneTerminalBase::MatchTerminal(std::u16string_view, int) const
{
    NotHere();
}

int Pattern_IdentityBase::StartMatchChildren(bool& isTailChild) const
{
    // The inner node is the only child and its result is passed on unchanged, so it can be the
    // tail.
    isTailChild = true;
    return 0;
}

int Pattern_IdentityBase::MatchNextChild(int, bool previousMatchResult, bool& isMatch, bool&) const
{
    isMatch = previousMatchResult;
    return -1;
}

Pattern_Empty& Pattern_Empty::Instance()
{
    static Pattern_Empty instance;
    return instance;
}

Pattern_Empty::Pattern_Empty()
{
    m_first = FirstSet::Empty();
    m_frameHeight = 0;
}

int Pattern_Empty::MatchTerminal(std::u16string_view, int offset) const
{
    return offset;
}

Pattern_CharSet::Pattern_CharSet(std::u16string charSet) : m_charSet(std::move(charSet))
{
    m_first = FirstSet::Nothing();
    // Reads the member, because the parameter has been moved from. A repeated character just sets
    // the same entry again.
    for (char16_t c : m_charSet)
    {
        m_members.set(c);
        m_first.Add(c);
    }
    m_inline = InlineKind::CharSet;
    m_frameHeight = 0;
}

int Pattern_CustomTerminal::MatchTerminal(std::u16string_view subject, int offset) const
{
    const int end = m_isMatchFunc(subject, offset);
    // Any negative return means no match and becomes -1. Otherwise the end must lie between offset
    // and the subject's size, both included: an end equal to offset is an empty match.
    if (end < 0)
        return -1;
    if (end < offset)
        throw PatternException("reading cursor must not move backward");
    if (static_cast<std::size_t>(end) > subject.size())
        throw PatternException("reading cursor must not move beyond the end of the subject");
    return end;
}

Pattern_Identity::Pattern_Identity(const Pattern* inner, std::shared_ptr<ICaptor> captor)
    : Pattern_IdentityBase(PatternStyle::Normal, inner)
{
    m_captor = std::move(captor);
    // Lets an ordinary capture be settled together with its inner node, provided that one is
    // settleable and the nesting limit is not reached.
    SettleOver({inner});
    m_first = inner->First();
    StackOver({inner});
}

Pattern_Predict::Pattern_Predict(const Pattern* inner) : Pattern_IdentityBase(PatternStyle::Rewind, inner)
{
    // Never consumes; trying it tries the inner node.
    m_first = inner->First();
    // Without this, SequenceFirst would stop here and leave out the units of the node that follows
    // the lookahead.
    m_first.nullable = true;
    StackOver({inner});
}

Pattern_Not::Pattern_Not(const Pattern* inner)
    : Pattern_SpecialNoneTerminalBase(PatternStyle::Rewind), m_innerPattern(inner)
{
    m_first = inner->First();
    // Success consumes nothing, so the node is nullable whatever the inner node is.
    m_first.nullable = true;
    StackOver({inner});
}

Pattern_MatchTimeMaster::Pattern_MatchTimeMaster(const Pattern* inner, std::shared_ptr<ICaptor> captor,
                                                 std::shared_ptr<IMatchTimeJudger> judger)
    : Pattern_IdentityBase(PatternStyle::MatchTimeMaster, inner)
{
    m_captor = std::move(captor);
    m_matchTimeJudger = std::move(judger);
}

Pattern_MatchTime::Pattern_MatchTime(const Pattern* inner, std::shared_ptr<ICaptor> captor)
    : Pattern_IdentityBase(PatternStyle::MatchTime, inner)
{
    m_captor = std::move(captor);
}

int Pattern_Not::StartMatchChildren(bool& isTailChild) const
{
    // Not a tail: the inner result has to come back here to be inverted.
    isTailChild = false;
    return 0;
}

const Pattern* Pattern_Not::GetChild(int) const
{
    return m_innerPattern;
}

int Pattern_Not::MatchNextChild(int, bool previousMatchResult, bool& isMatch, bool&) const
{
    isMatch = !previousMatchResult;
    return -1;
}

namespace
{

// A Dynamic node has no children of its own to offer, so a call of its child protocol is a broken
// internal invariant, not an error of use.
[[noreturn]] void NotOnDynamic()
{
    throw PatternImplementException("should not call this method on Dynamic style pattern");
}

} // namespace

int Pattern_Dynamic::StartMatchChildren(bool&) const
{
    NotOnDynamic();
}

const Pattern* Pattern_Dynamic::GetChild(int) const
{
    NotOnDynamic();
}

int Pattern_Dynamic::MatchNextChild(int, bool, bool&, bool&) const
{
    NotOnDynamic();
}

int Pattern_Sequence::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = false;
    return 0;
}

int Pattern_Sequence::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                     bool& isTailChild) const
{
    // Only a success of child 0 leads on to child 1. A failure of child 0, or either result of
    // child 1, is the result of the sequence.
    if (previousChild == 0 && previousMatchResult)
    {
        isTailChild = true;
        return 1;
    }
    isMatch = previousMatchResult;
    return -1;
}

Pattern_MultiSequence::Pattern_MultiSequence(std::vector<const Pattern*> subPatterns)
    : m_subPatterns(std::move(subPatterns))
{
    m_first = SequenceFirst(m_subPatterns.data(), m_subPatterns.size());
    StackOver(m_subPatterns.data(), m_subPatterns.size());
}

int Pattern_MultiSequence::StartMatchChildren(bool& isTailChild) const
{
    // A single child is first and last at once. The list must hold at least one node, since child
    // 0 is requested without a test.
    isTailChild = m_subPatterns.size() == 1;
    return 0;
}

const Pattern* Pattern_MultiSequence::GetChild(int index) const
{
    return m_subPatterns[static_cast<std::size_t>(index)];
}

int Pattern_MultiSequence::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                          bool& isTailChild) const
{
    const int next = previousChild + 1;
    if (previousMatchResult && next < static_cast<int>(m_subPatterns.size()))
    {
        // With three children, success of child 0 gives next = 1, not a tail (2 is not 3); success
        // of child 1 gives next = 2, the tail. The first failure ends the sequence.
        isTailChild = next + 1 == static_cast<int>(m_subPatterns.size());
        return next;
    }
    isMatch = previousMatchResult;
    return -1;
}

int Pattern_OrderedChoice::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = false;
    return 0;
}

int Pattern_OrderedChoice::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                          bool& isTailChild) const
{
    // The mirror of the sequence: child 1 is tried only after child 0 fails, so an earlier
    // alternative wins even if the later one would match more.
    if (previousChild == 0 && !previousMatchResult)
    {
        isTailChild = true;
        return 1;
    }
    isMatch = previousMatchResult;
    return -1;
}

Pattern_MultiOrderedChoice::Pattern_MultiOrderedChoice(std::vector<const Pattern*> subPatterns)
    : m_subPatterns(std::move(subPatterns))
{
    m_first = ChoiceFirst(m_subPatterns.data(), m_subPatterns.size());
    StackOver(m_subPatterns.data(), m_subPatterns.size());
}

int Pattern_MultiOrderedChoice::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = m_subPatterns.size() == 1;
    return 0;
}

const Pattern* Pattern_MultiOrderedChoice::GetChild(int index) const
{
    return m_subPatterns[static_cast<std::size_t>(index)];
}

int Pattern_MultiOrderedChoice::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                               bool& isTailChild) const
{
    const int next = previousChild + 1;
    // Goes on after a failure and stops at the first success. When the last alternative fails too,
    // next equals the size and the failure is the result.
    if (!previousMatchResult && next < static_cast<int>(m_subPatterns.size()))
    {
        isTailChild = next + 1 == static_cast<int>(m_subPatterns.size());
        return next;
    }
    isMatch = previousMatchResult;
    return -1;
}

int Pattern_Repeat::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = false;
    return 0;
}

const Pattern* Pattern_Repeat::GetChild(int) const
{
    return m_innerPattern;
}

int Pattern_Repeat::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                   bool& isTailChild) const
{
    // The index is the round number; GetChild returns the same inner node for each. With m_count
    // 3, rounds 0 and 1 lead on, and success in round 2 ends with a match. A failed round fails
    // the whole.
    if (previousMatchResult && previousChild + 1 < m_count)
    {
        isTailChild = false;
        return previousChild + 1;
    }
    isMatch = previousMatchResult;
    return -1;
}

int Pattern_RepeatAtLeast::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = false;
    return 0;
}

int Pattern_RepeatAtLeast::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                          bool& isTailChild) const
{
    if (previousMatchResult)
    {
        isTailChild = false;
        return previousChild + 1;
    }
    // Arriving here at index n means n rounds succeeded before this one failed. With m_leastCount
    // 2, failing at index 2 is a match and failing at index 1 is not.
    isMatch = previousChild >= m_leastCount;
    return -1;
}

int Pattern_RepeatInRange::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = false;
    return 0;
}

const Pattern* Pattern_RepeatInRange::GetChild(int) const
{
    return m_innerPattern;
}

int Pattern_RepeatInRange::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                          bool& isTailChild) const
{
    if (!previousMatchResult)
    {
        isMatch = previousChild >= m_minCount;
        return -1;
    }
    // previousChild + 1 successes so far; the attempt after max must fail.
    if (previousChild >= m_maxCount)
    {
        isMatch = false;
        return -1;
    }
    isTailChild = false;
    return previousChild + 1;
}

int Pattern_Branch::StartMatchChildren(bool& isTailChild) const
{
    isTailChild = false;
    return 0;
}

const Pattern* Pattern_Branch::GetChild(int index) const
{
    return index == 0 ? m_controlPattern : index == 1 ? m_matchPattern : m_elsePattern;
}

int Pattern_Branch::MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                                   bool& isTailChild) const
{
    if (previousChild == 0)
    {
        // The control result only selects the branch and is not part of the node's result. The
        // chosen branch decides alone, hence the tail.
        isTailChild = true;
        return previousMatchResult ? 1 : 2;
    }
    isMatch = previousMatchResult;
    return -1;
}

int Pattern_Proxy::StartMatchChildren(bool& isTailChild) const
{
    // A proxy may be built into a grammar before its target exists, so the test is made when a
    // match reaches it.
    if (m_innerPattern == nullptr)
        throw PatternException("can not use before set value");
    isTailChild = true;
    return 0;
}

int Pattern_Proxy::MatchNextChild(int, bool previousMatchResult, bool& isMatch, bool&) const
{
    isMatch = previousMatchResult;
    return -1;
}

PatternPtr Pattern_Proxy::To() const
{
    // Gives an empty handle while no target is set.
    return PatternPtr::Share(const_cast<Pattern*>(m_innerPattern));
}

void Pattern_Proxy::To(const PatternPtr& target)
{
    ParameterChecker::CheckNotNull(target, 1);
    // The target is stored below as a plain pointer; sharing one group is what keeps it alive as
    // long as the proxy.
    MergePatternGroups(this, target.get());
    if (m_innerPattern != nullptr && m_innerPattern->Inline() == InlineKind::OrderedChoice)
    {
        auto* old = static_cast<Pattern_OrderedChoice*>(const_cast<Pattern*>(m_innerPattern));
        // Retargeting undoes the mark left on the former choice, but only if it names this proxy;
        // a mark made by another proxy on the same choice stays.
        if (old->m_searchProxy == this)
            old->m_searchProxy = nullptr;
    }
    m_innerPattern = target.get();
    // Set only now, so that an unset proxy still goes through StartMatchChildren and its
    // exception.
    m_inline = InlineKind::Proxy;
    if (target->Inline() != InlineKind::OrderedChoice)
        return;
    auto* choice = static_cast<Pattern_OrderedChoice*>(target.get());
    const Pattern* rest = choice->m_operands[1];
    // Looks for a search loop: this proxy stands for a terminal, or else one arbitrary character
    // followed by this proxy again. With x as the terminal and the subject abx, it skips a and b
    // and matches at offset 2. The casts rely on the Inline kinds tested before them.
    if (!choice->m_operands[0]->IsTerminal() || rest->Inline() != InlineKind::Sequence)
        return;
    const auto* sequence = static_cast<const Pattern_Sequence*>(rest);
    const Pattern* step = sequence->GetChild(0);
    // The second part must be this very proxy; through any other one the steps need not come back
    // to this choice.
    if (step->Inline() == InlineKind::Any && static_cast<const Pattern_Any*>(step)->CharacterCount() == 1 &&
        sequence->GetChild(1) == this)
        choice->m_searchProxy = this;
}

PatternPtr Pattern_Proxy::From() const
{
    return PatternPtr::Share(const_cast<Pattern_Proxy*>(this));
}

} // namespace peg
