// The shared comparer of native pointer values.
#include "util/IntPtrEqualityComparer.h"

namespace ValueEqualityComparers
{

const IntPtrEqualityComparer& IntPtrEqualityComparer::Instance()
{
    static const IntPtrEqualityComparer s_instance;
    return s_instance;
}

} // namespace ValueEqualityComparers
