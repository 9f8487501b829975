// Stable in-place sort of an indexable list with a three-way comparison:
// comparer(x, y) returns a negative, zero or positive int; items that compare
// equal keep the order they had before.
#pragma once

#include <algorithm>
#include <concepts>
#include <iterator>
#include <ranges>

class StableListSorter
{
public:
    template <std::ranges::random_access_range TList, class TComparer>
    requires std::sortable<std::ranges::iterator_t<TList>> &&
        std::convertible_to < std::invoke_result_t<TComparer&, std::ranges::range_reference_t<TList>,
                                                   std::ranges::range_reference_t<TList>>,
    int > static void Sort(TList&& list, TComparer comparer)
    {
        std::stable_sort(std::ranges::begin(list), std::ranges::end(list),
                         [&comparer](const auto& x, const auto& y) { return comparer(x, y) < 0; });
    }
};
