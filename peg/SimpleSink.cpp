// SimpleSink: the array slot captor.
#include "peg/SimpleSink.h"

#include "peg/ParameterChecker.h"
#include "peg/PatternException.h"

namespace peg
{

// Stores the current capture into one slot of the array found in the environment, so the array
// must be sized beforehand; SetArray builds the captor for a slot.
std::any SimpleSink::ArraySink::PreProcess(ICaptorState& state)
{
    const Array* array = std::any_cast<Array>(&state.Environment());
    // Two cases fail here: an environment of another type, and an Array whose pointer is null.
    if (array == nullptr || *array == nullptr)
        throw PatternException("array sink: the environment is not an array of substrings");
    // A negative index turns into a huge unsigned value and is rejected too.
    if (static_cast<std::size_t>(m_index) >= (*array)->size())
        throw PatternException("array sink: slot " + std::to_string(m_index) + " is outside the array");
    (**array)[static_cast<std::size_t>(m_index)] = state.Capture();
    return {};
}

std::shared_ptr<ICaptor> SimpleSink::SetArray(int index)
{
    ParameterChecker::CheckNotNegative(index, 1);
    return std::make_shared<ArraySink>(index);
}

} // namespace peg
