// ParameterChecker: the checks and their messages.
#include "peg/ParameterChecker.h"

#include "peg/PatternException.h"

namespace peg
{

// Turns a failed argument test into a PatternException whose text gives the argument's position.
// Each check returns quietly when its argument passes and throws otherwise, so a builder may use
// the argument right after the call. Fail makes the common text; the checks that also name an item
// index or a second argument build their own.
void ParameterChecker::Fail(int paramIndex, const char* what)
{
    throw PatternException("bad param #" + std::to_string(paramIndex) + " " + what);
}

void ParameterChecker::CheckArray(const std::vector<PatternPtr>* array, int paramIndex)
{
    // Fail does not return, so the code below can dereference array.
    if (array == nullptr)
        Fail(paramIndex, "(must not be null)");
    for (std::size_t i = 0; i < array->size(); ++i)
        if (!(*array)[i])
            throw PatternException("bad param #" + std::to_string(paramIndex) + " at index " +
                                   std::to_string(i) + " (any item must not be null)");
    if (array->empty())
        Fail(paramIndex, "(must not be empty)");
}

void ParameterChecker::CheckGreaterThanZero(int value, int paramIndex)
{
    if (value <= 0)
        Fail(paramIndex, "(must be greater then zero)");
}

void ParameterChecker::CheckNotNegative(int value, int paramIndex)
{
    if (value < 0)
        Fail(paramIndex, "(must not be less then zero)");
}

void ParameterChecker::CheckNotLessThan(int value, int paramIndex, int other, int otherParamIndex)
{
    // Equal values pass.
    if (value < other)
        throw PatternException("bad param #" + std::to_string(paramIndex) +
                               " (must not be less then param #" + std::to_string(otherParamIndex) + ")");
}

} // namespace peg
