// The identity maps' hash map: against std::unordered_map through many
// insertions and erasures (keys that crowd few home slots, so that probe
// runs wrap around the array end and erasures shift entries back), and its
// shrinking after a burst.
#include "luabridge/HandleMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>

namespace
{

TEST(HandleMap, BehavesAsAMapThroughInsertionsAndErasures)
{
    HandleMap<std::uintptr_t, std::string> map;
    std::unordered_map<std::uintptr_t, std::string> reference;
    std::mt19937_64 random(7);
    for (int step = 0; step < 20000; ++step)
    {
        // Few distinct keys, many of them multiples of a large power of two.
        const std::uintptr_t key = 1 + (random() % 300) * ((step % 3 == 0) ? (std::uintptr_t{1} << 40) : 16);
        switch (random() % 3)
        {
        case 0:
        case 1:
        {
            const std::string value = std::to_string(step);
            map.InsertOrAssign(key, value);
            reference[key] = value;
            break;
        }
        default:
            EXPECT_EQ(map.Erase(key), reference.erase(key) == 1) << step;
        }
        ASSERT_EQ(map.size(), reference.size()) << step;
    }
    for (const auto& [key, value] : reference)
    {
        const auto* found = map.Find(key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->second, value);
    }
    std::size_t iterated = 0;
    for (const auto& entry : map)
    {
        EXPECT_EQ(reference.at(entry.first), entry.second);
        ++iterated;
    }
    EXPECT_EQ(iterated, reference.size());
    EXPECT_EQ(map.Find(123456789), nullptr);
}

// After a burst, the array shrinks back as the entries go, and what is left
// is still found.
TEST(HandleMap, ShrinksAgainWhenMostEntriesAreGone)
{
    HandleMap<std::uintptr_t, int> map;
    constexpr int kBurst = 100000;
    for (int i = 1; i <= kBurst; ++i)
        map.InsertOrAssign(static_cast<std::uintptr_t>(i) * 16, i);
    const std::size_t burstCapacity = map.capacity();
    for (int i = 1; i <= kBurst - 10; ++i)
        ASSERT_TRUE(map.Erase(static_cast<std::uintptr_t>(i) * 16));
    EXPECT_EQ(map.size(), 10u);
    EXPECT_LE(map.capacity(), 8192u);
    EXPECT_LT(map.capacity(), burstCapacity);
    for (int i = kBurst - 9; i <= kBurst; ++i)
    {
        const auto* found = map.Find(static_cast<std::uintptr_t>(i) * 16);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->second, i);
    }
}

TEST(HandleMap, TryEmplaceTellsANewEntryAndClearEmpties)
{
    HandleMap<void*, int> map;
    int a = 0;
    int b = 0;
    const auto [first, made] = map.TryEmplace(&a);
    EXPECT_TRUE(made);
    first->second = 5;
    const auto [again, madeAgain] = map.TryEmplace(&a);
    EXPECT_FALSE(madeAgain);
    EXPECT_EQ(again->second, 5);
    map.InsertOrAssign(&b, 6);
    HandleMap<void*, int> other;
    other.swap(map);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(other.size(), 2u);
    other.clear();
    EXPECT_EQ(other.Find(&a), nullptr);
    EXPECT_EQ(other.begin(), other.end());
}

} // namespace
