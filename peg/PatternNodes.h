// The node kinds of the pattern model, their intermediate bases, and the
// proxy interface of recursive grammars. Nodes are built by Peg (and HlPeg),
// which checks the arguments; children are referred to by plain pointers
// into the same group (Pattern.h).
#pragma once

#include "peg/Pattern.h"

#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace peg
{

// Forward reference of a recursive grammar.
class IPatternProxy
{
public:
    virtual ~IPatternProxy() = default;
    // The target (null until set).
    virtual PatternPtr To() const = 0;
    // Sets the target (not null, argument 1); the target's group joins the
    // proxy's, so the grammar lives while any part of it is referred to.
    virtual void To(const PatternPtr& target) = 0;
    // The proxy node itself, usable inside other patterns before To is set.
    virtual PatternPtr From() const = 0;
};

// The first set of a sequence and of a choice of the given nodes.
FirstSet SequenceFirst(const Pattern* const* children, std::size_t count);
FirstSet ChoiceFirst(const Pattern* const* children, std::size_t count);

// Base of the nodes that read text themselves. A subclass supplies MatchTerminal, which returns
// the end offset of the match or -1, while the three child methods are implemented once here
// because a terminal has no inner pattern.
class Pattern_TerminalBase : public Pattern
{
public:
    // The composite nodes derive their settle depth from their operands through SettleOver. A
    // terminal has no operands, so the depth is set directly to 0.
    Pattern_TerminalBase() : Pattern(PatternStyle::Normal, true) { m_settleDepth = 0; }
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;
};

// Base of the nodes that match through children, so MatchTerminal is answered once here.
// Subclasses implement the stepping instead: StartMatchChildren picks the first child index,
// GetChild turns an index into a node, and MatchNextChild takes the index and result of the child
// just finished and either picks the next index or settles isMatch.
class Pattern_SpecialNoneTerminalBase : public Pattern
{
public:
    explicit Pattern_SpecialNoneTerminalBase(PatternStyle style) : Pattern(style, false) {}
    int MatchTerminal(std::u16string_view subject, int offset) const override;
};

// Fixes the style to Normal for the sequences, choices, repetitions, branch and proxy. A node that
// has to choose its own style derives from Pattern_SpecialNoneTerminalBase, directly or through
// Pattern_IdentityBase.
class Pattern_NoneTerminalBase : public Pattern_SpecialNoneTerminalBase
{
public:
    Pattern_NoneTerminalBase() : Pattern_SpecialNoneTerminalBase(PatternStyle::Normal) {}
};

// One inner pattern, matched as tail child; the node's result is the inner
// result.
class Pattern_IdentityBase : public Pattern_SpecialNoneTerminalBase
{
public:
    int StartMatchChildren(bool& isTailChild) const override;
    // The index is ignored because there is a single child.
    const Pattern* GetChild(int) const override { return m_innerPattern; }
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

protected:
    Pattern_IdentityBase(PatternStyle style, const Pattern* inner)
        : Pattern_SpecialNoneTerminalBase(style), m_innerPattern(inner)
    {
        // This runs before the constructor body of the subclass, so every subclass starts out as
        // Identity. One that needs other inline treatment has to overwrite m_inline in its own
        // constructor.
        m_inline = InlineKind::Identity;
    }

    const Pattern* m_innerPattern;
};

class Pattern_Empty final : public Pattern_TerminalBase
{
public:
    Pattern_Empty();
    // One object shared by all grammars that use Peg::Empty, so the node must not hold state that
    // belongs to a single grammar.
    static Pattern_Empty& Instance();
    int MatchTerminal(std::u16string_view subject, int offset) const override;
};

// Literal text, compared one UTF-16 code unit at a time: case matters, and a character outside the
// basic plane counts as two units.
class Pattern_Plain final : public Pattern_TerminalBase
{
public:
    explicit Pattern_Plain(std::u16string plainString) : m_plainString(std::move(plainString))
    {
        m_inline = InlineKind::Plain;
        // Starts from the empty set and adds the first unit, so "abc" yields a set holding just
        // 'a'. An empty literal has no first unit and matches without consuming anything, hence
        // nullable instead.
        m_first = FirstSet::Nothing();
        if (m_plainString.empty())
            m_first.nullable = true;
        else
            m_first.Add(m_plainString[0]);
        m_frameHeight = 0;
    }
    int MatchTerminal(std::u16string_view subject, int offset) const override
    {
        const std::size_t n = m_plainString.size();
        // Compares with what is left of the subject, which requires offset to be at most
        // subject.size(), or the unsigned subtraction would wrap. With 5 units, offset 3 and a
        // literal of 3 units, 3 > 2 fails before the loop could read past the end.
        if (n > subject.size() - static_cast<std::size_t>(offset))
            return -1;
        const char16_t* at = subject.data() + offset;
        for (std::size_t i = 0; i < n; ++i)
            if (at[i] != m_plainString[i])
                return -1;
        return offset + static_cast<int>(n);
    }
    // The end of the first match at or after offset, or -1.
    int SearchTerminal(std::u16string_view subject, int offset) const
    {
        // Gives the end of the match, not its start: "ab" in "xxab" from offset 0 is found at 2
        // and yields 4. An empty literal is found at offset itself, so offset comes back
        // unchanged.
        const std::size_t at = subject.find(m_plainString, static_cast<std::size_t>(offset));
        return at == std::u16string_view::npos ? -1 : static_cast<int>(at + m_plainString.size());
    }

private:
    std::u16string m_plainString;
};

// Consumes a fixed number of UTF-16 code units whatever they are, so a surrogate pair takes a
// count of 2.
class Pattern_Any final : public Pattern_TerminalBase
{
public:
    explicit Pattern_Any(int characterCount) : m_characterCount(characterCount)
    {
        m_inline = InlineKind::Any;
        // The set of units keeps its default, unlike in the literal and range nodes, because no
        // unit can be ruled out. What can be said is that a positive count needs text to be left,
        // and that a count of 0 consumes nothing and is therefore nullable.
        m_first.atEnd = false;
        m_first.nullable = characterCount <= 0;
        m_frameHeight = 0;
    }
    int MatchTerminal(std::u16string_view subject, int offset) const override
    {
        // Peg::Any ensures the count is not negative, which the cast relies on. With 5 units and
        // offset 4, a count of 2 fails as 2 > 1; a count of 0 succeeds even at the end of the
        // subject and returns offset.
        if (static_cast<std::size_t>(m_characterCount) > subject.size() - static_cast<std::size_t>(offset))
            return -1;
        return offset + m_characterCount;
    }
    int CharacterCount() const { return m_characterCount; }

private:
    int m_characterCount;
};

// Matches one code unit between two bounds, both included. The bounds arrive unchecked from
// Peg::CharRange; if min is above max, no unit passes the test in MatchTerminal.
class Pattern_CharRange final : public Pattern_TerminalBase
{
public:
    Pattern_CharRange(char16_t min, char16_t max) : m_min(min), m_max(max)
    {
        m_inline = InlineKind::CharRange;
        m_first = FirstSet::Nothing();
        m_first.AddRange(min, max);
        m_frameHeight = 0;
    }
    int MatchTerminal(std::u16string_view subject, int offset) const override
    {
        // Must come before the indexing below, because operator[] of a string_view does not check
        // its range.
        if (static_cast<std::size_t>(offset) >= subject.size())
            return -1;
        const char16_t c = subject[static_cast<std::size_t>(offset)];
        return c >= m_min && c <= m_max ? offset + 1 : -1;
    }

private:
    char16_t m_min;
    char16_t m_max;
};

class Pattern_CharSet final : public Pattern_TerminalBase
{
public:
    explicit Pattern_CharSet(std::u16string charSet);
    int MatchTerminal(std::u16string_view subject, int offset) const override
    {
        // At the end of the subject there is no unit to look up, so the match fails here instead
        // of reading past the view.
        if (static_cast<std::size_t>(offset) >= subject.size())
            return -1;
        return m_members.test(subject[static_cast<std::size_t>(offset)]) ? offset + 1 : -1;
    }

private:
    std::u16string m_charSet;
    // One bit for each possible char16_t value, so a lookup costs the same for any set size and
    // test() cannot go out of range. The price is 8 KiB per node (65536 / 8 bytes).
    std::bitset<65536> m_members;
};

class Pattern_CustomTerminal final : public Pattern_TerminalBase
{
public:
    // Leaves m_inline and m_first at the defaults of Pattern, since nothing is known in advance
    // about what an arbitrary function accepts. Peg::CustomTerminal has already refused an empty
    // function.
    explicit Pattern_CustomTerminal(TerminalPatternMatchFunc isMatchFunc)
        : m_isMatchFunc(std::move(isMatchFunc))
    {
    }
    // Fails with PatternException when the function's end lies before offset
    // or beyond the subject.
    int MatchTerminal(std::u16string_view subject, int offset) const override;

private:
    TerminalPatternMatchFunc m_isMatchFunc;
};

// Attaches a captor to an inner pattern without changing what is matched. The captor may be null,
// which is the default in Peg::Identity.
class Pattern_Identity final : public Pattern_IdentityBase
{
public:
    Pattern_Identity(const Pattern* inner, std::shared_ptr<ICaptor> captor);
};

// Has no matching methods of its own: the child stepping is that of Pattern_IdentityBase, so
// whatever sets this node apart has to be set up by its constructor.
class Pattern_Predict final : public Pattern_IdentityBase
{
public:
    explicit Pattern_Predict(const Pattern* inner);
};

// Does its own child stepping instead of deriving from Pattern_IdentityBase, which would hand on
// the inner result as it is.
class Pattern_Not final : public Pattern_SpecialNoneTerminalBase
{
public:
    explicit Pattern_Not(const Pattern* inner);
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    const Pattern* m_innerPattern;
};

// Steps through its child like Pattern_Identity. Both captor and judger may be null, as
// Peg::MatchTimeMaster passes them on without a check.
class Pattern_MatchTimeMaster final : public Pattern_IdentityBase
{
public:
    Pattern_MatchTimeMaster(const Pattern* inner, std::shared_ptr<ICaptor> captor,
                            std::shared_ptr<IMatchTimeJudger> judger);
};

class Pattern_MatchTime final : public Pattern_IdentityBase
{
public:
    Pattern_MatchTime(const Pattern* inner, std::shared_ptr<ICaptor> captor);
};

// Stores no child pointer, so the child is not known when the grammar is built. For the same
// reason the constructor derives no first set, settle depth or frame height, and the node keeps
// the defaults.
class Pattern_Dynamic final : public Pattern_SpecialNoneTerminalBase
{
public:
    Pattern_Dynamic() : Pattern_SpecialNoneTerminalBase(PatternStyle::Dynamic) {}
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;
};

class Pattern_Sequence final : public Pattern_NoneTerminalBase
{
public:
    Pattern_Sequence(const Pattern* first, const Pattern* second) : m_operands{first, second}
    {
        m_inline = InlineKind::Sequence;
        // The derived values are read from the operands here, so both must be fully constructed
        // nodes. A proxy among them may still be without its target at this point.
        SettleOver({first, second});
        const Pattern* children[] = {first, second};
        // The second operand counts too, because a nullable first one may leave it to read the
        // first unit: an empty literal followed by "b" starts with 'b'.
        m_first = SequenceFirst(children, 2);
        StackOver({first, second});
    }
    int StartMatchChildren(bool& isTailChild) const override;
    // Index 0 is the first operand and any other index the second; there is no range check.
    const Pattern* GetChild(int index) const override { return m_operands[index == 0 ? 0 : 1]; }
    const Pattern* const* Operands() const { return m_operands; }
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    const Pattern* m_operands[2];
};

// Holds plain pointers and so does not keep its operands alive itself. AdoptMulti in Peg.cpp joins
// their groups to this node's group right after construction.
class Pattern_MultiSequence final : public Pattern_NoneTerminalBase
{
public:
    explicit Pattern_MultiSequence(std::vector<const Pattern*> subPatterns);
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    std::vector<const Pattern*> m_subPatterns;
};

class Pattern_OrderedChoice final : public Pattern_NoneTerminalBase
{
public:
    Pattern_OrderedChoice(const Pattern* first, const Pattern* second) : m_operands{first, second}
    {
        m_inline = InlineKind::OrderedChoice;
        SettleOver({first, second});
        const Pattern* children[] = {first, second};
        // Either operand may begin the match, so both contribute: "ab" / "cd" can start with 'a'
        // or with 'c'.
        m_first = ChoiceFirst(children, 2);
        StackOver({first, second});
    }

    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override { return m_operands[index == 0 ? 0 : 1]; }
    const Pattern* const* Operands() const { return m_operands; }
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;
    // Whether this is a search, first / (any 1 & proxy) with first a
    // terminal and the proxy's target this choice: first is tried at each
    // position from the current one on, with no frames in between.
    bool IsSearch() const { return m_searchProxy != nullptr; }

private:
    // A search can be recognised only once the proxy has its target, which is after this
    // constructor has run. Pattern_Proxy therefore needs access to m_searchProxy, for which there
    // is no setter.
    friend class Pattern_Proxy;
    const Pattern* m_operands[2];
    // Null marks an ordinary choice. When set and first is "ab", the subject "xxab" is tried at
    // offsets 0, 1 and 2, and the match ends at 4.
    const Pattern* m_searchProxy = nullptr;
};

// The choice over a list of operands. Ownership works as in Pattern_MultiSequence: plain pointers
// here, groups joined by AdoptMulti.
class Pattern_MultiOrderedChoice final : public Pattern_NoneTerminalBase
{
public:
    explicit Pattern_MultiOrderedChoice(std::vector<const Pattern*> subPatterns);
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    std::vector<const Pattern*> m_subPatterns;
};

// The repetitions use the child index as the attempt number: child k is the
// inner pattern's (k + 1)-th attempt.
class Pattern_Repeat final : public Pattern_NoneTerminalBase
{
public:
    Pattern_Repeat(const Pattern* inner, int count) : m_innerPattern(inner), m_count(count)
    {
        m_inline = InlineKind::Repeat;
        SettleOver({inner});
        // Set only for a terminal inner pattern, whose MatchTerminal can be called repeatedly
        // without starting any children. Null means the attempts have to go through child
        // stepping.
        m_loopTerminal = inner->IsTerminal() ? inner : nullptr;
        // Taken over unchanged because count is at least 1 here: Peg::Repeat returns Empty for 0
        // and rejects negative counts. If 0 could reach this node, it would also have to be
        // nullable, as in the two repetitions below.
        m_first = inner->First();
        StackOver({inner});
    }
    int Count() const { return m_count; }
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    const Pattern* m_innerPattern;
    int m_count;
};

class Pattern_RepeatAtLeast final : public Pattern_NoneTerminalBase
{
public:
    Pattern_RepeatAtLeast(const Pattern* inner, int leastCount)
        : m_innerPattern(inner), m_leastCount(leastCount)
    {
        // There is no upper count to end the loop, so an inner pattern that matches without
        // consuming would succeed at the same offset forever. The two repetitions with an upper
        // bound do not set this flag.
        m_stopsOnEmptyRepetition = true;
        m_inline = InlineKind::RepeatAtLeast;
        SettleOver({inner});
        m_loopTerminal = inner->IsTerminal() ? inner : nullptr;
        m_first = inner->First();
        // With a least count of 0 the node may match nothing although the inner pattern cannot:
        // "a" repeated at least 0 times succeeds before a 'b' as well. With 1 or more, nullability
        // stays that of the inner pattern.
        m_first.nullable = m_first.nullable || leastCount <= 0;
        StackOver({inner});
    }
    int LeastCount() const { return m_leastCount; }
    int StartMatchChildren(bool& isTailChild) const override;
    // Each attempt uses the same node and there is no last one, so the index needs no look.
    const Pattern* GetChild(int) const override { return m_innerPattern; }
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    const Pattern* m_innerPattern;
    int m_leastCount;
};

class Pattern_RepeatInRange final : public Pattern_NoneTerminalBase
{
public:
    Pattern_RepeatInRange(const Pattern* inner, int minCount, int maxCount)
        : m_innerPattern(inner), m_minCount(minCount), m_maxCount(maxCount)
    {
        m_inline = InlineKind::RepeatInRange;
        SettleOver({inner});
        m_loopTerminal = inner->IsTerminal() ? inner : nullptr;
        m_first = inner->First();
        // Only the lower bound matters: a range of 0 to 3 may match nothing, one of 1 to 3 only if
        // the inner pattern may.
        m_first.nullable = m_first.nullable || minCount <= 0;
        StackOver({inner});
    }
    int MinCount() const { return m_minCount; }
    int MaxCount() const { return m_maxCount; }
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    const Pattern* m_innerPattern;
    // Peg::RepeatInRange guarantees 0 <= m_minCount <= m_maxCount, so equal bounds, even 0 and 0,
    // are valid.
    int m_minCount;
    int m_maxCount;
};

class Pattern_Branch final : public Pattern_NoneTerminalBase
{
public:
    // Stores the three pointers and derives nothing from them, unlike the sequence and choice
    // constructors: first set, settle depth and frame height keep the defaults of Pattern.
    Pattern_Branch(const Pattern* control, const Pattern* then, const Pattern* otherwise)
        : m_controlPattern(control), m_matchPattern(then), m_elsePattern(otherwise)
    {
    }
    int StartMatchChildren(bool& isTailChild) const override;
    const Pattern* GetChild(int index) const override;
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

private:
    const Pattern* m_controlPattern;
    const Pattern* m_matchPattern;
    const Pattern* m_elsePattern;
};

// Node and interface are the same object, which is what lets ProxyPtr cast its node to this class.
// It is built without a target so that the patterns of a cycle can point to it before the cycle is
// closed.
class Pattern_Proxy final : public Pattern_NoneTerminalBase, public IPatternProxy
{
public:
    // Fails with PatternException "can not use before set value" while the
    // target is unset.
    int StartMatchChildren(bool& isTailChild) const override;
    // Null while the target is unset, so StartMatchChildren, which throws in that case, has to run
    // first.
    const Pattern* GetChild(int) const override { return m_innerPattern; }
    int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                       bool& isTailChild) const override;

    PatternPtr To() const override;
    void To(const PatternPtr& target) override;
    PatternPtr From() const override;

private:
    const Pattern* m_innerPattern = nullptr;
};

} // namespace peg
