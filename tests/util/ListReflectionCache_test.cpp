// In-place access to a list's entries and the count reset.
#include "util/ListReflectionCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Checks that the helper works on a vector's own storage: a write through the returned items
// reaches the list, and setting the size to zero leaves the buffer in place for later additions.
struct Timer
{
    int id;
    float endTime;
};

TEST(ListReflectionCacheTest, ItemsAreTheListsOwnEntries)
{
    std::vector<Timer> list{{1, 0.5f}, {2, 1.5f}};
    auto items = ListReflectionCache<Timer>::GetInternalItems(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.data(), list.data());
    items[1].endTime = 3.0f;
    EXPECT_EQ(list[1].endTime, 3.0f);

    const std::vector<Timer> empty;
    EXPECT_TRUE(ListReflectionCache<Timer>::GetInternalItems(empty).empty());
}

TEST(ListReflectionCacheTest, CountResetKeepsStorage)
{
    std::vector<Timer> list{{1, 0.5f}, {2, 1.5f}};
    const Timer* storage = list.data();
    ListReflectionCache<Timer>::SetSizeToZeroNoClear(list);
    EXPECT_TRUE(list.empty());
    // The old capacity covers this addition, so an unchanged data pointer shows that the buffer
    // was kept.
    list.push_back({3, 2.0f});
    EXPECT_EQ(list.data(), storage);
}

} // namespace
