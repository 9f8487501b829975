// The pattern model: the abstract node Pattern with its child protocol, the
// handle PatternPtr that keeps a grammar alive, and the interfaces of
// captors, judgers, captor states and match results.
//
// Ownership: nodes live in groups. Building a node from others merges their
// groups into one, and setting a proxy's target merges the target's group
// into the proxy's, so a recursive grammar is one group. A group is freed
// when the last PatternPtr into it goes away; links between nodes are plain
// pointers and never keep anything alive, so cycles through proxies cannot
// leak. Groups are merged only while building; a built grammar may be
// matched from several threads at once.
#pragma once

#include "peg/FirstSet.h"
#include "peg/Substring.h"

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace peg
{

class Pattern;
class PatternGroup;

// A text that would die at the end of the expression; match results and
// substrings refer to their subject, so the matcher refuses one.
template <class S>
concept TemporaryText = std::is_same_v<S, std::u16string>;
class ICaptorState;

enum class PatternStyle
{
    Normal = 0,
    Rewind = 1,
    MatchTimeMaster = 2,
    MatchTime = 3,
    Dynamic = 4,
};

// A counted reference to a node; copies are cheap (one atomic increment).
class PatternPtr
{
public:
    PatternPtr() = default;
    PatternPtr(std::nullptr_t) {}
    PatternPtr(const PatternPtr& other);
    PatternPtr(PatternPtr&& other) noexcept : m_node(other.m_node) { other.m_node = nullptr; }
    PatternPtr& operator=(PatternPtr other) noexcept;
    ~PatternPtr();

    // Takes a new node into a group of its own; the group of each child is
    // merged into it.
    static PatternPtr Adopt(std::unique_ptr<Pattern> node,
                            std::initializer_list<const Pattern*> children = {});
    // A node that is never freed (the shared empty pattern).
    static PatternPtr Immortal(Pattern* node);
    // A new reference to a node held elsewhere (by a live PatternPtr).
    static PatternPtr Share(Pattern* node);

    Pattern* get() const { return m_node; }
    Pattern* operator->() const { return m_node; }
    Pattern& operator*() const { return *m_node; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const PatternPtr& other) const { return m_node == other.m_node; }

private:
    Pattern* m_node = nullptr;
};

// Merges the groups of two nodes (either may be immortal).
void MergePatternGroups(const Pattern* into, const Pattern* other);

class ICaptor
{
public:
    virtual ~ICaptor() = default;
    // The environment of the captures inside this one.
    virtual std::any PreProcess(ICaptorState& state) = 0;
    virtual void PostProcess(ICaptorState& state, const std::any& childEnvironment) = 0;
};

class IMatchTimeJudger
{
public:
    virtual ~IMatchTimeJudger() = default;
    virtual bool IsMatch(ICaptorState& state) = 0;
};

class ICaptorState
{
public:
    virtual ~ICaptorState() = default;
    virtual Substring Capture() = 0;
    virtual const std::any& Environment() = 0;
    virtual const std::any& ProcessParam() = 0;
    virtual void SetMatchTimeDynamicPattern(const PatternPtr& dynamicPattern,
                                            const PatternPtr& realPattern) = 0;
    virtual int StackDepth() = 0;
};

class IMatchResult
{
public:
    virtual ~IMatchResult() = default;
    virtual int EndPosition() const = 0;
    // Evaluates the ordinary captures with processParam; may be called any
    // number of times.
    virtual void ProcessCapture(const std::any& processParam) = 0;
    virtual std::string ToString() const = 0;
};

using TerminalPatternMatchFunc = std::function<int(std::u16string_view subject, int offset)>;
using CaptorPreProcessFunc = std::function<std::any(ICaptorState& state)>;
using CaptorPostProcessFunc = std::function<void(ICaptorState& state, const std::any& childEnvironment)>;
using MatchTimeJudgerFunc = std::function<bool(ICaptorState& state)>;

// Frames a match may push before it fails with a PatternException; far
// above what right-recursive grammars need, it stops left recursion from
// exhausting memory.
constexpr int kDefaultMaxStackDepth = 4000000;

// The abstract node. Non-terminal nodes hold no match state: the matcher
// keeps the index of the current child in its frame and asks the node which
// child comes next.
class Pattern
{
public:
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
    virtual ~Pattern();

    const std::shared_ptr<ICaptor>& Captor() const { return m_captor; }
    const std::shared_ptr<IMatchTimeJudger>& MatchTimeJudger() const { return m_matchTimeJudger; }

    // A node's style and whether it is a terminal are fixed by its kind.
    PatternStyle Style() const { return m_style; }
    bool IsTerminal() const { return m_isTerminal; }
    // Terminals: the end of a match at offset, or -1.
    virtual int MatchTerminal(std::u16string_view subject, int offset) const = 0;
    // Non-terminals: the first child to match.
    virtual int StartMatchChildren(bool& isTailChild) const = 0;
    virtual const Pattern* GetChild(int index) const = 0;
    // After child previousChild finished with previousMatchResult: the next
    // child, or a negative number when done (the result in isMatch). Both out
    // values start as true.
    virtual int MatchNextChild(int previousChild, bool previousMatchResult, bool& isMatch,
                               bool& isTailChild) const = 0;

    bool IsNormal() const { return Style() == PatternStyle::Normal; }
    bool IsRewind() const { return Style() == PatternStyle::Rewind; }
    bool IsMatchTimeMaster() const { return Style() == PatternStyle::MatchTimeMaster; }
    bool IsMatchTime() const { return Style() == PatternStyle::MatchTime; }
    bool IsDynamic() const { return Style() == PatternStyle::Dynamic; }
    // A repetition whose inner pattern matched without consuming input ends
    // there with success instead of repeating for ever.
    bool StopsOnEmptyRepetition() const { return m_stopsOnEmptyRepetition; }

    // The kinds whose child protocol or terminal test the matcher runs
    // inline; the others go through the virtual operations.
    enum class InlineKind : unsigned char
    {
        None,
        Sequence,
        OrderedChoice,
        Identity, // one inner pattern as tail child, its result passed on
        Proxy,    // likewise, once its target is set
        Plain,
        Any,
        CharRange,
        CharSet,
        Repeat, // the repetitions, run as a loop when the inner pattern is a terminal
        RepeatAtLeast,
        RepeatInRange,
    };
    InlineKind Inline() const { return m_inline; }

    // What a match can begin with, and how many frames trying this node
    // (not through a proxy) can stack at most.
    const FirstSet& First() const { return m_first; }
    int FrameHeight() const { return m_frameHeight; }
    // A repetition's inner pattern when that is a terminal (the matcher then
    // runs the repetition as a loop), else null.
    const Pattern* LoopTerminal() const { return m_loopTerminal; }
    // How deep a node nests when the matcher may settle it in one go, with
    // no frames of its own: terminals 0; sequences, choices, ordinary
    // captures and repetitions over such nodes one more than their
    // deepest; -1 for every other node (and beyond kSettleDepth).
    static constexpr int kSettleDepth = 6;
    int SettleDepth() const { return m_settleDepth; }

    // Runs the matcher anchored at 0; null when the pattern does not match.
    std::unique_ptr<IMatchResult> Match(std::u16string_view subject,
                                        const std::any& matchTimeProcessParam = {},
                                        int maxStackDepth = kDefaultMaxStackDepth) const;
    // The result refers to the subject: a temporary text would not outlive it.
    template <TemporaryText S>
    std::unique_ptr<IMatchResult> Match(S&&, const std::any& = {}, int = 0) const = delete;

protected:
    Pattern(PatternStyle style, bool isTerminal) : m_style(style), m_isTerminal(isTerminal) {}
    std::shared_ptr<ICaptor> m_captor;
    std::shared_ptr<IMatchTimeJudger> m_matchTimeJudger;
    bool m_stopsOnEmptyRepetition = false;
    InlineKind m_inline = InlineKind::None;
    FirstSet m_first;
    int m_frameHeight = 1;
    const Pattern* m_loopTerminal = nullptr;
    int m_settleDepth = -1;
    // Sets the frame height one above the tallest child's.
    void StackOver(const Pattern* const* children, std::size_t count);
    void StackOver(std::initializer_list<const Pattern*> children)
    {
        StackOver(children.begin(), children.size());
    }
    // Makes the node settleable over the given children (when they all
    // are and the nesting stays within kSettleDepth).
    void SettleOver(std::initializer_list<const Pattern*> children);

private:
    PatternStyle m_style;
    bool m_isTerminal;
    friend class PatternPtr;
    friend void MergePatternGroups(const Pattern*, const Pattern*);
    mutable PatternGroup* m_group = nullptr;
};

} // namespace peg
