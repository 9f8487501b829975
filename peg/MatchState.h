// The matcher: MatchState walks a pattern tree with an explicit stack of
// frames (no recursion on the machine stack), records captures as flat
// lists of open and close items, evaluates match-time captures when their
// master succeeds, and hands the ordinary captures to a MatchResult.
#pragma once

#include "peg/Pattern.h"

#include <unordered_map>
#include <vector>

namespace peg::Implement
{

enum class CaptorType
{
    Invalid = 0,
    PreProcess = 1,
    PostProcess = 2,
};

struct CaptureItem
{
    ICaptor* captor = nullptr;
    CaptorType type = CaptorType::Invalid;
    int beginPos = 0;
    int endPos = 0;

    CaptureItem DetermineBeginPos(int pos) const { return {captor, type, pos, endPos}; }
    CaptureItem DetermineEndPos(int pos) const { return {captor, type, beginPos, pos}; }
};

struct PatternStackItem
{
    static constexpr int BeginPattern = -1;

    const Pattern* pattern;
    int currentChild;
    int preCaptorIndex;
    int rewindPosition;
    int rewindCaptorIndex;
    int rewindMatchTimeCaptorIndex;
    // Where the current child started (for repetitions of empty matches).
    int childStartPosition;

    bool HasCapture() const { return preCaptorIndex >= 0; }
    // No capture, rewind or match-time master: a tail child may take the
    // frame's place.
    bool CanRemovedAsTail() const
    {
        const PatternStyle style = pattern->Style();
        return !HasCapture() && style != PatternStyle::Rewind && style != PatternStyle::MatchTimeMaster;
    }
};

struct CaptorStatusItem
{
    PatternStyle style;
    int startPosition;
};

// Evaluates capture items in order with an environment stack (the open and
// close items of a captor bracket those inside it).
// The environment stack is the caller's, so that its storage is reused;
// currentEnvironment points into it (or to an empty value) and is valid
// until the stack changes.
void EvaluateCaptures(const CaptureItem* items, std::size_t count, ICaptorState& state, CaptureItem& current,
                      const std::any*& currentEnvironment, std::vector<std::any>& environments);

class MatchResult final : public IMatchResult
{
public:
    MatchResult(PatternPtr root, std::u16string_view subject, std::vector<CaptureItem> captorList,
                int endPosition, std::vector<PatternPtr> dynamicPatterns);
    int EndPosition() const override { return m_endPosition; }
    void ProcessCapture(const std::any& processParam) override;
    std::string ToString() const override;

private:
    PatternPtr m_root;
    std::vector<PatternPtr> m_dynamicPatterns;
    std::u16string_view m_subject;
    std::vector<CaptureItem> m_captorList;
    int m_endPosition;
};

// The stacks of a match, kept per thread between matches so that a warm
// matcher allocates only its result (a match inside a callback of another
// gets stacks of its own).
struct MatchStacks
{
    std::vector<PatternStackItem> patternStack;
    std::vector<CaptorStatusItem> captorStatusStack;
    std::vector<CaptureItem> matchTimeCaptureList;
    std::vector<std::any> environmentStack;
};

class MatchState final : public ICaptorState
{
public:
    MatchState(const PatternPtr& rootPattern, std::u16string_view subject,
               const std::any& matchTimeProcessParam, int maxStackDepth);
    ~MatchState() override;
    MatchState(const MatchState&) = delete;
    MatchState& operator=(const MatchState&) = delete;
    std::unique_ptr<IMatchResult> Run();

    Substring Capture() override;
    const std::any& Environment() override { return *m_lastMatchTimeCaptorEnvironment; }
    const std::any& ProcessParam() override { return m_matchTimeProcessParam; }
    void SetMatchTimeDynamicPattern(const PatternPtr& dynamicPattern, const PatternPtr& realPattern) override;
    int StackDepth() override { return static_cast<int>(m_patternStack.size()); }

    // The post-match evaluation's state: Capture and Environment follow the
    // item being evaluated.
    class CaptorState final : public ICaptorState
    {
    public:
        CaptorState(std::u16string_view subject, const std::any& processParam)
            : m_subject(subject), processParamValue(processParam)
        {
        }
        Substring Capture() override;
        const std::any& Environment() override { return *environmentValue; }
        const std::any& ProcessParam() override { return processParamValue; }
        void SetMatchTimeDynamicPattern(const PatternPtr&, const PatternPtr&) override;
        int StackDepth() override;

        std::u16string_view m_subject;
        CaptureItem captorValue;
        const std::any* environmentValue = nullptr; // set by the evaluation
        std::vector<std::any> environments;
        const std::any& processParamValue;
    };

private:
    // The real pattern of a dynamic placeholder (the pattern itself for any
    // other).
    const Pattern* Resolve(const Pattern* pattern) const
    {
        return pattern->IsDynamic() ? ResolveDynamic(pattern) : pattern;
    }
    const Pattern* ResolveDynamic(const Pattern* pattern) const;
    // Matches a settleable node (Pattern::SettleDepth) at offset without
    // frames: its end or -1, with the captures its frames would leave.
    int Settle(const Pattern* pattern, int offset);
    // Matches a terminal at once, or pushes a frame for another pattern.
    void StartChild(const Pattern* pattern, bool isTailChild);
    void PushFrame(const Pattern* real, bool replacesParent);
    void FinishFrame(bool isMatch);
    void CloseCapture(const PatternStackItem& frame);
    bool InMatchTimeRewinding() const
    {
        return !m_captorStatusStack.empty() && m_captorStatusStack.back().style == PatternStyle::Rewind;
    }

    std::unique_ptr<MatchStacks> m_stacks;
    const std::any* m_lastMatchTimeCaptorEnvironment;
    std::vector<std::any>& m_environmentStack;
    CaptureItem m_lastMatchTimeCaptorItem;
    PatternPtr m_rootPattern;
    std::u16string_view m_subject;
    const std::any& m_matchTimeProcessParam;
    std::unordered_map<const Pattern*, PatternPtr> m_dynamicPatternMap;
    int m_currentPosition = 0;
    bool m_prevSiblingResult = true;
    std::vector<PatternStackItem>& m_patternStack;
    std::vector<CaptorStatusItem>& m_captorStatusStack;
    std::vector<CaptureItem> m_captureList;
    std::vector<CaptureItem>& m_matchTimeCaptureList;
    int m_rewindLevel = 0;
    int m_maxStackDepth;
};

std::unique_ptr<IMatchResult> Match(const PatternPtr& rootPattern, std::u16string_view subject,
                                    const std::any& matchTimeProcessParam, int maxStackDepth);

} // namespace peg::Implement
