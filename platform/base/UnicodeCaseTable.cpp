// Look-ups in the generated upper-case and lower-case tables.
#include "platform/base/UnicodeCaseTable.h"

#include <algorithm>

namespace
{

#include "platform/base/UnicodeCaseTableData.inc"

} // namespace

// Answers case questions by binary search over two separate tables of code point runs, one for
// upper-case letters and one for lower-case mappings. ASCII is answered by arithmetic without a
// search.
const std::span<const UnicodeCaseTable::Range> UnicodeCaseTable::s_UpperRanges = UpperRanges;
const std::span<const UnicodeCaseTable::Range> UnicodeCaseTable::s_LowerRanges = LowerRanges;

const UnicodeCaseTable::Range* UnicodeCaseTable::Find(std::span<const Range> ranges, char32_t cp)
{
    // The runs are sorted and disjoint: the first whose last is not below cp.
    auto it = std::lower_bound(ranges.begin(), ranges.end(), cp,
                               [](const Range& range, char32_t value) { return range.last < value; });
    // A run may cover only every stride-th code point: with first 0x100 and stride 2, 0x102
    // belongs to it and 0x103 does not. The stride must not be 0.
    if (it == ranges.end() || cp < it->first || (cp - it->first) % it->stride != 0)
        return nullptr;
    return &*it;
}

bool UnicodeCaseTable::IsUpperLetter(char32_t cp)
{
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z';
    return Find(s_UpperRanges, cp) != nullptr;
}

char32_t UnicodeCaseTable::ToLower(char32_t cp)
{
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    const Range* range = Find(s_LowerRanges, cp);
    // The delta is signed, so the sum is done in signed arithmetic; a code point outside every run
    // maps to itself.
    return range == nullptr ? cp : static_cast<char32_t>(static_cast<std::int32_t>(cp) + range->delta);
}
