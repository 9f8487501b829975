// Hash combining with 32-bit wrap-around.
#include "util/HashCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

// Pins the formula value * 31 + next, starting from 17 and wrapping at 32 bits: 17 * 31 + 1 = 528,
// then 528 * 31 + 2 = 16370.
TEST(HashCodeTest, InitThenAppendCombinesByThirtyOne)
{
    EXPECT_EQ(HashCode::Init().Value(), 17);
    EXPECT_EQ(HashCode::Init().Append(1).Append(2).Value(), 16370);
}

TEST(HashCodeTest, AppendLeavesReceiverUnchanged)
{
    const HashCode hash(5);
    // 5 * 31 + 1 = 156 arrives in a new object, so the result of Append must be used.
    EXPECT_EQ(hash.Append(1).Value(), 156);
    EXPECT_EQ(hash.Value(), 5);
}

TEST(HashCodeTest, ProductBeyondThirtyTwoBitsWrapsAround)
{
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // 0x7fffffff * 31 = 0xf7fffffe1 -> low 32 bits 0x7fffffe1, + 1.
    EXPECT_EQ(HashCode(max).Append(1).Value(), 0x7fffffe2);
    // 0x40000000 * 31 = 0x7c0000000 -> low 32 bits 0xc0000000.
    EXPECT_EQ(HashCode(0x40000000).Append(0).Value(), std::numeric_limits<std::int32_t>::min() + 0x40000000);
    EXPECT_EQ(HashCode(0).Append(max).Append(1).Value(), static_cast<std::int32_t>(0x7fffffe2));
    // -1 * 31 is 0xFFFFFFE1, and adding 0x80000000 carries out of the top bit, leaving 0x7FFFFFE1.
    EXPECT_EQ(HashCode(-1).Append(std::numeric_limits<std::int32_t>::min()).Value(), 0x7fffffe1);
}

} // namespace
