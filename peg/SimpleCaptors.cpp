// The simple captors, the judger and ConcatHelper.
#include "peg/SimpleCaptors.h"

#include "peg/ParameterChecker.h"

namespace peg
{

// Runs the optional functions a captor was built with around the captures below it: what
// PreProcess returns is the environment those captures see, and PostProcess later receives a child
// environment. The file also holds the null check of the judger, the shared forwarding captor and
// the joining of pattern lists.
std::any SimpleCaptor::PreProcess(ICaptorState& state)
{
    if (m_pre)
        return m_pre(state);
    return state.Environment();
}

void SimpleCaptor::PostProcess(ICaptorState& state, const std::any& childEnvironment)
{
    if (m_post)
        m_post(state, childEnvironment);
}

SimpleMatchTimeJudger::SimpleMatchTimeJudger(MatchTimeJudgerFunc judger) : m_judger(std::move(judger))
{
    // Checks the member, not the parameter, which the move has already emptied. IsMatch calls it
    // without a test of its own.
    ParameterChecker::CheckNotNull(m_judger, 1);
}

const std::shared_ptr<ICaptor>& ForwardProcessParamCaptor::Instance()
{
    // Built on the first call and then shared by all callers.
    static const std::shared_ptr<ICaptor> instance = std::make_shared<ForwardProcessParamCaptor>();
    return instance;
}

std::vector<PatternPtr> ConcatHelper::Concat(const std::vector<PatternPtr>& first,
                                             const std::vector<PatternPtr>& second)
{
    std::vector<PatternPtr> result(first);
    // Order is kept: the patterns of first come before those of second, and both inputs stay
    // unchanged.
    result.insert(result.end(), second.begin(), second.end());
    return result;
}

std::vector<PatternPtr> ConcatHelper::Concat(const std::vector<PatternPtr>& first, const PatternPtr& second)
{
    std::vector<PatternPtr> result(first);
    result.push_back(second);
    return result;
}

std::vector<PatternPtr> ConcatHelper::Concat(const PatternPtr& first, const std::vector<PatternPtr>& second)
{
    std::vector<PatternPtr> result;
    result.reserve(second.size() + 1);
    result.push_back(first);
    result.insert(result.end(), second.begin(), second.end());
    return result;
}

} // namespace peg
