// The matcher's main loop, frame pushing with the tail rule, capture
// recording and evaluation, and the match result.
#include "peg/MatchState.h"

#include "peg/ParameterChecker.h"
#include "peg/PatternException.h"
#include "peg/PatternNodes.h"

#include <climits>

namespace peg::Implement
{

namespace
{

// Matches a subject from offset 0 by driving frames on an explicit stack, while terminals and
// small subtrees are settled directly without frames. The main loop picks a child, StartChild
// either settles it or gives it a frame, and FinishFrame reports the outcome through the shared
// position and last-sibling result. Captures are recorded as open and close items, and a failure
// cuts the lists back to where the failed frame began. Match-time items are evaluated when their
// master succeeds; ordinary ones wait in the result until ProcessCapture. The working stacks are
// borrowed from a per-thread slot and handed back when the match state is destroyed.
const std::any kNoEnvironment;

// The idle stacks of this thread (null while a match uses them). Stacks that
// grew beyond this many items are freed rather than kept.
constexpr std::size_t kKeptStackItems = 1 << 16;
thread_local std::unique_ptr<MatchStacks> t_idleStacks;

// Moving out of the slot leaves it null, so a match started inside a callback finds nothing there
// and allocates its own set instead of sharing the outer one.
std::unique_ptr<MatchStacks> TakeStacks()
{
    if (t_idleStacks)
        return std::move(t_idleStacks);
    return std::make_unique<MatchStacks>();
}

// clear() keeps the capacity for the next match. A vector with capacity 70000 exceeds the limit of
// 65536, so it is swapped with an empty temporary, which frees the storage.
template <class T> void ClearKept(std::vector<T>& items)
{
    if (items.capacity() > kKeptStackItems)
        std::vector<T>().swap(items);
    else
        items.clear();
}

// The end of a terminal's match at offset, or -1; the common kinds inline.
int MatchTerminal(const Pattern* terminal, std::u16string_view subject, int offset)
{
    // The static_casts rely on Inline() naming the concrete class. A new pattern class must not
    // report a kind whose class it is not.
    switch (terminal->Inline())
    {
    case Pattern::InlineKind::Plain:
        return static_cast<const Pattern_Plain*>(terminal)->MatchTerminal(subject, offset);
    case Pattern::InlineKind::Any:
        return static_cast<const Pattern_Any*>(terminal)->MatchTerminal(subject, offset);
    case Pattern::InlineKind::CharRange:
        return static_cast<const Pattern_CharRange*>(terminal)->MatchTerminal(subject, offset);
    case Pattern::InlineKind::CharSet:
        return static_cast<const Pattern_CharSet*>(terminal)->MatchTerminal(subject, offset);
    default:
        return terminal->MatchTerminal(subject, offset);
    }
}

// A repetition run as a loop, attempt(pos) giving the end of one match of
// its inner pattern or -1: the end of the repetition's match at offset, or
// -1, with the outcome of the frame-by-frame protocol (one attempt per
// child, a repeat-at-least stopping on an empty match).
template <class Attempt> int LoopRepetition(const Pattern* repetition, int offset, Attempt&& attempt)
{
    int pos = offset;
    switch (repetition->Inline())
    {
    // Makes exactly Count() attempts unless one fails, but at least one even for a count below 1.
    // For a count of 3 it returns after child 2, as 2 + 1 >= 3. Empty matches do not stop it
    // early.
    case Pattern::InlineKind::Repeat:
    {
        const int count = static_cast<const Pattern_Repeat*>(repetition)->Count();
        for (int child = 0;; ++child)
        {
            pos = attempt(pos);
            if (pos < 0 || child + 1 >= count)
                return pos;
        }
    }
    // When attempt number child fails, child matches came before it. With a least count of 2 and
    // inner 'a', "aab" fails at child 2 and gives 2, while "ab" fails at child 1 and gives -1.
    case Pattern::InlineKind::RepeatAtLeast:
    {
        const int least = static_cast<const Pattern_RepeatAtLeast*>(repetition)->LeastCount();
        for (int child = 0;; ++child)
        {
            const int end = attempt(pos);
            if (end < 0)
                return child >= least ? pos : -1;
            // An empty match would repeat at the same place forever. It counts as success even
            // below the least count, since it could be repeated as often as needed.
            if (end == pos)
                return pos;
            pos = end;
        }
    }
    // Any other kind is taken to be a range. The loop tries one match beyond MaxCount, and if that
    // succeeds the whole repetition fails rather than stopping at the maximum: for 1 to 2 of 'a',
    // "aa" gives 2 but "aaa" gives -1.
    default:
    {
        const auto* range = static_cast<const Pattern_RepeatInRange*>(repetition);
        for (int child = 0;; ++child)
        {
            const int end = attempt(pos);
            if (end < 0)
                return child >= range->MinCount() ? pos : -1;
            if (child >= range->MaxCount())
                return -1;
            pos = end;
        }
    }
    }
}

int MatchRepetition(const Pattern* repetition, std::u16string_view subject, int offset)
{
    const Pattern* terminal = repetition->LoopTerminal();
    return LoopRepetition(repetition, offset, [&](int pos) { return MatchTerminal(terminal, subject, pos); });
}

// The end of a terminal's first match at offset or after, or -1: what a
// search loop (a choice of the terminal and one step on) comes to.
int SearchTerminal(const Pattern* terminal, std::u16string_view subject, int offset)
{
    if (terminal->Inline() == Pattern::InlineKind::Plain)
        return static_cast<const Pattern_Plain*>(terminal)->SearchTerminal(subject, offset);
    // The offset equal to the subject's size is tried too, because a terminal may match empty at
    // the end. For a digit range on "xx7" from 0, offsets 0 and 1 fail and offset 2 gives 3.
    for (;; ++offset)
    {
        const int end = MatchTerminal(terminal, subject, offset);
        if (end >= 0 || static_cast<std::size_t>(offset) >= subject.size())
            return end;
    }
}

} // namespace

void EvaluateCaptures(const CaptureItem* items, std::size_t count, ICaptorState& state, CaptureItem& current,
                      const std::any*& currentEnvironment, std::vector<std::any>& environments)
{
    environments.clear();
    for (std::size_t i = 0; i < count; ++i)
    {
        // The state's Capture() reads this copy. An open item already carries its end position,
        // because closing a capture fills it in, so PreProcess sees the whole captured range.
        current = items[i];
        // The pointer is aimed anew for each item, since a push can reallocate the vector and a
        // pop removes its last element. For items A open, B open, B close, A close, B's PreProcess
        // sees A's value as its environment.
        currentEnvironment = environments.empty() ? &kNoEnvironment : &environments.back();
        if (current.type == CaptorType::PreProcess)
        {
            std::any child = current.captor->PreProcess(state);
            environments.push_back(std::move(child));
        }
        else
        {
            if (environments.empty())
                throw PatternImplementException("capture list error");
            // The captor's own value leaves the stack before PostProcess and is passed as an
            // argument, so Environment() again shows the enclosing captor's value, as it did
            // during PreProcess.
            std::any child = std::move(environments.back());
            environments.pop_back();
            currentEnvironment = environments.empty() ? &kNoEnvironment : &environments.back();
            current.captor->PostProcess(state, child);
        }
    }
    // Covers an empty list and leaves the pointer valid for a judger that asks for the environment
    // after the evaluation.
    currentEnvironment = environments.empty() ? &kNoEnvironment : &environments.back();
}

// Capture items hold raw captor pointers, so the result owns the root and the patterns bound to
// dynamic placeholders to keep those captors alive. The subject is held as a view: its text must
// outlive the result if captures are processed.
MatchResult::MatchResult(PatternPtr root, std::u16string_view subject, std::vector<CaptureItem> captorList,
                         int endPosition, std::vector<PatternPtr> dynamicPatterns)
    : m_root(std::move(root)), m_dynamicPatterns(std::move(dynamicPatterns)), m_subject(subject),
      m_captorList(std::move(captorList)), m_endPosition(endPosition)
{
}

// The list is left unchanged and the evaluation state is new for each call, so captures can be
// processed repeatedly with different parameters.
void MatchResult::ProcessCapture(const std::any& processParam)
{
    MatchState::CaptorState state(m_subject, processParam);
    EvaluateCaptures(m_captorList.data(), m_captorList.size(), state, state.captorValue,
                     state.environmentValue, state.environments);
}

std::string MatchResult::ToString() const
{
    return "MatchResult {EndPosition = " + std::to_string(m_endPosition) + "}";
}

Substring MatchState::CaptorState::Capture()
{
    return Substring(m_subject, captorValue.beginPos, captorValue.endPos - captorValue.beginPos);
}

void MatchState::CaptorState::SetMatchTimeDynamicPattern(const PatternPtr&, const PatternPtr&)
{
    throw PatternException("only match time captor can call this method");
}

int MatchState::CaptorState::StackDepth()
{
    throw PatternException("only match time captor can call this method");
}

// m_stacks is declared first and so is initialised first, which the reference members need because
// they bind to the vectors inside it. The subject and the process parameter are not copied and
// must outlive this object.
MatchState::MatchState(const PatternPtr& rootPattern, std::u16string_view subject,
                       const std::any& matchTimeProcessParam, int maxStackDepth)
    : m_stacks(TakeStacks()), m_lastMatchTimeCaptorEnvironment(&kNoEnvironment),
      m_environmentStack(m_stacks->environmentStack), m_rootPattern(rootPattern), m_subject(subject),
      m_matchTimeProcessParam(matchTimeProcessParam), m_patternStack(m_stacks->patternStack),
      m_captorStatusStack(m_stacks->captorStatusStack),
      m_matchTimeCaptureList(m_stacks->matchTimeCaptureList), m_maxStackDepth(maxStackDepth)
{
}

// Also runs when a match ends by exception, so leftover items have to be cleared before the stacks
// are reused. If a nested match has already filled the idle slot, this set is freed instead.
MatchState::~MatchState()
{
    ClearKept(m_patternStack);
    ClearKept(m_captorStatusStack);
    ClearKept(m_matchTimeCaptureList);
    ClearKept(m_environmentStack);
    if (!t_idleStacks)
        t_idleStacks = std::move(m_stacks);
}

Substring MatchState::Capture()
{
    // No match-time item has been evaluated yet. Afterwards the last evaluated item stays in
    // place, so a judger reads the range of the item evaluated last.
    if (m_lastMatchTimeCaptorItem.type == CaptorType::Invalid)
        return Substring();
    return Substring(m_subject, m_lastMatchTimeCaptorItem.beginPos,
                     m_lastMatchTimeCaptorItem.endPos - m_lastMatchTimeCaptorItem.beginPos);
}

void MatchState::SetMatchTimeDynamicPattern(const PatternPtr& dynamicPattern, const PatternPtr& realPattern)
{
    ParameterChecker::CheckNotNull(dynamicPattern, 1);
    if (!dynamicPattern->IsDynamic())
        throw PatternException("bad param #1 (must be dynamic pattern)");
    ParameterChecker::CheckNotNull(realPattern, 2);
    // Refusing a placeholder as target means one lookup is enough to reach a real pattern.
    if (realPattern->IsDynamic())
        throw PatternException("bad param #2 (must not be dynamic pattern)");
    // A later call for the same placeholder replaces the binding. Bindings last for this match,
    // and FinishFrame does not undo them when the branch that made them fails.
    m_dynamicPatternMap[dynamicPattern.get()] = realPattern;
}

const Pattern* MatchState::ResolveDynamic(const Pattern* pattern) const
{
    auto it = m_dynamicPatternMap.find(pattern);
    // Reaching a placeholder that has no binding yet is an error, not a failed match.
    if (it == m_dynamicPatternMap.end())
        throw PatternException("fail to get real value of dynamic pattern");
    const Pattern* real = it->second.get();
    if (real->IsDynamic())
        throw PatternImplementException("should not get dynamic pattern here");
    return real;
}

// Recurses on the machine stack, so StartChild enters it just for nodes with a positive
// SettleDepth(). It leaves m_currentPosition alone and returns the end. On failure each level
// removes its own captures, so a caller can try something else without cleaning up.
int MatchState::Settle(const Pattern* pattern, int offset)
{
    if (pattern->IsTerminal())
        return MatchTerminal(pattern, m_subject, offset);
    // A node that cannot begin here fails, calling nothing on the way.
    if (!pattern->First().Admits(m_subject, offset))
        return -1;
    // What a frame would leave on failure: the position (the caller keeps
    // it) and the captures up to here.
    const std::size_t mark = m_captureList.size();
    int end;
    switch (pattern->Inline())
    {
    case Pattern::InlineKind::Sequence:
    {
        const Pattern* const* operands = static_cast<const Pattern_Sequence*>(pattern)->Operands();
        end = Settle(operands[0], offset);
        if (end >= 0)
            end = Settle(operands[1], end);
        break;
    }
    case Pattern::InlineKind::OrderedChoice:
    {
        const Pattern* const* operands = static_cast<const Pattern_OrderedChoice*>(pattern)->Operands();
        end = Settle(operands[0], offset);
        // The first operand has already dropped its captures, so the second starts from the same
        // offset and list size.
        if (end < 0)
            end = Settle(operands[1], offset);
        break;
    }
    case Pattern::InlineKind::Identity:
    {
        // An ordinary capture: its open item, the inner pattern, its close.
        ICaptor* captor = pattern->Captor().get();
        // Inside a predicate at any depth, ordinary captures are not recorded.
        const bool captures = captor != nullptr && m_rewindLevel < 1;
        if (captures)
            m_captureList.push_back({captor, CaptorType::PreProcess, offset, 0});
        end = Settle(static_cast<const Pattern_IdentityBase*>(pattern)->GetChild(0), offset);
        if (captures && end >= 0)
        {
            // The open item sits at mark because it was pushed right after mark was taken. It is
            // reached by index, as nested captures may have reallocated the list. An inner match
            // from 3 to 5 leaves both items with the range 3 to 5.
            m_captureList[mark].endPos = end;
            m_captureList.push_back({captor, CaptorType::PostProcess, offset, end});
        }
        break;
    }
    case Pattern::InlineKind::Repeat:
    case Pattern::InlineKind::RepeatAtLeast:
    case Pattern::InlineKind::RepeatInRange:
    {
        const Pattern* inner = pattern->GetChild(0);
        // A failed attempt removes just its own captures; those of earlier successful attempts
        // stay if the repetition as a whole succeeds.
        end = LoopRepetition(pattern, offset, [&](int pos) { return Settle(inner, pos); });
        break;
    }
    default:
        throw PatternImplementException("only small trees of terminals settle");
    }
    if (end < 0)
        m_captureList.resize(mark);
    return end;
}

// Ends in one of two ways: the child gets a frame and runs later, or it is settled now. When
// settled, the result goes to m_prevSiblingResult, or, for a tail child of a removable parent,
// finishes the parent's frame as well. After a tail start the caller must therefore not touch its
// frame again.
void MatchState::StartChild(const Pattern* pattern, bool isTailChild)
{
    const Pattern* real = Resolve(pattern);
    // A proxy whose target is a plain node would only hand its frame to the
    // target as tail child, and so would a choice whose first operand cannot
    // match here (and whose frames stay clear of the depth limit): start
    // the target or the second operand in its place. (A cycle of proxies
    // alone is left to the main loop.)
    for (int hops = 0; hops < 8; ++hops)
    {
        if (real->Inline() == Pattern::InlineKind::Proxy)
        {
            const Pattern* target = static_cast<const Pattern_Proxy*>(real)->GetChild(0);
            if (!target->IsNormal() || target->IsTerminal() || target->Captor() != nullptr)
                break;
            real = target;
        }
        else if (real->Inline() == Pattern::InlineKind::OrderedChoice)
        {
            // The first operand is skipped only where trying it could not have hit the depth
            // limit; otherwise the overflow exception would be lost. With a limit of 10 and a
            // frame height of 3, a stack of 4 gives 9 and may skip, while a stack of 5 gives 10
            // and may not. Search choices are left to the main loop, which scans for them.
            const auto* choice = static_cast<const Pattern_OrderedChoice*>(real);
            const Pattern* first = choice->GetChild(0);
            if (choice->IsSearch() || first->First().Admits(m_subject, m_currentPosition) ||
                m_patternStack.size() + static_cast<std::size_t>(first->FrameHeight()) + 2 >=
                    static_cast<std::size_t>(m_maxStackDepth))
                break;
            real = Resolve(choice->GetChild(1));
        }
        else
            break;
    }
    // The parent has nothing left to do after its last child, so the child can take over its
    // outcome. This keeps a rule that calls itself last from growing the stack with each round.
    const bool replacesParent =
        isTailChild && !m_patternStack.empty() && m_patternStack.back().CanRemovedAsTail();
    int end;
    if (real->IsTerminal())
    {
        // A terminal gets no frame, so nothing would carry out the rewind or match-time work of
        // another style.
        if (!real->IsNormal())
            throw PatternImplementException("terminal pattern must be Normal style");
        end = MatchTerminal(real, m_subject, m_currentPosition);
    }
    else if (real->LoopTerminal() != nullptr &&
             (replacesParent || m_patternStack.size() < static_cast<std::size_t>(m_maxStackDepth)))
        // Its frame would fit (or take the parent's place): the loop has
        // the frame's outcome.
        end = MatchRepetition(real, m_subject, m_currentPosition);
    else if (!real->First().Admits(m_subject, m_currentPosition) &&
             m_patternStack.size() + static_cast<std::size_t>(real->FrameHeight()) <
                 static_cast<std::size_t>(m_maxStackDepth))
        // It could only fail, calling nothing on the way, and trying it would
        // not reach the depth limit.
        end = -1;
    else if (real->SettleDepth() > 0 &&
             m_patternStack.size() + static_cast<std::size_t>(real->FrameHeight()) <
                 static_cast<std::size_t>(m_maxStackDepth))
        // A small tree of sequences, choices, ordinary captures and
        // repetitions over terminals, whose frames would stay clear of the
        // depth limit: settled in one go, with the frames' outcome.
        end = Settle(real, m_currentPosition);
    else
    {
        PushFrame(real, replacesParent);
        return;
    }
    // A terminal needs no frame of its own: it is matched at once. As a tail
    // child of a removable parent its result is the parent's.
    if (end >= 0)
        m_currentPosition = end;
    // On failure FinishFrame moves back to the parent's rewind position, not to where this child
    // began.
    if (replacesParent)
        FinishFrame(end >= 0);
    else
        m_prevSiblingResult = end >= 0;
}

void MatchState::PushFrame(const Pattern* real, bool replacesParent)
{
    const PatternStyle style = real->Style();
    ICaptor* captor = real->Captor().get();
    // The common case of the tail rule: a plain node takes its parent's
    // frame, with the parent's rewind position and indices.
    if (replacesParent && style == PatternStyle::Normal && captor == nullptr)
    {
        // The parent's rewind values stay as they are. If a sequence began at 2 and its first
        // operand ended at 5, the second starts at 5 but its failure goes back to 2. The capture
        // index is already -1, as a removable parent has no capture.
        PatternStackItem& parent = m_patternStack.back();
        parent.pattern = real;
        parent.currentChild = PatternStackItem::BeginPattern;
        parent.childStartPosition = m_currentPosition;
        return;
    }
    if (m_patternStack.size() >= static_cast<std::size_t>(m_maxStackDepth))
        throw PatternException("pattern stack overflow (more than " + std::to_string(m_maxStackDepth) +
                               " frames)");

    // The list sizes are read before the open item is pushed, so a failure drops that item too. An
    // index of -1 means the frame has no capture.
    int preCaptorIndex = -1;
    int rewindCaptorIndex = static_cast<int>(m_captureList.size());
    int rewindMatchTimeCaptorIndex = static_cast<int>(m_matchTimeCaptureList.size());
    switch (style)
    {
    case PatternStyle::MatchTimeMaster:
        // Pushed before the captor test on purpose: with the master on top, InMatchTimeRewinding()
        // is false, so match-time captures work again in a master that lies inside a predicate.
        m_captorStatusStack.push_back({PatternStyle::MatchTimeMaster, m_currentPosition});
        // Set even without a captor, because the main loop evaluates the list from this index. It
        // also makes HasCapture() true, so a master's frame is not given up to a tail child.
        preCaptorIndex = rewindMatchTimeCaptorIndex;
        if (captor != nullptr && !InMatchTimeRewinding())
            m_matchTimeCaptureList.push_back({captor, CaptorType::PreProcess, m_currentPosition, 0});
        break;
    case PatternStyle::Rewind:
        m_captorStatusStack.push_back({PatternStyle::Rewind, m_currentPosition});
        // A counter rather than a flag, since predicates nest and ordinary captures must stay off
        // until the outermost one ends.
        ++m_rewindLevel;
        break;
    case PatternStyle::MatchTime:
        if (captor != nullptr && !InMatchTimeRewinding())
        {
            preCaptorIndex = rewindMatchTimeCaptorIndex;
            m_matchTimeCaptureList.push_back({captor, CaptorType::PreProcess, m_currentPosition, 0});
        }
        break;
    default:
        if (captor != nullptr && m_rewindLevel < 1)
        {
            preCaptorIndex = rewindCaptorIndex;
            m_captureList.push_back({captor, CaptorType::PreProcess, m_currentPosition, 0});
        }
        break;
    }

    int rewindPosition = m_currentPosition;
    if (replacesParent)
    {
        // The new frame inherits the parent's rewind values, read before the pop ends the parent's
        // lifetime. A failure then also discards what earlier siblings of this child captured.
        const PatternStackItem& parent = m_patternStack.back();
        rewindPosition = parent.rewindPosition;
        rewindCaptorIndex = parent.rewindCaptorIndex;
        rewindMatchTimeCaptorIndex = parent.rewindMatchTimeCaptorIndex;
        m_patternStack.pop_back();
    }
    m_patternStack.push_back({real, PatternStackItem::BeginPattern, preCaptorIndex, rewindPosition,
                              rewindCaptorIndex, rewindMatchTimeCaptorIndex, m_currentPosition});
}

void MatchState::CloseCapture(const PatternStackItem& frame)
{
    const PatternStyle style = frame.pattern->Style();
    std::vector<CaptureItem>* list = nullptr;
    if (style == PatternStyle::MatchTime || style == PatternStyle::MatchTimeMaster)
    {
        // The captor is tested separately because a master has a capture index even with no
        // captor. Such a master has no open item of its own at that index, so there is nothing to
        // close.
        if (frame.pattern->Captor() == nullptr || !frame.HasCapture() || InMatchTimeRewinding())
            return;
        list = &m_matchTimeCaptureList;
    }
    else if (style == PatternStyle::Normal && frame.HasCapture())
        list = &m_captureList;
    else
        return;
    CaptureItem& open = (*list)[static_cast<std::size_t>(frame.preCaptorIndex)];
    // Filling in the end here is what lets PreProcess see the full range, although its item was
    // recorded before the end was known.
    open.endPos = m_currentPosition;
    list->push_back({open.captor, CaptorType::PostProcess, open.beginPos, m_currentPosition});
}

void MatchState::FinishFrame(bool isMatch)
{
    // Copied, because the pop destroys the stack's item while its fields are still needed.
    const PatternStackItem frame = m_patternStack.back();
    m_patternStack.pop_back();
    const PatternStyle style = frame.pattern->Style();
    if (style == PatternStyle::MatchTimeMaster)
        m_captorStatusStack.pop_back();
    else if (style == PatternStyle::Rewind)
    {
        --m_rewindLevel;
        // A predicate consumes nothing, so the position goes back to its start on success as well
        // as on failure.
        m_currentPosition = m_captorStatusStack.back().startPosition;
        m_captorStatusStack.pop_back();
    }
    // A failed frame goes back to its rewind position after a predicate's own
    // restore: a predicate that took a failed parent's place as tail child
    // must hand back the parent's starting position, not its own.
    if (!isMatch)
    {
        m_currentPosition = frame.rewindPosition;
        m_captureList.resize(static_cast<std::size_t>(frame.rewindCaptorIndex));
        m_matchTimeCaptureList.resize(static_cast<std::size_t>(frame.rewindMatchTimeCaptorIndex));
    }
    m_prevSiblingResult = isMatch;
}

// Returns null when the pattern does not match and throws on errors such as a depth overflow. A
// successful match need not reach the end of the subject. Meant for one call per object: success
// moves the root and the captures into the result.
std::unique_ptr<IMatchResult> MatchState::Run()
{
    // Positions are stored as int.
    if (m_subject.size() > static_cast<std::size_t>(INT_MAX))
        throw PatternException("subject too long");
    // The limit is cast to an unsigned type in later comparisons, where a negative value would
    // become huge.
    ParameterChecker::CheckGreaterThanZero(m_maxStackDepth, 4);
    // A root that settles at once leaves the stack empty, so the loop is skipped and
    // m_prevSiblingResult already holds the answer.
    StartChild(m_rootPattern.get(), false);
    while (!m_patternStack.empty())
    {
        // Starting a child may push onto the vector or finish this frame, either of which can
        // invalidate the reference. That is why the branches below go back to the loop head after
        // a child took a frame or was started as tail child.
        PatternStackItem& frame = m_patternStack.back();
        const Pattern* pattern = frame.pattern;
        const bool starting = frame.currentChild == PatternStackItem::BeginPattern;
        bool isMatch = true;
        bool isTailChild = true;
        int next;
        switch (pattern->Inline())
        {
        case Pattern::InlineKind::Sequence:
        case Pattern::InlineKind::OrderedChoice:
        {
            // A sequence goes on to its second operand when the first
            // matched, a choice when it failed; either as tail child.
            const bool sequence = pattern->Inline() == Pattern::InlineKind::Sequence;
            // Scans forward in a loop instead of starting the choice again for each step of one
            // code unit.
            if (starting && !sequence && static_cast<const Pattern_OrderedChoice*>(pattern)->IsSearch())
            {
                const int end =
                    SearchTerminal(static_cast<const Pattern_OrderedChoice*>(pattern)->GetChild(0), m_subject,
                                   m_currentPosition);
                if (end >= 0)
                    m_currentPosition = end;
                next = -1;
                isMatch = end >= 0;
                break;
            }
            const Pattern* const* operands =
                sequence ? static_cast<const Pattern_Sequence*>(pattern)->Operands()
                         : static_cast<const Pattern_OrderedChoice*>(pattern)->Operands();
            if (starting)
            {
                frame.currentChild = 0;
                const std::size_t depth = m_patternStack.size();
                // Not started as tail child: this frame must survive to decide about the second
                // operand.
                StartChild(operands[0], false);
                // Unless the first operand took a frame, it is settled
                // already (and the frame is where it was).
                if (m_patternStack.size() != depth)
                    continue;
            }
            // One test serves both kinds. For a sequence the right side is true, so it goes on
            // after a match; for a choice it is false, so it goes on after a failure. Otherwise
            // the first operand's result is final.
            if (frame.currentChild == 0 && m_prevSiblingResult == sequence)
            {
                frame.currentChild = 1;
                StartChild(operands[1], true);
                continue;
            }
            next = -1;
            isMatch = m_prevSiblingResult;
            break;
        }
        // Without a capture the child takes this frame's place and control does not come back
        // here. With one, the frame stays below the child and is visited a second time to close
        // the capture.
        case Pattern::InlineKind::Identity:
        case Pattern::InlineKind::Proxy:
            if (starting)
            {
                frame.currentChild = 0;
                StartChild(pattern->Inline() == Pattern::InlineKind::Proxy
                               ? static_cast<const Pattern_Proxy*>(pattern)->GetChild(0)
                               : static_cast<const Pattern_IdentityBase*>(pattern)->GetChild(0),
                           true);
                continue;
            }
            next = -1;
            isMatch = m_prevSiblingResult;
            break;
        case Pattern::InlineKind::RepeatAtLeast:
        {
            // Child k is the (k + 1)-th attempt; an attempt that matched
            // empty ends the repetition with success.
            const auto* repeat = static_cast<const Pattern_RepeatAtLeast*>(pattern);
            bool pushed = false;
            if (starting || (m_prevSiblingResult && frame.childStartPosition != m_currentPosition))
                // Attempts settled in place (no frame taken) follow at once.
                for (int child = starting ? 0 : frame.currentChild + 1;; ++child)
                {
                    frame.currentChild = child;
                    frame.childStartPosition = m_currentPosition;
                    const std::size_t depth = m_patternStack.size();
                    StartChild(repeat->GetChild(0), false);
                    if (m_patternStack.size() != depth)
                    {
                        pushed = true;
                        break;
                    }
                    // Here the child was settled without a push, so the frame reference is still
                    // valid and can be compared directly.
                    if (!m_prevSiblingResult || frame.childStartPosition == m_currentPosition)
                        break;
                }
            if (pushed)
                continue;
            next = -1;
            // A true sibling result here means an empty match. Otherwise currentChild equals the
            // number of matches before the failure: with a least count of 1, failing at child 0
            // fails and failing at child 1 succeeds. The failed attempt has already restored the
            // position to the end of the last match.
            isMatch = m_prevSiblingResult || frame.currentChild >= repeat->LeastCount();
            break;
        }
        default:
            if (starting)
            {
                // Other nodes choose their own children. isTailChild is an output that tells
                // StartChild whether the node is done after this child, and a negative next index
                // ends the node with the outcome in isMatch.
                const int child = pattern->StartMatchChildren(isTailChild);
                frame.currentChild = child;
                frame.childStartPosition = m_currentPosition;
                StartChild(pattern->GetChild(child), isTailChild);
                continue;
            }
            // isMatch keeps its initial true here, so a repetition that stops on an empty match
            // succeeds.
            if (m_prevSiblingResult && pattern->StopsOnEmptyRepetition() &&
                frame.childStartPosition == m_currentPosition)
                next = -1;
            else
                next = pattern->MatchNextChild(frame.currentChild, m_prevSiblingResult, isMatch, isTailChild);
            if (next >= 0)
            {
                frame.currentChild = next;
                frame.childStartPosition = m_currentPosition;
                StartChild(pattern->GetChild(next), isTailChild);
                continue;
            }
            break;
        }
        if (isMatch)
        {
            // Must come before both the evaluation, which needs the master's own close item, and
            // FinishFrame, which pops the status that InMatchTimeRewinding() reads.
            CloseCapture(frame);
            if (pattern->IsMatchTimeMaster())
            {
                const auto begin = static_cast<std::size_t>(frame.preCaptorIndex);
                EvaluateCaptures(m_matchTimeCaptureList.data() + begin, m_matchTimeCaptureList.size() - begin,
                                 *this, m_lastMatchTimeCaptorItem, m_lastMatchTimeCaptorEnvironment,
                                 m_environmentStack);
                // Evaluated items are removed so that an enclosing master does not run them a
                // second time.
                m_matchTimeCaptureList.resize(begin);
                // The judger runs after the captors and can still turn the match into a failure,
                // in which case FinishFrame rewinds position and captures as for any failed frame.
                if (pattern->MatchTimeJudger() != nullptr)
                    isMatch = pattern->MatchTimeJudger()->IsMatch(*this);
            }
        }
        FinishFrame(isMatch);
    }
    // Each master or predicate frame pushes one status and pops it when it finishes, so nothing
    // may remain once the frames are gone.
    if (!m_captorStatusStack.empty())
        throw PatternImplementException("capture status stack error");
    if (!m_prevSiblingResult)
        return nullptr;
    // The result takes over the bound patterns, because recorded items may point to captors inside
    // them and the map dies with this object.
    std::vector<PatternPtr> dynamicPatterns;
    dynamicPatterns.reserve(m_dynamicPatternMap.size());
    for (auto& entry : m_dynamicPatternMap)
        dynamicPatterns.push_back(std::move(entry.second));
    return std::make_unique<MatchResult>(std::move(m_rootPattern), m_subject, std::move(m_captureList),
                                         m_currentPosition, std::move(dynamicPatterns));
}

std::unique_ptr<IMatchResult> Match(const PatternPtr& rootPattern, std::u16string_view subject,
                                    const std::any& matchTimeProcessParam, int maxStackDepth)
{
    ParameterChecker::CheckNotNull(rootPattern, 1);
    MatchState state(rootPattern, subject, matchTimeProcessParam, maxStackDepth);
    return state.Run();
}

} // namespace peg::Implement
