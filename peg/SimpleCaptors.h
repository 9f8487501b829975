// The simple captor and judger over functions, the captor that forwards the
// processing parameter, and ConcatHelper for pattern arrays.
#pragma once

#include "peg/Pattern.h"

#include <vector>

namespace peg
{

// PreProcess returns pre(state), or the state's environment without pre;
// PostProcess calls post when set.
class SimpleCaptor final : public ICaptor
{
public:
    SimpleCaptor(CaptorPreProcessFunc pre, CaptorPostProcessFunc post)
        : m_pre(std::move(pre)), m_post(std::move(post))
    {
    }
    std::any PreProcess(ICaptorState& state) override;
    void PostProcess(ICaptorState& state, const std::any& childEnvironment) override;

private:
    CaptorPreProcessFunc m_pre;
    CaptorPostProcessFunc m_post;
};

class SimpleMatchTimeJudger final : public IMatchTimeJudger
{
public:
    // The judger must not be null (argument 1).
    explicit SimpleMatchTimeJudger(MatchTimeJudgerFunc judger);
    bool IsMatch(ICaptorState& state) override { return m_judger(state); }

private:
    MatchTimeJudgerFunc m_judger;
};

// Makes the processing parameter the environment of the captures below.
class ForwardProcessParamCaptor final : public ICaptor
{
public:
    static const std::shared_ptr<ICaptor>& Instance();
    std::any PreProcess(ICaptorState& state) override { return state.ProcessParam(); }
    void PostProcess(ICaptorState&, const std::any&) override {}
};

class ConcatHelper
{
public:
    static std::vector<PatternPtr> Concat(const std::vector<PatternPtr>& first,
                                          const std::vector<PatternPtr>& second);
    static std::vector<PatternPtr> Concat(const std::vector<PatternPtr>& first, const PatternPtr& second);
    static std::vector<PatternPtr> Concat(const PatternPtr& first, const std::vector<PatternPtr>& second);
};

} // namespace peg
