// ParameterChecker: the argument checks of the builders; each failure is a
// PatternException naming the argument's position (1-based).
#pragma once

#include "peg/Pattern.h"

#include <vector>

namespace peg
{

class ParameterChecker
{
public:
    template <class T> static void CheckNotNull(const T& value, int paramIndex)
    {
        if (!value)
            Fail(paramIndex, "(must not be null)");
    }
    static void CheckArray(const std::vector<PatternPtr>* array, int paramIndex);
    static void CheckGreaterThanZero(int value, int paramIndex);
    static void CheckNotNegative(int value, int paramIndex);
    static void CheckNotLessThan(int value, int paramIndex, int other, int otherParamIndex);

private:
    [[noreturn]] static void Fail(int paramIndex, const char* what);
};

} // namespace peg
