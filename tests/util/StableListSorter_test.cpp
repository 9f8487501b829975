// Stable sorting with a three-way comparison.
#include "util/StableListSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Item = std::pair<int, std::string>; // key, tag

// Looks at the key alone, so items that differ only in their tag compare as 0. The difference must
// fit in an int, which holds for the single-digit keys used here.
int ByKey(const Item& x, const Item& y)
{
    return x.first - y.first;
}

// The tags tell items with equal keys apart, so a swap between them shows in the comparison.
struct SortCase
{
    const char* name;
    std::vector<Item> input;
    std::vector<Item> expected;
};

class StableListSorterTest : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(StableListSorterTest, EqualKeysKeepTheirOrder)
{
    // Works on a copy because the parameter is const and Sort changes the list in place.
    std::vector<Item> list = GetParam().input;
    StableListSorter::Sort(list, ByKey);
    EXPECT_EQ(list, GetParam().expected);
}

// In Mixed, key 1 occurs as b then e and key 2 as a, c, f; the expected list keeps exactly those
// orders inside each key.
INSTANTIATE_TEST_SUITE_P(
    Lists, StableListSorterTest,
    ::testing::Values(SortCase{"Empty", {}, {}}, SortCase{"One", {{1, "a"}}, {{1, "a"}}},
                      SortCase{"AllEqual",
                               {{5, "a"}, {5, "b"}, {5, "c"}, {5, "d"}},
                               {{5, "a"}, {5, "b"}, {5, "c"}, {5, "d"}}},
                      SortCase{"Mixed",
                               {{2, "a"}, {1, "b"}, {2, "c"}, {0, "d"}, {1, "e"}, {2, "f"}},
                               {{0, "d"}, {1, "b"}, {1, "e"}, {2, "a"}, {2, "c"}, {2, "f"}}},
                      SortCase{"Descending", {{3, "a"}, {2, "b"}, {1, "c"}}, {{1, "c"}, {2, "b"}, {3, "a"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StableListSorterTest, ComparerOfZeroLeavesLongListUnchanged)
{
    // Longer than the insertion-sort runs, so the merging is exercised too.
    std::vector<int> list(100);
    // 37 and 100 share no factor, so each value from 0 to 99 occurs once, starting 0, 37, 74, 11.
    // With no duplicates, any element that moved is noticed.
    for (int i = 0; i < 100; ++i)
        list[i] = (i * 37) % 100;
    const std::vector<int> before = list;
    StableListSorter::Sort(list, [](int, int) { return 0; });
    EXPECT_EQ(list, before);
}

// A std::array has a fixed size, so this compiles only while Sort neither grows nor shrinks the
// list.
TEST(StableListSorterTest, SortsAnyIndexableListInPlace)
{
    std::array<int, 5> list{4, 1, 3, 1, 2};
    StableListSorter::Sort(list, [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); });
    EXPECT_EQ(list, (std::array<int, 5>{1, 1, 2, 3, 4}));
}

} // namespace
