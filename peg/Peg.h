// Peg: the static builder of patterns (each operation checks its arguments
// with ParameterChecker) and the entry of the matcher.
#pragma once

#include "peg/Pattern.h"
#include "peg/PatternNodes.h"

#include <vector>

namespace peg
{

// A proxy as handed to builders: keeps the proxy's grammar alive and gives
// its IPatternProxy operations.
class ProxyPtr
{
public:
    ProxyPtr() = default;
    explicit ProxyPtr(PatternPtr node) : m_node(std::move(node)) {}
    IPatternProxy* operator->() const { return static_cast<Pattern_Proxy*>(m_node.get()); }
    IPatternProxy& operator*() const { return *operator->(); }

private:
    PatternPtr m_node;
};

class Peg
{
public:
    // Runs the matcher; null when the root pattern does not match. A match
    // that needs more than maxStackDepth pattern frames fails with a
    // PatternException.
    static std::unique_ptr<IMatchResult> Match(const PatternPtr& rootPattern, std::u16string_view subject,
                                               const std::any& matchTimeProcessParam = {},
                                               int maxStackDepth = kDefaultMaxStackDepth);
    // The result refers to the subject: a temporary text would not outlive it.
    template <TemporaryText S>
    static std::unique_ptr<IMatchResult> Match(const PatternPtr&, S&&, const std::any& = {},
                                               int = 0) = delete;

    static PatternPtr Empty();
    static PatternPtr Plain(std::u16string text);
    static PatternPtr Any(int characterCount);
    static PatternPtr CharRange(char16_t min, char16_t max);
    static PatternPtr CharSet(std::u16string charSet);
    static PatternPtr CustomTerminal(TerminalPatternMatchFunc func);
    static PatternPtr Identity(const PatternPtr& inner, std::shared_ptr<ICaptor> captor = nullptr);
    static PatternPtr Repeat(const PatternPtr& inner, int count);
    static PatternPtr RepeatAtLeast(const PatternPtr& inner, int leastCount);
    static PatternPtr RepeatInRange(const PatternPtr& inner, int minCount, int maxCount);
    static PatternPtr RepeatAtMost(const PatternPtr& inner, int mostCount);
    static PatternPtr Sequence(const PatternPtr& first, const PatternPtr& second);
    static PatternPtr MultiSequence(const std::vector<PatternPtr>* subPatterns);
    static PatternPtr MultiSequence(const std::vector<PatternPtr>& subPatterns)
    {
        return MultiSequence(&subPatterns);
    }
    static PatternPtr OrderedChoice(const PatternPtr& first, const PatternPtr& second);
    static PatternPtr MultiOrderedChoice(const std::vector<PatternPtr>* subPatterns);
    static PatternPtr MultiOrderedChoice(const std::vector<PatternPtr>& subPatterns)
    {
        return MultiOrderedChoice(&subPatterns);
    }
    static PatternPtr Predict(const PatternPtr& inner);
    static PatternPtr Not(const PatternPtr& inner);
    static PatternPtr Branch(const PatternPtr& control, const PatternPtr& then, const PatternPtr& otherwise);
    static ProxyPtr Proxy();
    static PatternPtr MatchTimeMaster(const PatternPtr& inner,
                                      std::shared_ptr<IMatchTimeJudger> judger = nullptr);
    static PatternPtr MatchTimeMaster(const PatternPtr& inner, std::shared_ptr<ICaptor> captor,
                                      std::shared_ptr<IMatchTimeJudger> judger);
    static PatternPtr MatchTime(const PatternPtr& inner, std::shared_ptr<ICaptor> captor = nullptr);
    static PatternPtr Dynamic();
};

} // namespace peg
